#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace Kestrum::Velquin {

class ViewNavigator;

// The blocking dialog ("访客阻止设置"): the server's own pages that block a visitor's IP
// address ("服务器IP阻止") or a logged-in user of the customer's site ("登录用户阻止") for
// every operator, within a time range. The dialog only opens the page with the values in
// its address (each percent-encoded); the page does the rest. GUI thread only.
class TPreventForm : public QDialog {
    Q_OBJECT
public:
    enum Kind { kServerIp = 1, kLoginUser = 2 };

    explicit TPreventForm(QWidget* parent = nullptr);
    ~TPreventForm() override;

    // Shows the page of the kind with the values filled in (and hides the other page); any
    // other kind opens no page. The caller shows the dialog.
    void ShowServerBlockPage(int kind, const std::string& ip, const std::string& userId,
                             const std::string& loginName);

    QTabWidget* Pages() const { return pages_; }
    QWebEngineView* IpBrowser() const { return ipBrowser_; }
    QWebEngineView* LoginBrowser() const { return loginBrowser_; }
    QPushButton* CloseButton() const { return close_; }
    static constexpr int kIpPage = 0;
    static constexpr int kLoginPage = 1;

private:
    QTabWidget* pages_;
    QWebEngineView* ipBrowser_;
    QWebEngineView* loginBrowser_;
    QPushButton* close_;
    std::unique_ptr<ViewNavigator> ipNavigator_;
    std::unique_ptr<ViewNavigator> loginNavigator_;
};

}  // namespace Kestrum::Velquin
