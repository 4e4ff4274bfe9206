/*
 * Builds a web tab: a row of four tool buttons above a QWebEngineView whose page is a ServerPage
 * in one shared off-the-record profile. Back and forward follow the view's page actions, refresh
 * reloads, and home goes through TWebPageNavigationManager, which loads through the Navigator into
 * the page. Load progress is passed to the host services, hidden while a chat page is active and
 * cleared when a load finishes. NewServerPage hands the same kind of page to other views.
 */
#include "ui/widgets/TWebPageFrame.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "session/webtabs/TWebPageNavigationManager.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/util/NewWindowCatcher.h"
#include "ui/util/OffTheRecordProfile.h"
#include "ui/util/OperatorInput.h"
#include "ui/util/WebOnlyPage.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// Follows what MayNavigate allows (WebOnlyPage); refuses a bad certificate.
class ServerPage : public WebOnlyPage {
public:
    ServerPage(QWebEngineProfile* profile, QObject* parent) : WebOnlyPage(profile, parent) {
        // A new window opens on the operator's press only (NewWindowCatcher).
        OperatorInput::Watch();
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) {
                    // The address is passed through MaskSecrets before it reaches the log.
                    Log().Warn("TWebPageFrame::CertificateError",
                               MaskSecrets(error.url().toString().toStdString()) + " " +
                                   error.description().toStdString());
                    // Rejecting stops the load instead of showing the page over the bad
                    // certificate.
                    error.rejectCertificate();
                });
    }

protected:
    // Every window type gets a NewWindowCatcher bound to this page instead of a real page.
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(*this); }
};

}  // namespace

// The console's loads into the frame's page ("主页", the navigation item, the session rule).
class TWebPageFrame::Navigator : public WebNavigator {
public:
    explicit Navigator(WebOnlyPage* page) : page_(page) {}
    void Navigate(const std::string& url) override {
        // StrictMode leaves a malformed address invalid instead of repairing it.
        page_->Navigate(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    }

private:
    WebOnlyPage* page_;
};

QWebEngineProfile* TWebPageFrame::ServerProfile() {
    // A QPointer becomes null if the profile is destroyed, so the next call builds a new one.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Off the record: no history, cache or cookies of the server pages on disk.
        profile = NewOffTheRecordProfile();
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        // A page opens a new window only on the operator's click in it (a link with a
        // target, a script the click runs): a script alone cannot start the desktop's
        // browser.
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }
    return profile;
}

QWebEnginePage* TWebPageFrame::NewServerPage(QObject* parent) {
    return new ServerPage(ServerProfile(), parent);
}

TWebPageFrame::TWebPageFrame(MainWindowServices* services, QWidget* parent)
    : QWidget(parent), host_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(2, 2, 2, 2);
    // All four buttons share this setup; the fixed width keeps them the same size whatever their
    // caption.
    auto button = [&](const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(tools);
        b->setText(text);
        b->setAccessibleName(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFixedWidth(65);
        row->addWidget(b);
        return b;
    };
    back_ = button(QStringLiteral("后退"), QStyle::SP_ArrowBack);
    forward_ = button(QStringLiteral("前进"), QStyle::SP_ArrowForward);
    refresh_ = button(QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    home_ = button(QStringLiteral("主页"), QStyle::SP_DirHomeIcon);
    // The stretch keeps the buttons packed to the left.
    row->addStretch(1);
    layout->addWidget(tools);

    view_ = new QWebEngineView(this);
    // The page is parented to the view, so it goes when the view goes.
    auto* page = new ServerPage(ServerProfile(), view_);
    view_->setPage(page);
    layout->addWidget(view_, 1);
    navigator_ = std::make_unique<Navigator>(page);

    // Disabled until the page's Back and Forward actions report some history.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    QAction* backAction = view_->pageAction(QWebEnginePage::Back);
    QAction* forwardAction = view_->pageAction(QWebEnginePage::Forward);
    // The changed signal covers any property of the action; only its enabled state is copied.
    connect(backAction, &QAction::changed, this,
            [this, backAction] { back_->setEnabled(backAction->isEnabled()); });
    connect(forwardAction, &QAction::changed, this,
            [this, forwardAction] { forward_->setEnabled(forwardAction->isEnabled()); });
    connect(back_, &QToolButton::clicked, view_, &QWebEngineView::back);
    connect(forward_, &QToolButton::clicked, view_, &QWebEngineView::forward);
    connect(refresh_, &QToolButton::clicked, view_, &QWebEngineView::reload);
    // Force 1: the home button always loads, whatever the session rule says.
    connect(home_, &QToolButton::clicked, this, [this] { Navigate(1); });

    // The engine reports percentages, so the maximum passed is 100.
    connect(view_, &QWebEngineView::loadProgress, this, [this](int p) { OnProgress(p, 100); });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
        // The bar is hidden when the load ends, whether or not it succeeded.
        if (host_) host_->SetWebProgress(0, false);
    });
}

TWebPageFrame::~TWebPageFrame() {
    // The navigator is removed from the manager here, before the unique_ptr member destroys it.
    TWebPageNavigationManager::GetInstance().Forget(*navigator_);
}

void TWebPageFrame::Navigate(uint8_t force) {
    // The bar is placed before the manager starts any load.
    if (host_) host_->PlaceWebProgress();
    TWebPageNavigationManager::GetInstance().NavigateTab(pageType_, *navigator_, force);
}

int TWebPageFrame::ProgressPosition(int progress, int maximum) {
    // A maximum of zero or less hides the bar and avoids a division by zero.
    if (maximum <= 0) return -1;
    // Multiplied in 64 bits so that large counts cannot overflow: 3 of 4 gives 75.
    return static_cast<int>(static_cast<int64_t>(progress) * 100 / maximum);
}

void TWebPageFrame::OnProgress(int progress, int maximum) {
    if (!host_) return;
    try {
        // While a chat page is in front, the bar is kept hidden and reset.
        if (host_->IsChatPageActive()) {
            host_->SetWebProgress(0, false);
            return;
        }
        const int position = ProgressPosition(progress, maximum);
        // A negative position means hidden, so the bar gets 0 and stays invisible.
        host_->SetWebProgress(position < 0 ? 0 : position, position >= 0);
    } catch (const std::exception& e) {
        // Any exception thrown by the host's calls is logged, and the bar is hidden.
        Log().Error("TWebPageFrame::CppWebBrowserWebPageProgressChange", e.what());
        host_->SetWebProgress(0, false);
    }
}

}  // namespace Kestrum::Velquin
