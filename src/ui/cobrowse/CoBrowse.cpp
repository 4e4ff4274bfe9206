#include "ui/cobrowse/CoBrowse.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrlQuery>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <exception>

#include "net/AgentChannel.h"
#include "platform/Dialogs.h"
#include "protocol/up/StartupCB.h"
#include "session/BusinessAgent.h"
#include "session/SessionEvents.h"
#include "session/VisitorStates.h"
#include "ui/cobrowse/SelectUrlDialog.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/util/NewWindowCatcher.h"
#include "ui/util/OperatorInput.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/widgets/TWebPageFrame.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kControl[] = "ToolButton_HelpBrowse";
constexpr char kCaption[] = "协同浏览";
constexpr char kCloseCaption[] = "关闭协同";
constexpr char kNoticeCaption[] = "Tarvo在线客服平台通知";
constexpr char kPagePath[] = "/cb/aid/VelquinCBAid.jsp";

// The shared page runs in silent mode: its script dialogs show nothing (a confirm or a
// prompt is answered "cancel", but the engine's "leave this page?" of the console's own load
// is answered "leave": a page that wants to stay cannot keep the console's next page out),
// it follows only what MayNavigate allows (web addresses; in sub-frames also the engine's
// own documents), and a bad certificate fails the load. A new window opens nothing: as in a
// web tab, its address goes to the desktop's browser once for each press of the operator in
// the view (NewWindowCatcher), and a script alone opens none.
class SilentPage : public WebOnlyPage {
public:
    SilentPage(QWebEngineProfile* profile, QObject* parent) : WebOnlyPage(profile, parent) {
        OperatorInput::Watch();
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) {
                    Log().Warn("TMainForm::HelpBrowseCertificate",
                               MaskSecrets(error.url().toString().toStdString()) + " " +
                                   error.description().toStdString());
                    error.rejectCertificate();
                });
    }

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString& text) override {
        return Dialogs().LeaveForNavigation(text);
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(*this); }
};

// The address combo: its list is refilled just before it drops down.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

protected:
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

}  // namespace

CoBrowse::CoBrowse(BusinessAgent& agent, MainWindowServices& services, ControlRegistry& controls,
                   QObject* parent)
    : QObject(parent), agent_(agent), services_(services), controls_(controls) {
    chooseCannedUrl = [this]() -> std::string {
        SelectUrlDialog dialog(agent_.CannedUrlLibrary.get(), panel_ ? panel_->window() : nullptr);
        return dialog.exec() == QDialog::Accepted ? dialog.SelectedUrl() : std::string();
    };
    // The "协同浏览" button is the chat pane's action; its click comes here.
    controls_.OnTriggered(
        kControl, [this] { ActionHelpBrowseExecute(); }, this);
}

CoBrowse::~CoBrowse() = default;

QUrl CoBrowse::PageAddress(const std::string& serverUrl, const std::string& coBrowseId) {
    QUrl url(QString::fromStdString(serverUrl), QUrl::StrictMode);
    url.setPath(url.path() + kPagePath);
    QUrlQuery query;
    query.addQueryItem(
        "cid", QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(coBrowseId))));
    url.setQuery(query);
    return url;
}

void CoBrowse::Attach(QWidget* chatDisplay, QWidget* input) {
    // The page control takes the display's place in its layout.
    QWidget* host = chatDisplay->parentWidget();
    pages_ = new QTabWidget(host);
    pages_->setObjectName("PageControl_VisitorActivity");
    pages_->setAccessibleName("访客活动");
    pages_->setDocumentMode(true);
    if (QLayout* layout = host ? host->layout() : nullptr) {
        if (QLayoutItem* old = layout->replaceWidget(chatDisplay, pages_)) delete old;
    }
    chatPage_ = chatDisplay;
    pages_->addTab(chatDisplay, "对话");
    stack_ = new QStackedWidget(pages_);
    stack_->setObjectName("TabSheet_HelpBrowse");
    stack_->setAccessibleName(kCaption);
    pages_->addTab(stack_, kCaption);
    pages_->setTabVisible(1, false);

    // The address panel, hidden until the button opens it, just above the input.
    QWidget* inputHost = input->parentWidget();
    panel_ = new QWidget(inputHost);
    panel_->setObjectName("Panel_HelpBrowse");
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel("URL:", panel_);
    row->addWidget(label);
    auto* combo = new DropDownCombo(panel_);
    combo->beforePopup = [this] { ComboBox_HelpBrowseDropDown(); };
    combo_ = combo;
    combo_->setObjectName("ComboBox_HelpBrowse");
    combo_->setAccessibleName("URL:");
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(combo_);
    row->addWidget(combo_, 1);
    begin_ = new QPushButton("开始协同", panel_);
    begin_->setObjectName("Button_BeginHelpBrowse");
    begin_->setAccessibleName("开始协同");
    begin_->setDefault(true);
    begin_->setEnabled(false);
    row->addWidget(begin_);
    canned_ = new QPushButton("获取常用链接...", panel_);
    canned_->setObjectName("Button_GetSelectHelpBrowseURLClick");
    canned_->setAccessibleName("获取常用链接...");
    row->addWidget(canned_);
    panel_->hide();
    if (auto* layout = qobject_cast<QBoxLayout*>(inputHost ? inputHost->layout() : nullptr)) {
        const int at = layout->indexOf(input);
        layout->insertWidget(at < 0 ? 0 : at, panel_);
    }
    connect(combo_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { begin_->setEnabled(!text.trimmed().isEmpty()); });
    connect(combo_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (begin_->isEnabled()) ActionBeginHelpBrowseExecute();
    });
    connect(begin_, &QPushButton::clicked, this, &CoBrowse::ActionBeginHelpBrowseExecute);
    connect(canned_, &QPushButton::clicked, this, &CoBrowse::Button_GetSelectHelpBrowseURLClick);
}

void CoBrowse::Bind(SessionEvents& events) {
    events_.Bind(events.HelpBrowseChanged,
                 [this](const std::string& id, bool started, const std::string& visitorId) {
                     OnHelpBrowseChanged(id, started, visitorId);
                 });
}

bool CoBrowse::Allowed() const {
    const Visitor* visitor = agent_.GetCurVisitor();
    return visitor && visitor->GetState() != VisitorStates::kJoinedMultiParty &&
           (!chatToolsEnabled || chatToolsEnabled());
}

void CoBrowse::SetButtonCaption(const char* caption) {
    if (QAction* action = controls_.Action(kControl)) action->setText(caption);
}

void CoBrowse::OnCurVisitorStateChanged(bool tabAllowed) {
    if (!pages_) return;
    ActionHelpBrowseUpdate();
    const Visitor* visitor = agent_.GetCurVisitor();
    SetButtonCaption(visitor && visitor->CoBrowsing ? kCloseCaption : kCaption);
    // The tab belongs to the visitor looked at: shown only while that visitor co-browses.
    const bool shown = tabAllowed && visitor && FindHelpBrowser(visitor->ID) != nullptr;
    if (!shown && pages_->currentIndex() == 1) pages_->setCurrentIndex(0);
    pages_->setTabVisible(1, shown);
    if (!tabAllowed) panel_->hide();
}

void CoBrowse::ActionHelpBrowseUpdate() {
    if (!pages_) return;
    const bool allowed = Allowed();
    controls_.StateEnable(kControl, allowed);
    if (!allowed) panel_->hide();
}

void CoBrowse::ActionHelpBrowseExecute() {
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor || !pages_ || !Allowed()) return;
    if (visitor->CoBrowsing) {
        if (Platform::ShowMessageBox("是否要关闭与该访客的协同浏览?", kNoticeCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion,
                                     true) != Platform::Box::kIdYes)
            return;
        // The box may have outlived the visitor or its co-browse.
        visitor = agent_.GetCurVisitor();
        if (!visitor || !visitor->CoBrowsing) return;
        SetButtonCaption(kCaption);
        // The ID the server gave when the co-browse started, exactly.
        agent_.ActionEndCB(visitor->Details().CoBrowseId, visitor->ID);
        return;
    }
    panel_->setVisible(!panel_->isVisible());
    if (panel_->isVisible()) {
        if (services_.IsForegroundWindow()) combo_->setFocus();
    } else if (services_.CanFocusMsgInput() && !services_.IsEvaluationInputInUse()) {
        services_.FocusMsgInput();
    }
}

void CoBrowse::ActionBeginHelpBrowseExecute() {
    if (!pages_) return;
    const std::string address = combo_->currentText().trimmed().toStdString();
    if (address.empty()) return;
    panel_->hide();
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor) return;
    if (visitor->CoBrowsing) {
        if (Platform::ShowMessageBox("已给该访客发送过协同浏览请求,是否需要再次发送协同浏览请求?",
                                     kNoticeCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion,
                                     true) != Platform::Box::kIdYes)
            return;
        visitor = agent_.GetCurVisitor();
        if (!visitor) return;
    }
    agent_.ActionStartupCB(address);
    SetButtonCaption(kCloseCaption);
    // Starting counts as an answer to the visitor. The grid's co-browse mark follows the
    // visitor's co-browse state, which only the server's acceptance sets.
    services_.ResetVisitorNewMsgState(visitor);
}

void CoBrowse::ComboBox_HelpBrowseDropDown() {
    const Visitor* visitor = agent_.GetCurVisitor();
    const QString typed = combo_->currentText();
    combo_->clear();
    if (visitor)
        for (const Visitor::TracingInfo& page : visitor->TracingList)
            combo_->addItem(QString::fromStdString(page.Url));
    combo_->setEditText(typed);
}

void CoBrowse::Button_GetSelectHelpBrowseURLClick() {
    const std::string chosen = chooseCannedUrl ? chooseCannedUrl() : std::string();
    if (!chosen.empty()) combo_->setEditText(QString::fromStdString(chosen));
}

QWebEngineView* CoBrowse::MakeBrowser(const std::string& visitorId) {
    auto* view = new QWebEngineView(stack_);
    view->setObjectName("HelpBrowser");
    view->setAccessibleName(kCaption);
    view->setPage(new SilentPage(TWebPageFrame::ServerProfile(), view));
    stack_->addWidget(view);
    browsers_[visitorId] = view;
    return view;
}

QWebEngineView* CoBrowse::FindHelpBrowser(const std::string& visitorId) {
    if (!stack_) return nullptr;
    QWebEngineView* found = nullptr;
    if (auto it = browsers_.find(visitorId); it != browsers_.end()) found = it->second;
    // Only the visitor's browser is on show; the others keep their pages out of sight.
    for (const auto& [id, view] : browsers_) view->setVisible(view == found);
    if (found) stack_->setCurrentWidget(found);
    if (const Visitor* current = agent_.GetCurVisitor()) {
        std::string name = current->GetShowName();
        if (name.empty()) name = current->GetRecordID();
        pages_->setTabText(1, QString::fromStdString(std::string(kCaption) + "[" + name + "]"));
    }
    return found;
}

void CoBrowse::ShowChatPage() {
    pages_->setCurrentWidget(chatPage_);
    pages_->setTabVisible(1, false);
}

void CoBrowse::OnHelpBrowseChanged(const std::string& coBrowseId, bool started,
                                   const std::string& visitorId) {
    if (!pages_) return;
    try {
        Visitor* visitor = agent_.FindVisitor(visitorId);
        if (started) {
            // The ID was checked when it came; a visitor gone meanwhile gets no browser.
            if (!visitor || !StartupCB::IsValidCBId(coBrowseId)) return;
            QWebEngineView* view = FindHelpBrowser(visitorId);
            if (!view) view = MakeBrowser(visitorId);
            const QUrl page = PageAddress(visitor->ServerUrl, coBrowseId);
            // The session goes as the cookie of the visitor's server, never in the address.
            if (AgentChannel* channel = agent_.GetControllerByServer(visitor->ServerUrl)) {
                QNetworkCookie cookie("JSESSIONID",
                                      QByteArray::fromStdString(channel->GetSessionId()));
                cookie.setDomain(page.host());
                cookie.setPath("/");
                cookie.setHttpOnly(true);
                cookie.setSecure(page.scheme() == "https");
                view->page()->profile()->cookieStore()->setCookie(cookie, page);
            }
            const Visitor* current = agent_.GetCurVisitor();
            if (current && current->ID == visitorId) {
                pages_->setTabVisible(1, true);
                FindHelpBrowser(visitorId);
                // A state change while the start was under way may have set the button
                // back; the accepted co-browse is what it ends now.
                SetButtonCaption(kCloseCaption);
            }
            // Every browser's page is a SilentPage (MakeBrowser).
            static_cast<SilentPage*>(view->page())->Navigate(page);
            return;
        }
        const Visitor* current = agent_.GetCurVisitor();
        if (!current || current->ID == visitorId) ShowChatPage();
        pages_->setTabText(1, kCaption);
        if (visitor || browsers_.count(visitorId)) {
            if (auto it = browsers_.find(visitorId); it != browsers_.end()) {
                QWebEngineView* view = it->second;
                browsers_.erase(it);
                stack_->removeWidget(view);
                view->deleteLater();
            }
            panel_->hide();
            SetButtonCaption(current && current->CoBrowsing ? kCloseCaption : kCaption);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void CoBrowse::ShowError(const std::string& text) {
    Platform::ShowMessageBox("协同浏览出错:" + text, "", Platform::Box::kOk, false);
}

}  // namespace Kestrum::Velquin
