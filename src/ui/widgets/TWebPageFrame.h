#pragma once
#include <QWidget>
#include <memory>

#include "session/webtabs/WebTabCommands.h"

class QToolButton;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace Kestrum::Velquin {

class MainWindowServices;

// One web tab: the buttons "后退", "前进", "刷新" and "主页" over a browser that shows
// one of the server's pages. Server pages run in their own off-the-record profile
// (scripts on, no local files, certificate errors refused) and follow what MayNavigate
// allows (WebOnlyPage.h); their boxes are PageDialogs, and a new window, which a page gets
// only on the operator's click, sends its web address to the desktop browser
// (NewWindowCatcher). The page-load
// progress shows on the window's bar (its services), hidden while a chat page is in front.
class TWebPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit TWebPageFrame(MainWindowServices* services, QWidget* parent = nullptr);
    ~TWebPageFrame() override;

    // The page kind 0 to 14 (see TWebPageNavigationManager::NavigateTab).
    void SetPageType(int type) { pageType_ = type; }
    int PageType() const { return pageType_; }

    // Opens the frame's page by the session rule; force 1 always (the home button).
    void Navigate(uint8_t force);
    // Navigate(0): each time the frame's tab is shown.
    void NavigateIfNeeded() { Navigate(0); }

    // The bar's state for a progress event: -1 hidden, else the position 0 to 100.
    static int ProgressPosition(int progress, int maximum);

    QWebEngineView* Browser() const { return view_; }
    QToolButton* BackButton() const { return back_; }
    QToolButton* ForwardButton() const { return forward_; }
    QToolButton* RefreshButton() const { return refresh_; }
    QToolButton* HomeButton() const { return home_; }

    // The profile of every server page (made on first use).
    static QWebEngineProfile* ServerProfile();
    // A page in that profile as the frame uses it (MayNavigate's navigations only,
    // certificate errors refused, a new window of the operator's press sent to the desktop
    // browser), for every other view that shows a server page (the record pane, the SMS
    // history, the knowledge base, the dialogs).
    static QWebEnginePage* NewServerPage(QObject* parent);

private:
    class Navigator;
    void OnProgress(int progress, int maximum);

    MainWindowServices* host_;
    int pageType_ = 0;
    QWebEngineView* view_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* refresh_;
    QToolButton* home_;
    std::unique_ptr<Navigator> navigator_;
};

}  // namespace Kestrum::Velquin
