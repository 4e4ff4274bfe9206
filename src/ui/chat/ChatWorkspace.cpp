#include "ui/chat/ChatWorkspace.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <chrono>

#include "config/HotKeyConfig.h"
#include "face/TRichFace.h"
#include "platform/DebugOutput.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/RemoteHelpLauncher.h"
#include "session/BusinessAgent.h"
#include "session/ChatDecisions.h"
#include "session/SmsRules.h"
#include "session/TypingPreview.h"
#include "session/VisitorStates.h"
#include "ui/capture/ScreenCaptureController.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatNotices.h"
#include "ui/chat/ChatTabBar.h"
#include "ui/widgets/ChatView.h"
#include "ui/cobrowse/CoBrowse.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/widgets/FormUi.h"
#include "ui/remote/RemoteAssist.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kFaceSet[] = "tarvo";
// The names under which the pane's buttons are known to the window's control registry
// (the server's switches and the connection speak of them).
constexpr char kFaceControl[] = "ToolButton_AddFace";
constexpr char kViewTypingControl[] = "ToolButton_ViewInstantTyping";

// The marker of a new or unread tab: a small orange dot.
QIcon MarkerIcon() {
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0x88, 0x33));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 8, 8);
    return QIcon(dot);
}

// A tool button with its caption, hint and accessible name (the caption; the hint
// describes it).
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint = {}) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setAccessibleName(caption);
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    return button;
}

// A visitor's name as a tab shows it: on one line, its direction controls neutralised, and
// isolated from the direction of the text around it. The tab shows it whole.
QString TabCaption(const std::string& name) {
    return QChar(0x2068) + QString::fromStdString(FullShownName(name)) + QChar(0x2069);
}

int64_t SteadyTickMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ChatWorkspace::ChatWorkspace(BusinessAgent& agent, MainWindowServices& services,
                             ControlRegistry& controls, TRichFace* faces, QWidget* parent)
    : QWidget(parent),
      agent_(agent),
      services_(services),
      controls_(controls),
      faces_(faces),
      renderer_(ChatView::DecisionHref()) {
    tickMs = SteadyTickMs;
    setObjectName("PanelChat");
    setAccessibleName("对话");
    BuildControls();
    coBrowse_ = new CoBrowse(agent_, services_, controls_, this);
    coBrowse_->Attach(display_, input_);
    coBrowse_->chatToolsEnabled = [this] { return viewTypingButton_->isEnabled(); };
    capture_ = new ScreenCaptureController(agent_, services_, controls_, this);
    // A click into the transcript (or any way the display takes the focus) makes the
    // visitor of the tab in front current again.
    displayFocus_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && (now == display_ || display_->isAncestorOf(now)))
                CppWebBrowser_DisplayEnter();
        });
    remote_ = std::make_unique<RemoteAssist>(agent_, controls_, this);
    EnableChatTools(false);
    // What the registry says of a button (shown; allowed) joins the pane's own state.
    QPointer<ChatWorkspace> self(this);
    notices_ = std::make_unique<ChatNotices>(agent_, services_, this, faces_);
    notices_->visitorEvent = [this](Visitor& visitor) {
        if (tabs_.Find(visitor.ID) >= 0) ShowVisitorName(visitor);
    };
    controls_.RegisterCustom(kFaceControl, [self](bool shown, bool enabled) {
        if (!self) return;
        self->faceButton_->setVisible(shown);
        self->faceAllowed_ = enabled;
        self->ApplyToolStates();
    });
    controls_.RegisterCustom(kViewTypingControl, [self](bool shown, bool enabled) {
        if (!self) return;
        self->viewTypingButton_->setVisible(shown);
        self->viewTypingAllowed_ = enabled;
        self->ApplyToolStates();
    });
}

void ChatWorkspace::ApplyToolStates() {
    const bool viewTyping = viewTypingOn_ && viewTypingAllowed_;
    viewTypingButton_->setEnabled(viewTyping);
    const ChatToolSteps steps =
        ComputeChatToolSteps(viewTyping, agent_.GetCurVisitor(), input_->isEnabledTo(this));
    faceButton_->setEnabled(steps.face && faceAllowed_);
    actions_->ApplyToolSteps(steps);
    // The input shows exactly while it takes a reply. A reply typed and not sent stays with
    // its visitor (and in the hidden input) and shows again with the input.
    input_->setVisible(steps.inputShown);
    QPalette palette = sendPanel_->palette();
    palette.setColor(QPalette::Window, steps.inputShown
                                           ? QColor(Qt::white)
                                           : QApplication::palette().color(QPalette::Window));
    sendPanel_->setPalette(palette);
    // "协同浏览" goes with "实时查看": worked out again whenever that button may have changed.
    if (coBrowse_) coBrowse_->ActionHelpBrowseUpdate();
}

QToolButton* ChatWorkspace::AddToolButton(QAction* action, const char* name) {
    auto* button = FormUi::ActionButton(action, toolBar_);
    button->setObjectName(name);
    button->setAccessibleName(action->iconText());
    auto* tools = static_cast<QHBoxLayout*>(toolBar_->layout());
    tools->insertWidget(tools->indexOf(lastToolButton_) + 1, button);
    lastToolButton_ = button;
    return button;
}

ChatWorkspace::~ChatWorkspace() {
    // The focus moves while the child widgets go; the pane's parts are gone by then.
    disconnect(displayFocus_);
}

void ChatWorkspace::Bind(SessionEvents& events) {
    events_.Bind(events.CurVisitorStateChanged, [this] { OnCurVisitorStateChangedImpl(); });
    events_.Bind(events.CurChatChanged, [this] { OnCurChatChangedImpl(); });
    events_.Bind(events.ChaterIsTyping, [this] { OnChaterIsTypingImpl(); });
    events_.Bind(events.InstantTyping,
                 [this](const std::string& preview) { OnInstantTypingImpl(preview); });
    events_.Bind(events.ViewInstantTyping, [this] { OnViewInstantTypingImpl(); });
    notices_->Bind(events);
    coBrowse_->Bind(events);
    remote_->Bind(events);
}

void ChatWorkspace::SetDialogHooks(ChatDialogHooks hooks) {
    actions_->SetDialogHooks(std::move(hooks));
}

void ChatWorkspace::ResponseTransferChating(Visitor* visitor) {
    if (visitor) actions_->RememberTransferVisitor(visitor->ID);
    actions_->RespondToTransfer();
}

void ChatWorkspace::InviteCurrentVisitor() {
    actions_->InviteVisitor();
}

void ChatWorkspace::ArrangePairedToolButtons() {
    actions_->ArrangePairedToolButtons();
}

void ChatWorkspace::PopupMenu_SendUpMessagePopup() {
    actions_->VisitorMenuPopup(agent_.GetCurVisitor());
}

void ChatWorkspace::ToolButton_CaptureClick() {
    capture_->ToolButton_CaptureClick();
}

void ChatWorkspace::EndCoBrowse(const std::string& visitorId) {
    coBrowse_->OnHelpBrowseChanged("", false, visitorId);
}

void ChatWorkspace::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildTabBar());
    BuildCloseButton();

    auto* split = new QSplitter(Qt::Vertical, this);
    QWidget* top = BuildTranscriptPart(split);
    QWidget* bottom = BuildReplyPart(split);
    BuildSendKeyMenu();
    split->addWidget(top);
    split->addWidget(bottom);
    split->setChildrenCollapsible(false);
    display_->setMinimumHeight(80);
    input_->setMinimumHeight(40);
    // The transcript takes the room the window gives; the input part keeps its height (the
    // tool bar, a few lines of reply, the send row) until the operator moves the splitter.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({400, 115});
    outer->addWidget(split, 1);

    BuildTimers();
}

QWidget* ChatWorkspace::BuildTabBar() {
    // Every caption shows whole; tabs beyond the pane's width are reached by the bar's
    // arrows.
    tabBar_ = new ChatTabBar(this);
    tabBar_->setObjectName("PageControl_Dialogues");
    tabBar_->setAccessibleName("对话");
    tabBar_->setDocumentMode(true);
    tabBar_->setMouseTracking(true);
    tabBar_->installEventFilter(this);
    // The home page of the pane when the current visitor has no tab: never shown as a tab.
    tabBar_->addTab("对话");
    tabBar_->setTabVisible(0, false);
    connect(tabBar_, &QTabBar::currentChanged, this, &ChatWorkspace::OnTabChanged);
    // The close box goes with the tab in front when the tabs move under the pointer.
    connect(tabBar_, &ChatTabBar::tabsMoved, this, &ChatWorkspace::FollowCloseButton);
    return tabBar_->Frame();
}

void ChatWorkspace::BuildCloseButton() {
    closeButton_ = ToolButton(this, "ST_Close", "×", "Ctrl+w关闭");
    closeButton_->setAutoRaise(true);
    closeButton_->setStyleSheet("QToolButton { background: #FDDF95; border: none; }");
    closeButton_->hide();
    closeButton_->installEventFilter(this);
    connect(closeButton_, &QToolButton::clicked, this, &ChatWorkspace::ST_CloseClick);
}

QWidget* ChatWorkspace::BuildTranscriptPart(QSplitter* split) {
    auto* top = new QWidget(split);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    display_ = new ChatView("VisitorsChatBox.html", services_.ChatPictures(), top);
    display_->setObjectName("CppWebBrowser_Display");
    display_->setAccessibleName("对话内容");
    display_->SetDecisionHandler([this](const std::string& token) { OnChatDisplayClick(token); });
    topLayout->addWidget(display_, 1);
    topLayout->addWidget(BuildInstantTypingStrip(top));
    return top;
}

QWidget* ChatWorkspace::BuildInstantTypingStrip(QWidget* top) {
    instantPanel_ = new QWidget(top);
    instantPanel_->setObjectName("Panel_InstantMsg");
    auto* instantLayout = new QVBoxLayout(instantPanel_);
    instantLayout->setContentsMargins(2, 2, 2, 2);
    instantMemo_ = new QPlainTextEdit(instantPanel_);
    instantMemo_->setObjectName("Memo_InstantTypingMsg");
    instantMemo_->setReadOnly(true);
    instantMemo_->setAccessibleName("访客正在输入的内容");
    // Two lines of what the visitor types: the transcript above keeps its room.
    instantMemo_->setMaximumHeight(2 * instantMemo_->fontMetrics().lineSpacing() + 12);
    instantLayout->addWidget(instantMemo_);
    instantPanel_->hide();
    return instantPanel_;
}

QWidget* ChatWorkspace::BuildReplyPart(QSplitter* split) {
    auto* bottom = new QWidget(split);
    bottom->setObjectName("Panel_Chat_Send_All");
    bottom->setAutoFillBackground(true);
    sendPanel_ = bottom;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(2);
    bottomLayout->addWidget(BuildToolRow(bottom));
    bottomLayout->addWidget(BuildInput(bottom), 1);
    bottomLayout->addLayout(BuildSendRow(bottom));
    return bottom;
}

QWidget* ChatWorkspace::BuildToolRow(QWidget* bottom) {
    toolBar_ = new QWidget(bottom);
    toolBar_->setObjectName("ToolBar3");
    toolBar_->setAccessibleName("对话工具栏");
    auto* tools = new QHBoxLayout(toolBar_);
    tools->setContentsMargins(2, 2, 2, 0);
    faceButton_ = ToolButton(bottom, kFaceControl, "表情");
    connect(faceButton_, &QToolButton::clicked, this, &ChatWorkspace::ToolButton_FaceClick);
    tools->addWidget(faceButton_);
    viewTypingButton_ = ToolButton(bottom, kViewTypingControl, "实时查看");
    connect(viewTypingButton_, &QToolButton::clicked, this,
            &ChatWorkspace::ToolButton_ViewInstantTypingClick);
    tools->addWidget(viewTypingButton_);
    BuildChatActions();
    tools->addWidget(actions_->FontButton());
    for (const char* name : {"ToolButton_File", "ToolButton_Capture", "ToolButton_HelpBrowse"}) {
        // The button hides when the registry hides its action (rights, switches, edition).
        auto* button = FormUi::ActionButton(actions_->Action(name), bottom);
        button->setObjectName(QString(name) + "_Button");
        tools->addWidget(button);
        lastToolButton_ = button;
    }
    tools->addStretch(1);
    return toolBar_;
}

void ChatWorkspace::BuildChatActions() {
    ChatActions::Pane pane;
    pane.endChat = [this] { MenuItem_EndChatingClick(); };
    pane.capture = [this] { ToolButton_CaptureClick(); };
    pane.focusInput = [this] {
        if (CanFocusMsgInput()) FocusMsgInput();
    };
    actions_ = new ChatActions(agent_, services_, controls_, this, std::move(pane));
}

QWidget* ChatWorkspace::BuildInput(QWidget* bottom) {
    input_ = new FaceTextEdit(bottom);
    input_->setObjectName("RichEdit_MsgInput");
    input_->setAccessibleName("消息输入");
    // The server's line limit holds from the moment it arrives.
    input_->SetMaxLength([&agent = agent_] { return agent.GetServerSettings().maxMsgLength; });
    input_->sendWithCtrlEnter = [] {
        return AppConfig::HotKeyConfig::Instance().GetFastSendStyle();
    };
    connect(input_, &FaceTextEdit::sendKeyPressed, this, [this] {
        if (sendButton_->isEnabled()) AdvToolButton_SendMsgClick();
    });
    connect(input_, &QTextEdit::textChanged, this, &ChatWorkspace::RichEdit_MsgInputChange);
    input_->installEventFilter(this);
    ReplyCompleter::Attach(*input_, agent_);
    return input_;
}

QHBoxLayout* ChatWorkspace::BuildSendRow(QWidget* bottom) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 2);
    typingLabel_ = new QLabel(bottom);
    typingLabel_->setObjectName("Label_InstantTypingTip");
    typingLabel_->setTextFormat(Qt::PlainText);
    typingLabel_->setStyleSheet("QLabel { color: blue; }");
    row->addWidget(typingLabel_, 1);
    sendButton_ = new QPushButton("发送", bottom);
    sendButton_->setObjectName("AdvToolButton_SendMsg");
    sendButton_->setAccessibleName("发送");
    connect(sendButton_, &QPushButton::clicked, this, &ChatWorkspace::AdvToolButton_SendMsgClick);
    row->addWidget(sendButton_);
    keyButton_ = ToolButton(bottom, "SpeedButton_SetSendMsgKey", "↓", "发送键");
    row->addWidget(keyButton_);
    return row;
}

void ChatWorkspace::BuildSendKeyMenu() {
    keyMenu_ = new QMenu(this);
    keyMenu_->setObjectName("PopupMenu_SetKey");
    ctrlEnter_ = keyMenu_->addAction("Ctrl+Enter发送");
    enter_ = keyMenu_->addAction("Enter发送");
    keyMenu_->addSeparator();
    nextAfterSend_ = keyMenu_->addAction("发送后切换到下一对话");
    nextAfterSend_->setToolTip("发送消息后自动切换到下一个与我对话的访客");
    for (QAction* a : {ctrlEnter_, enter_, nextAfterSend_}) a->setCheckable(true);
    keyMenu_->addSeparator();
    // Opens the options at the hot keys (the window hooks it through the registry).
    QAction* otherKeys = keyMenu_->addAction("其它快捷键设置");
    // The menu's entries by the names the window knows them under.
    for (const auto& [name, action] :
         {std::pair{"MenuItem_Key_CtrlEnter1", ctrlEnter_},
          std::pair{"MenuItem_Key_Enter1", enter_},
          std::pair{"MenuItem_SendMsgAfterToNextVisiotr", nextAfterSend_},
          std::pair{"MenuItem_OtherKeys", otherKeys}}) {
        action->setObjectName(name);
        controls_.Register(name, action);
    }
    auto& keys = AppConfig::HotKeyConfig::Instance();
    ctrlEnter_->setChecked(keys.GetFastSendStyle());
    enter_->setChecked(!keys.GetFastSendStyle());
    nextAfterSend_->setChecked(keys.GetShiftAfterSendMsg());
    connect(ctrlEnter_, &QAction::triggered, this, [this] {
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(true);
        ctrlEnter_->setChecked(true);
        enter_->setChecked(false);
    });
    connect(enter_, &QAction::triggered, this, [this] {
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(false);
        ctrlEnter_->setChecked(false);
        enter_->setChecked(true);
    });
    connect(nextAfterSend_, &QAction::toggled, this,
            [](bool on) { AppConfig::HotKeyConfig::Instance().SetShiftAfterSendMsg(on); });
    connect(keyButton_, &QToolButton::clicked, this,
            [this] { keyMenu_->popup(keyButton_->mapToGlobal(QPoint(0, keyButton_->height()))); });
}

void ChatWorkspace::BuildTimers() {
    // The blink runs while its pass has something to do (see the tick).
    msgNotify_ = new QTimer(this);
    msgNotify_->setInterval(600);
    connect(msgNotify_, &QTimer::timeout, this, &ChatWorkspace::Timer_MsgNotifyTimer);
    clearTyping_ = new QTimer(this);
    clearTyping_->setInterval(2500);
    connect(clearTyping_, &QTimer::timeout, this, &ChatWorkspace::Timer_ClearInstantTypingTimer);
}

// --- tabs ---

QTabBar* ChatWorkspace::TabBar() const {
    return tabBar_;
}

int ChatWorkspace::TabBarLayouts() const {
    return tabBar_->Layouts();
}

void ChatWorkspace::SyncTabs() {
    const QSignalBlocker block(tabBar_);
    const auto lookup = [this](const std::string& id) { return agent_.FindVisitor(id); };
    // No caption keeps a name its visitor no longer has, whatever renamed it.
    tabs_.FollowNames(lookup);
    const auto& tabs = tabs_.Tabs();
    // Each change of a tab's text, icon or place lays out the whole bar: a tab is touched
    // only where what it shows differs from what the bar was last given, and the changes
    // of one call are laid out together, once.
    bool changed = false;
    // The bar stays scrolled where the operator left it; only a tab that comes to the
    // front is scrolled into view.
    const int shownFront = tabBar_->currentIndex();
    const std::string frontBefore =
        shownFront >= 1 ? tabBar_->tabData(shownFront).toString().toStdString() : std::string();
    tabBar_->KeepScroll();
    tabBar_->Hold();
    // Tabs of chats that closed go.
    for (size_t i = shownTabs_.size(); i-- > 0;) {
        if (tabs_.Find(shownTabs_[i].visitorId) >= 0) continue;
        tabBar_->removeTab(static_cast<int>(i) + 1);
        shownTabs_.erase(shownTabs_.begin() + static_cast<std::ptrdiff_t>(i));
        ++tabWrites_;
        changed = true;
    }
    // New tabs come in where they stand; a tab's close-box room is a widget, which a held
    // bar would leave hidden.
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i < shownTabs_.size() && shownTabs_[i].visitorId == tabs[i].visitorId) continue;
        tabBar_->Release(false);  // the insertion lays out what changed before it
        const int index = static_cast<int>(i) + 1;
        const QString id = QString::fromStdString(tabs[i].visitorId);
        tabBar_->insertTab(index, QString());
        tabBar_->setTabData(index, id);
        tabBar_->setTabToolTip(index, id.toHtmlEscaped());
        // Room for the close box at the tab's right end, beside the caption: the tab is
        // that much wider and its caption is laid out left of it.
        auto* slot = new QWidget(tabBar_);
        slot->setObjectName("CloseBoxSlot");
        slot->setFixedSize(closeButton_->sizeHint());
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        tabBar_->setTabButton(index, QTabBar::RightSide, slot);
        tabWrites_ += 2;
        shownTabs_.insert(shownTabs_.begin() + static_cast<std::ptrdiff_t>(i),
                          ShownTab{tabs[i].visitorId, {}, -1, {}});
        changed = false;
    }
    tabBar_->Hold();
    while (shownTabs_.size() > tabs.size()) {
        tabBar_->removeTab(tabBar_->count() - 1);
        shownTabs_.pop_back();
        ++tabWrites_;
        changed = true;
    }
    static const QIcon marker = MarkerIcon();
    const Visitor* current = agent_.GetCurVisitor();
    for (size_t i = 0; i < tabs.size(); ++i) {
        const ChatTabs::Tab& tab = tabs[i];
        ShownTab& shown = shownTabs_[i];
        const int index = static_cast<int>(i) + 1;
        if (shown.caption != tab.caption) {
            tabBar_->setTabText(index, TabCaption(tab.caption));
            shown.caption = tab.caption;
            ++tabWrites_;
            changed = true;
        }
        if (shown.image != tab.image) {
            tabBar_->setTabIcon(index, tab.image == 1 ? marker : QIcon());
            shown.image = tab.image;
            ++tabWrites_;
            changed = true;
        }
        // A blinking tab reads as its visitor with the unread count, steadily.
        const Visitor* v = lookup(tab.visitorId);
        const bool blinks =
            v && v->NewMessageCount > 0 && static_cast<int>(i) != tabs_.Active() && v != current;
        const std::string name = FullShownName(v ? v->GetDisplayName() : tab.visitorId);
        const bool same = blinks ? shown.readAs == ChatTabs::Caption(v->NewMessageCount, name)
                                 : shown.readAs == name;
        if (!same) {
            shown.readAs = blinks ? ChatTabs::Caption(v->NewMessageCount, name) : name;
            tabBar_->setAccessibleTabName(index, QString::fromStdString(shown.readAs));
        }
        // The tab keeps the room of what it reads as, the marker with it, through the blink.
        if (tabBar_->ReserveCaption(index, TabCaption(shown.readAs), blinks || tab.image == 1))
            changed = true;
    }
    tabBar_->Release(changed);
    const std::string frontAfter = tabs_.Active() >= 0 ? tabs_.ActiveVisitorId() : std::string();
    if (tabBar_->currentIndex() != tabs_.Active() + 1) tabBar_->setCurrentIndex(tabs_.Active() + 1);
    if (frontAfter == frontBefore) {
        tabBar_->RestoreScroll();
    } else {
        tabBar_->ShowCurrent();
    }
    // The blocked bar did not say that its tabs moved: the close box follows its tab here.
    FollowCloseButton();
    // Whatever changed the tabs, the housekeeping looks at them on its next pass.
    WakeTabPass();
}

void ChatWorkspace::ShowDetails(Visitor& visitor) {
    services_.ShowVisitorDetails(&visitor);
    services_.ShowOrders(&visitor);
}

void ChatWorkspace::EnsureVisitorChatTab(Visitor& visitor) {
    // A chat list after a relogin may bring the visitor of an open tab another name.
    if (tabs_.Find(visitor.ID) >= 0) return ShowVisitorName(visitor);
    tabs_.Open(visitor);
    SyncTabs();
    if (tabs_.Count() == 1) agent_.SetCurVisitor(&visitor);
    if (agent_.GetCurVisitor() == &visitor) {
        ShowDetails(visitor);
        ActivateVisitorChatTab(visitor);
    }
}

void ChatWorkspace::ActivateVisitorChatTab(Visitor& visitor) {
    const ChatTabs::Activation result = tabs_.Activate(&visitor);
    if (result == ChatTabs::Activation::None) return;
    SyncTabs();
    // Its tab comes wholly into view, also when it was in front already.
    tabBar_->ShowCurrent();
    if (agent_.GetCurVisitor() != &visitor) agent_.SetCurVisitor(&visitor);
    ShowDetails(visitor);
    if (result != ChatTabs::Activation::NewTab) {
        // The navigation bar marks the visitor chat, whose page comes to the front.
        services_.SelectVisitorChatNavItem();
        services_.SelectChatPage();
    }
    OnCurChatChangedImpl();
}

void ChatWorkspace::OnTabChanged(int index) {
    const std::string id = tabs_.Select(index - 1);
    Visitor* visitor = id.empty() ? nullptr : agent_.FindVisitor(id);
    if (visitor) {
        if (agent_.GetCurVisitor() != visitor) agent_.SetCurVisitor(visitor);
        tabs_.ShowName(*visitor);
        ShowDetails(*visitor);
    }
    SyncTabs();
    OnCurChatChangedImpl();
}

void ChatWorkspace::Timer_MsgNotifyTimer() {
    try {
        if (closeButton_->isVisible() &&
            tabBar_->tabAt(tabBar_->mapFromGlobal(QCursor::pos())) <= 0)
            closeButton_->hide();
    } catch (const std::exception& e) {
        Platform::DebugOutput(std::string("Timer_MsgNotifyTimer出错") + e.what());
        Log().Error("TMainForm::Timer_MsgNotifyTimer", e.what());
    }
    Visitor* current = agent_.GetCurVisitor();
    tabs_.Tick([this](const std::string& id) { return agent_.FindVisitor(id); },
               current ? current->ID : std::string());
    SyncTabs();
    // The timer rests only while no pass could change anything (no close box, no tab but
    // the one in front and the current visitor's); a change of the tabs, of the tab in
    // front or of the current visitor, or the close box starts it again.
    if (!TabPassDue()) msgNotify_->stop();
}

bool ChatWorkspace::TabPassDue() const {
    if (closeButton_->isVisible()) return true;
    const Visitor* current = agent_.GetCurVisitor();
    const auto& tabs = tabs_.Tabs();
    for (int i = 0; i < tabs_.Count(); ++i)
        if (i != tabs_.Active() && !(current && tabs[i].visitorId == current->ID)) return true;
    return false;
}

void ChatWorkspace::WakeTabPass() {
    if (!msgNotify_->isActive() && TabPassDue()) msgNotify_->start();
}

void ChatWorkspace::FollowCloseButton() {
    if (closeButton_ && closeButton_->isVisible())
        PlaceCloseButton(tabBar_->mapFromGlobal(QCursor::pos()));
}

void ChatWorkspace::PlaceCloseButton(const QPoint& pointer) {
    const int index = tabBar_->tabAt(pointer);
    if (index <= 0 || index != tabBar_->currentIndex()) {
        // Over another tab or none: the active tab's caption shows whole again.
        closeButton_->hide();
        return;
    }
    // The box takes the room kept for it at the tab's right end, so it never covers the
    // caption, however long the name.
    const QWidget* slot = tabBar_->tabButton(index, QTabBar::RightSide);
    if (!slot || !tabBar_->InView(slot->geometry())) {
        closeButton_->hide();
        return;
    }
    closeButton_->setGeometry(QRect(tabBar_->mapTo(this, slot->pos()), slot->size()));
    closeButton_->raise();
    closeButton_->show();
    WakeTabPass();
}

bool ChatWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabBar_ && event->type() == QEvent::MouseMove)
        PlaceCloseButton(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The close box lives only while the pointer is on the active tab or on the box itself.
    if ((watched == tabBar_ || watched == closeButton_) && event->type() == QEvent::Leave &&
        closeButton_->isVisible()) {
        const QPoint pointer = QCursor::pos();
        const bool onBox = closeButton_->rect().contains(closeButton_->mapFromGlobal(pointer));
        const int tab = tabBar_->tabAt(tabBar_->mapFromGlobal(pointer));
        if (!onBox && (tab <= 0 || tab != tabBar_->currentIndex())) closeButton_->hide();
    }
    // The Tab key, with Shift too, types a tab into the reply and never moves the focus.
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        const bool shiftTab =
            key->key() == Qt::Key_Backtab && key->modifiers() == Qt::ShiftModifier;
        if (tab || shiftTab) {
            if (!input_->isReadOnly()) input_->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatWorkspace::SwitchToNextVisitor() {
    Visitor* visitor = next_.Next([this] { return agent_.GetChattingVisitorCount(); },
                                  [this](int n) { return agent_.GetChattingVisitorAt(n); },
                                  agent_.GetCurVisitor());
    if (visitor) ActivateVisitorChatTab(*visitor);
}

void ChatWorkspace::ST_CloseClick() {
    MenuItem_EndChatingClick();
    closeButton_->hide();
}

void ChatWorkspace::MenuItem_EndChatingClick() {
    Visitor* visitor = agent_.GetCurVisitor();
    // Only a chat whose own tab is in front can be ended.
    if (tabs_.Active() < 0) return;
    // The tab in front of a visitor the session let go (nobody is current): it only goes.
    if (!visitor) return RemoveChatTab(tabs_.ActiveVisitorId());
    // One question at a time: a second press or a click while the question is open asks
    // nothing more (the copy of a key the transcript's web view hands back is no press: the
    // window leaves it).
    if (endQuestion_ || exitQuestionOpen_) return;
    const std::string id = visitor->ID;
    const int state = visitor->GetState();
    if (state == VisitorStates::kMonitoredByMe) return RemoveChatTab(id);
    if (state == VisitorStates::kJoinedMultiParty) {
        exitQuestionOpen_ = true;
        QPointer<ChatWorkspace> self(this);
        Platform::GetDialogs().Ask("是否退出插入对话？", std::string(kReplyNoticeCaption),
                                   Platform::Box::kYesNo | Platform::Box::kIconQuestion,
                                   [self, id](int button) {
                                       if (!self) return;
                                       self->exitQuestionOpen_ = false;
                                       if (button != Platform::Box::kIdYes) return;
                                       if (Visitor* now = self->agent_.FindVisitor(id))
                                           self->agent_.ActionExitParticipate(now, 1);
                                       self->RemoveChatTab(id);
                                   });
        return;
    }
    // Asked without a nested loop: the server's messages go on while the box is open, so
    // the answer looks the visitor up again.
    auto* dialog = new TEndDialog(this);
    dialog->setObjectName("EndDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!controls_.Shown("ToolButton_SendQuestionary")) dialog->HideQuestionnaire();
    dialog->Prepare("\r  您确定要关闭当前对话?",
                    QString::fromUtf8(kReplyNoticeCaption.data(), kReplyNoticeCaption.size()), 2,
                    visitor->QuestionnaireSent);
    QPointer<TEndDialog> guard(dialog);
    endQuestion_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, id, guard](int result) {
        endQuestion_ = nullptr;
        // A chat whose tab went meanwhile is not made current again to be ended.
        if (result != 1 || tabs_.Find(id) < 0) return;
        Visitor* now = agent_.FindVisitor(id);
        const int nowState = now ? now->GetState() : -1;
        if (now && now->CurChat && VisitorStates::LeadsMyChat(nowState)) {
            if (agent_.GetCurVisitor() != now) agent_.SetCurVisitor(now);
            agent_.ActionCloseVisitorChat(guard && guard->QuestionnaireChecked());
        }
        RemoveChatTab(id);
    });
    dialog->open();
}

void ChatWorkspace::RemoveChatTab(const std::string& visitorId) {
    const int index = tabs_.Find(visitorId);
    if (index < 0) return;
    tabs_.Close(visitorId);
    closeButton_->hide();
    if (tabs_.Count() == 0) {
        // The home page comes to the front with the visitor details and orders empty; the
        // current visitor stays current.
        SyncTabs();
        services_.ShowVisitorDetails(nullptr);
        services_.ShowOrders(nullptr);
        return;
    }
    const int next = std::min(index, tabs_.Count() - 1);
    const std::string id = tabs_.Select(next);
    Visitor* visitor = agent_.FindVisitor(id);
    SyncTabs();
    if (!visitor) {
        // A tab of a visitor no longer known only holds the pane: nothing to show.
        OnCurChatChangedImpl();
        return;
    }
    if (agent_.GetCurVisitor() != visitor) agent_.SetCurVisitor(visitor);
    tabs_.ShowName(*visitor);
    ShowDetails(*visitor);
    SyncTabs();
    OnCurChatChangedImpl();
}

void ChatWorkspace::AcceptCurrentVisitor() {
    if (Visitor* visitor = agent_.GetCurVisitor()) agent_.ActionPickVisitor(visitor);
}

// --- the display ---

Visitor* ChatWorkspace::ShownVisitor() const {
    // With nobody current no chat shows, not even that of the tab left in front.
    if (!agent_.GetCurVisitor()) return nullptr;
    if (tabs_.Active() >= 0) return agent_.FindVisitor(tabs_.ActiveVisitorId());
    return agent_.GetCurVisitor();
}

void ChatWorkspace::FollowCurrentVisitor() {
    if (Visitor* visitor = agent_.GetCurVisitor()) {
        // Whoever made it current (a tab, the grid, a combo, the keys), its own tab comes to
        // the front, else the home page: the display, the input and the send target stay
        // one chat. The chat event that follows draws it.
        const int index = tabs_.Find(visitor->ID);
        if (index != tabs_.Active()) {
            tabs_.Select(index);
            // In front, its tab names it without an unread count.
            tabs_.ShowName(*visitor);
            closeButton_->hide();
            SyncTabs();
        }
        // The last line's time was the previous visitor's; the chat drawn next sets its own.
        typingLabel_->clear();
        WakeTabPass();
        return;
    }
    // Nobody is current any more (the session let go of the visitor in front: it left while
    // offline visitors are hidden, or it was removed). The tab in front stays until the
    // operator picks another tab or closes it, and no other chat comes to the front by
    // itself: a key or a reply meant for the chat that went never reaches a neighbour.
    ShowNobody();
}

void ChatWorkspace::ShowVisitorName(Visitor& visitor) {
    // The display name may have changed: the tab and the whole transcript (every line's
    // header names the visitor) follow it together with the grid and the lists. A tab keeps
    // the unread count it shows; nothing is drawn again when the name stayed the same.
    if (tabs_.Find(visitor.ID) >= 0) SyncTabs();
    if (&visitor == ShownVisitor() && visitor.GetDisplayName() != renderedName_) {
        renderer_.Invalidate();
        OnCurChatChangedImpl();
    }
}

void ChatWorkspace::ShowNobody() {
    SyncTabs();
    closeButton_->hide();
    services_.ShowVisitorDetails(nullptr);
    services_.ShowOrders(nullptr);
    ShowEmptyChat();
    const ChatControlStates off = NobodyCurrentStates();
    actions_->Apply(off);
    ApplyPaneStates(off);
}

void ChatWorkspace::OnCurChatChangedImpl() {
    try {
        Visitor* visitor = ShownVisitor();
        if (!visitor) {
            ShowEmptyChat();
            return;
        }
        if (auto update = renderer_.Render(*visitor, agent_.GetOwnOperator())) {
            chatShown_ = true;
            renderedName_ = visitor->GetDisplayName();
            if (update->full) {
                display_->SetBody(std::move(update->html));
            } else {
                display_->AppendBody(update->html);
            }
        }
        // Drawing the chat shows the last line's date as well as its time; the typing
        // pause shows the time of day only (Timer_ClearInstantTypingTimer). The visitor's
        // row in the list shows the time of day as its last message.
        if (visitor->CurChat && visitor->LastLineTime != -1) {
            typingLabel_->setText(
                QString::fromStdString(ShownChatLastLineLabel(visitor->LastLineTime)));
            services_.ShowLastMessageTime(*visitor);
        }
    } catch (const std::exception& e) {
        Log().Debug("TMainForm::OnCurChatChangedImpl", e.what());
    }
    if (CanFocusMsgInput()) FocusMsgInput();
}

void ChatWorkspace::CppWebBrowser_DisplayEnter() {
    // The tab in front may show a chat whose visitor is no longer current (the session let
    // go of it); the operator turning to it makes it current, as long as the session
    // still knows the visitor.
    if (tabs_.Active() < 0) return;
    Visitor* visitor = agent_.FindVisitor(tabs_.ActiveVisitorId());
    if (visitor && visitor != agent_.GetCurVisitor()) agent_.SetCurVisitor(visitor);
}

void ChatWorkspace::OnChatDisplayClick(const std::string& token) {
    const DecisionOutcome outcome = ClickDecisionLink(
        agent_, token, Platform::GetRemoteHelpLauncher(), Platform::ProgramFolder());
    if (outcome == DecisionOutcome::ProgramMissing) {
        Platform::GetDialogs().Ask(kRemoteViewFailed, std::string(kReplyNoticeCaption),
                                   Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
    } else if (outcome == DecisionOutcome::Done) {
        OnCurChatChangedImpl();
    }
}

void ChatWorkspace::ShowEmptyChat() {
    // Blanked once: a second change to nobody writes no page.
    if (chatShown_) display_->SetBody(std::string());
    chatShown_ = false;
    renderedName_.clear();
    renderer_.Invalidate();
    typingLabel_->clear();
    instantMemo_->clear();
    instantPanel_->hide();
}

// --- typing ---

void ChatWorkspace::HideTypingPreview(bool clear) {
    instantPanel_->hide();
    if (clear) instantMemo_->clear();
}

void ChatWorkspace::OnChaterIsTypingImpl() {
    typingLabel_->setText(kVisitorTypingLabel);
    if (!clearTyping_->isActive()) clearTyping_->start();
}

void ChatWorkspace::Timer_ClearInstantTypingTimer() {
    Visitor* visitor = agent_.GetCurVisitor();
    typingLabel_->setText(QString::fromStdString(
        visitor && visitor->CurChat ? LastLineLabel(visitor->LastLineTime) : std::string()));
    clearTyping_->stop();
}

void ChatWorkspace::OnInstantTypingImpl(const std::string& preview) {
    instantMemo_->setPlainText(QString::fromStdString(preview));
}

void ChatWorkspace::OnViewInstantTypingImpl() {
    // Away from the chat page the tools stay off, as for a state event: the way back makes
    // the visitor current again, which raises this event with the page in front.
    if (!services_.IsChatPageInFront()) return;
    instantMemo_->clear();
    Visitor* visitor = agent_.GetCurVisitor();
    const int state = visitor ? visitor->GetState() : -1;
    const bool watching =
        visitor && visitor->CurChat && visitor->CurChat->Flag && VisitorStates::TalksWithMe(state);
    instantPanel_->setVisible(watching);
    viewTypingOn_ = watching || VisitorStates::HasMyLiveChat(state);
    ApplyToolStates();
}

void ChatWorkspace::ToolButton_ViewInstantTypingClick() {
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor) return;
    viewTypingOn_ = false;  // until the server answers
    ApplyToolStates();
    instantMemo_->clear();
    agent_.ActionSetViewInstantTyping(instantPanel_->isHidden(), visitor);
}

// --- the input ---

void ChatWorkspace::EnableChatTools(bool enabled) {
    input_->setEnabled(enabled);
    viewTypingOn_ = enabled;
    ApplyToolStates();
    UpdateSendButtonState();
}

void ChatWorkspace::ChatPageHidden() {
    EnableChatTools(false);
    actions_->Apply(ChatPageHiddenStates());
}

void ChatWorkspace::ShowVisitorChatSheet() {
    if (QTabWidget* pages = coBrowse_->Pages()) pages->setCurrentIndex(0);
}

void ChatWorkspace::OnCurVisitorStateChangedImpl() {
    // Away from the chat page its tools stay as leaving it left them (off): a state event
    // there (a colleague's status, the current visitor's state) would turn them on over
    // another page. The way back to the chat page makes the visitor current again, which
    // runs this rule with the page in front.
    if (!services_.IsChatPageInFront()) return;
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor || visitor->ID.empty()) {
        EnableChatTools(false);
        OnViewInstantTypingImpl();
        coBrowse_->OnCurVisitorStateChanged(false);
        return;
    }
    bool coBrowseTab = false;
    try {
        // The pick mark of the grid is spent only by a visitor in state 8.
        const bool pickFlag =
            visitor->GetState() == VisitorStates::kBeingPicked && services_.TakePickFlag();
        const ChatControlStates states =
            ComputeChatControlStates(ChatControlInputFor(agent_, *visitor, pickFlag));
        actions_->Apply(states);
        ApplyPaneStates(states);
        if (states.businessHint)
            services_.ShowBusinessHint(*states.businessHint ? states.businessHintText
                                                            : std::string());
        coBrowseTab = states.coBrowseTab;
        services_.SetSubjectPanelUsable(visitor, states.subjectPanelUsable);
    } catch (const std::exception& e) {
        Log().Error(
            "TMainForm::OnCurVisitorStateChangedImpl",
            std::string(e.what()) + visitor->ID + "  " + std::to_string(visitor->GetState()));
    }
    ArrangePairedToolButtons();
    coBrowse_->OnCurVisitorStateChanged(coBrowseTab);
    if (CanFocusMsgInput()) FocusMsgInput();
}

void ChatWorkspace::ApplyPaneStates(const ChatControlStates& states) {
    if (!states.known) return;
    inputOn_ = states.inputOn;
    input_->setEnabled(inputOn_);
    viewTypingOn_ = states.Of(ChatControl::ViewInstantTyping).value_or(false);
    instantPanel_->setVisible(states.instantStrip.value_or(false));
    if (states.clearTyping) {
        typingLabel_->clear();
        instantMemo_->clear();
    }
    ApplyToolStates();
    UpdateSendButtonState();
}

void ChatWorkspace::SetMsgInputText(const std::string& text) {
    settingText_ = true;
    input_->setPlainText(QString::fromStdString(text));
    if (faces_) input_->ReplaceTypedFaceCodes(*faces_, kFaceSet);
    settingText_ = false;
    ApplyToolStates();
    UpdateSendButtonState();
}

void ChatWorkspace::UpdateSendButtonState() {
    sendButton_->setEnabled(agent_.GetCurVisitor() && input_->isEnabled() &&
                            !TrimText(input_->CodeText()).empty());
}

void ChatWorkspace::RichEdit_MsgInputChange() {
    // With the FAQ lookup in the tree, the start of the reply goes into its search box.
    const SmsRules::FaqFollowUp follow = SmsRules::FollowUpFaq(
        input_->toPlainText().toStdString(), services_.FaqLookupMode(), services_.FaqLookupCount());
    if (follow.setSearchText) services_.SetFaqSearchText(follow.searchText);
    Visitor* visitor = agent_.GetCurVisitor();
    if (!visitor) return;
    UpdateSendButtonState();
    if (settingText_) return;
    try {
        visitor->EditDetails().UnsentInput = input_->CodeText();
        if (typing_.Changed(tickMs())) agent_.ActionTyping();
    } catch (...) {
    }
}

bool ChatWorkspace::CanFocusMsgInput() const {
    QWidget* window = this->window();
    if (!window || !window->isActiveWindow() || !isVisible() || !input_->isEnabled()) return false;
    return !services_.IsEvaluationInputInUse();
}

void ChatWorkspace::FocusMsgInput() {
    input_->setFocus();
}

void ChatWorkspace::SetInputFont(const QFont& font) {
    input_->setFont(font);
}

void ChatWorkspace::SetInputColour(const QColor& colour) {
    input_->SetTextColour(colour);
}

void ChatWorkspace::Refuse(const ReplyVerdict& verdict) {
    Platform::GetDialogs().Ask(verdict.Message(), std::string(kReplyNoticeCaption),
                               Platform::Box::kOk | Platform::Box::kIconInformation, [this](int) {
                                   if (CanFocusMsgInput()) FocusMsgInput();
                               });
}

void ChatWorkspace::AdvToolButton_SendMsgClick() {
    // The reply goes to the chat shown, and only while it is the current visitor's.
    Visitor* visitor = ShownVisitor();
    if (!visitor || visitor != agent_.GetCurVisitor()) return;
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    const std::string codeText = TrimText(input_->CodeText());
    const std::string plain = TrimText(input_->toPlainText().toStdString());
    const ReplyVerdict verdict = CheckReply(plain, agent_.GetServerSettings());
    if (verdict.refusal == ReplyRefusal::TooLong) return Refuse(verdict);
    services_.DelBalloonMsg(visitor->ID, 11);
    if (!verdict.ok()) return Refuse(verdict);
    const PreparedReply reply = PrepareReply(codeText, FontAttributesOf(*input_), faces_);
    switch (OutboundRouteFor(visitor->GetState(), LineOrigin::ChatInput)) {
        case OutboundRoute::Reply:
            agent_.ActionSendMsg(visitor, reply.visitorForm, faqAnswer_, false, reply.displayForm);
            break;
        case OutboundRoute::Joined:
            agent_.ActionSendJoinedMsg(visitor, reply.visitorForm, faqAnswer_, false,
                                       reply.displayForm);
            break;
        case OutboundRoute::None:
            break;
    }
    faqAnswer_ = false;
    visitor->UnansweredLine = false;
    visitor->NewChat = false;
    visitor->UnansweredSince = -1;
    visitor->UnansweredSince2 = -1;
    input_->clear();
    if (AppConfig::HotKeyConfig::Instance().GetShiftAfterSendMsg()) {
        for (int i = 1; i <= agent_.GetChattingVisitorCount(); ++i) {
            Visitor* v = agent_.GetChattingVisitorAt(i);
            if (v && VisitorStates::IsChattingWithMe(v->GetState()) && v->UnansweredSince > 0) {
                next_.Restart();
                break;
            }
        }
        SwitchToNextVisitor();
    }
    if (CanFocusMsgInput()) FocusMsgInput();
}

void ChatWorkspace::ToolButton_FaceClick() {
    // A click while the picker shows closes it; every other click opens one (a picker that
    // closed but is not yet deleted counts as closed).
    if (picker_ && picker_->isVisible()) {
        picker_->close();
        return;
    }
    if (!faces_) return;
    auto face = faces_->GetFaceList().GetFaceByPrplName(kFaceSet);
    if (!face) {
        Platform::GetDialogs().Ask("当前协议没有支持的表情", "提示",
                                   Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
        return;
    }
    auto* picker = new FacePicker(face, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->SetOpener(faceButton_);
    picker_ = picker;
    connect(picker, &FacePicker::faceChosen, this,
            [this](const std::string& code, const QString& path) {
                // A greyed input (the visitor left while the picker was open) keeps the
                // visitor's unsent text as it was.
                if (!input_->TakeChosenFace(code, path)) return;
                // After the pop-up has given the focus back to where it was.
                QTimer::singleShot(0, input_, [this] {
                    if (input_->isEnabled()) input_->setFocus();
                });
            });
    picker->PopUpAbove(faceButton_->mapToGlobal(QPoint(0, 0)));
}

}  // namespace Kestrum::Velquin
