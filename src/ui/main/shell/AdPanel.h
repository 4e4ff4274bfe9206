#pragma once
// How the window wires this: one AdPanel placed to the right of the navigation bar, over
// the window's services; the session event Advertisement calls ShowAdvertisement.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace Kestrum::Velquin {

class MainWindowServices;

// The advertisement panel: header "收到一条新广告", close button "关闭" and a web view made
// when the first advertisement comes. Only web addresses are shown; the page runs in a
// profile of its own (nothing on disk, no local files) and a link it opens goes to the
// desktop's browser. Closing hides the panel and brings the navigation bar back.
class AdPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 240;

    explicit AdPanel(MainWindowServices& services, QWidget* parent = nullptr);

    // False (and nothing shown) for an address that is not a web address.
    bool ShowAdvertisement(const std::string& url);
    // The close button.
    void ClosePanel();

    QLabel* Header() const { return header_; }
    QPushButton* CloseButton() const { return close_; }
    // The address last shown (empty before any).
    const QUrl& Address() const { return address_; }
    // Replaces the page load (tests); the view is then never made.
    void SetLoader(std::function<void(const QUrl&)> loader) { loader_ = std::move(loader); }
    QWebEngineView* View() const { return view_; }

    static QWebEngineProfile* Profile();

private:
    MainWindowServices& services_;
    QLabel* header_ = nullptr;
    QPushButton* close_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl address_;
    std::function<void(const QUrl&)> loader_;
};

}  // namespace Kestrum::Velquin
