#pragma once
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "ui/login/DomainJoin.h"

class QSocketNotifier;

namespace Kestrum::Ui {
class ChildWithOutput;
}

namespace Kestrum::Velquin {

// Learns the domain join state without blocking the GUI thread: runs the system's
// "realm list" (when the tool is installed) as a child process, falls back to
// "/etc/krb5.conf", reads the user name and reports once with Finished. A "realm list" still
// running when the probe goes, or when it has taken too long, is killed and reaped.
class DomainJoinProbe : public QObject {
    Q_OBJECT
public:
    // How long "realm list" may take before it counts as failed.
    static constexpr int kTimeoutMs = 10000;

    explicit DomainJoinProbe(QObject* parent = nullptr);
    ~DomainJoinProbe() override;

    // Starts the probe; Finished follows once, possibly before the event loop runs again
    // when no tool has to be asked or it cannot be started.
    void Start();

signals:
    void Finished(Kestrum::Velquin::DomainJoinInfo info);

private:
    // Takes what "realm list" has written; at the end of its output, waits for its end.
    void Read();
    // Reaps "realm list" once it has ended, or looks again a moment later.
    void Reap();
    void Complete(const std::optional<std::string>& realmList);

    // Declared before the notifier on its output, which goes first.
    std::unique_ptr<Ui::ChildWithOutput> realm_;
    std::unique_ptr<QSocketNotifier> reader_;
    std::string output_;
    QTimer timeout_;
    QTimer reap_;
    bool done_ = false;
};

}  // namespace Kestrum::Velquin
