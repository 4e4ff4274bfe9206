#pragma once
// How the window wires this: AutoAway makes DesktopIdleSource itself unless a test hands
// it another source; nothing to wire.
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

namespace Kestrum::Velquin {

// Milliseconds since the operator's last keyboard or mouse input.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Empty when the time cannot be read.
    virtual std::optional<int64_t> IdleMs() = 0;
};

// The X server's idle time of the whole session (the screen-saver extension, through Qt's
// X connection); empty off X11 or without the extension.
class ScreenSaverIdleSource : public IdleSource {
public:
    std::optional<int64_t> IdleMs() override;
    // Whether the X server answers at all (checked once per object).
    bool Works();

private:
    std::optional<bool> works_;
};

// The console's own last input: watches every key, mouse and wheel event the application
// receives. Counts from its creation until the first input.
class ApplicationInputIdleSource : public QObject, public IdleSource {
    Q_OBJECT

public:
    explicit ApplicationInputIdleSource(QObject* parent = nullptr);
    std::optional<int64_t> IdleMs() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceInput_;
};

// The screen-saver idle time where the X server gives it, else the application's.
class DesktopIdleSource : public IdleSource {
public:
    DesktopIdleSource();
    ~DesktopIdleSource() override;
    std::optional<int64_t> IdleMs() override;

private:
    ScreenSaverIdleSource screenSaver_;
    std::unique_ptr<ApplicationInputIdleSource> application_;
};

}  // namespace Kestrum::Velquin
