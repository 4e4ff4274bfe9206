#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <string>

#include "util/Event.h"

class QComboBox;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWebEngineView;
class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class ControlRegistry;
class MainWindowServices;
struct SessionEvents;

// The chat pane's co-browsing. The button "协同浏览" opens the address panel above the input
// (the visitor's visited pages in the drop-down, the canned links through "获取常用链接...");
// "开始协同" asks the server to start (command 550). Once the server accepted, the visitor
// gets an embedded browser on the "协同浏览" tab beside the chat display: one browser per
// visitor, in the server pages' off-the-record profile, script dialogs silenced; only the
// browser of the visitor looked at is shown. The browser opens the co-browse page built from
// the visitor's server and the co-browse ID the server gave (a plain token, put in the query
// percent-encoded), and the session goes as the cookie, never in the address. The button,
// now "关闭协同", ends it with that same ID (command 555). GUI thread only.
class CoBrowse : public QObject {
    Q_OBJECT
public:
    CoBrowse(BusinessAgent& agent, MainWindowServices& services, ControlRegistry& controls,
             QObject* parent = nullptr);
    ~CoBrowse() override;

    // Puts the "协同浏览" tab beside `chatDisplay` (which becomes the first tab of a page
    // control in its place) and the address panel just above `input`, in their layouts.
    void Attach(QWidget* chatDisplay, QWidget* input);
    void Bind(SessionEvents& events);
    // The current visitor or its state changed. The tab shows the current visitor's
    // browser when the chat pane's state rule allows it (`tabAllowed`: co-browsing in a
    // chat of mine) and the browser exists; otherwise the tab is hidden, leaving the chat
    // page in front, and so is the address panel.
    void OnCurVisitorStateChanged(bool tabAllowed);
    // Whether "协同浏览" can be used, worked out again whenever what it depends on changed:
    // with the instant-typing button enabled and a current visitor outside a multi-party
    // chat (state 18) it is enabled; otherwise it is disabled and the panel hidden.
    void ActionHelpBrowseUpdate();

    // The session's co-browse event: started with the co-browse ID, or ended.
    void OnHelpBrowseChanged(const std::string& coBrowseId, bool started,
                             const std::string& visitorId);
    // The visitor's browser, or null; shows it (and only it) on the tab and captions the tab.
    QWebEngineView* FindHelpBrowser(const std::string& visitorId);

    // "协同浏览" / "关闭协同".
    void ActionHelpBrowseExecute();
    // "开始协同".
    void ActionBeginHelpBrowseExecute();
    // The address list drops down: the visitor's visited pages.
    void ComboBox_HelpBrowseDropDown();
    // "获取常用链接...".
    void Button_GetSelectHelpBrowseURLClick();
    // The dialog that picks a canned link; returns the address chosen or "" (tests replace it).
    std::function<std::string()> chooseCannedUrl;
    // Whether the instant-typing button is enabled (co-browsing goes with it).
    std::function<bool()> chatToolsEnabled;

    // The co-browse page of `coBrowseId` on the server at `serverUrl`.
    static QUrl PageAddress(const std::string& serverUrl, const std::string& coBrowseId);

    QTabWidget* Pages() const { return pages_; }
    QStackedWidget* Browsers() const { return stack_; }
    QWidget* Panel() const { return panel_; }
    QComboBox* Combo() const { return combo_; }
    QPushButton* BeginButton() const { return begin_; }
    QPushButton* CannedButton() const { return canned_; }
    size_t BrowserCount() const { return browsers_.size(); }

private:
    bool Allowed() const;
    void SetButtonCaption(const char* caption);
    void ShowChatPage();
    QWebEngineView* MakeBrowser(const std::string& visitorId);
    static void ShowError(const std::string& text);

    BusinessAgent& agent_;
    MainWindowServices& services_;
    ControlRegistry& controls_;
    Util::EventBinding events_;
    QTabWidget* pages_ = nullptr;
    QWidget* chatPage_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* panel_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* begin_ = nullptr;
    QPushButton* canned_ = nullptr;
    std::map<std::string, QWebEngineView*> browsers_;
};

}  // namespace Kestrum::Velquin
