/*
 * The operator-chat page builds its widgets, wires them to its handlers and listens to the
 * session's operator-chat events once Bind is called. Each change of the log marks a render due
 * and queues one pass per event-loop turn; the log's web view is made on first show, and a render
 * stays due until then. An arriving line alerts the window, raises a notice and starts the
 * counting and flashing of the navigation item, all of which end when the page is selected.
 * Sending checks the input, refuses sensitive words, composes chat HTML and hands it to the
 * session; file transfer is enabled only for a known operator addressee.
 */
#include "ui/main/operatorchat/OperatorChatPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "config/HotKeyConfig.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "ui/widgets/ChatView.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kNoticeCaption[] = "Tarvo在线客服平台通知";
constexpr char kFaceSet[] = "tarvo";
// The notice index for operator messages, used both to raise the notice and to drop pending ones.
constexpr int kOperatorMessageNotice = 16;
// The navigation picture restored when the flashing stops.
constexpr int kNavNormalPicture = 15;
// The least height of the log's slot and of its view, also the base of the starting 360 to 120
// split.
constexpr int kMinDisplayHeight = 120;

}  // namespace

OperatorChatPage::OperatorChatPage(BusinessAgent& agent, MainWindowServices& services,
                                   TRichFace* faces, QWidget* parent)
    : QWidget(parent), agent_(agent), services_(services), faces_(faces) {
    BuildWidgets();
    // Sets font_ from the input's own font, so the first sent line already carries it.
    SetInputFont(input_->font());
    // The server's line limit holds from the moment it arrives.
    input_->SetMaxLength([&agent] { return agent.GetServerSettings().maxMsgLength; });
    RichEdit_OP_SendMsgChange();
    ActionTransferFileToOperatorUpdate();
}

OperatorChatPage::~OperatorChatPage() = default;

void OperatorChatPage::BuildWidgets() {
    setAccessibleName("操作员聊天");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter_);

    treeSlot_ = new QWidget(splitter_);
    auto* treeLayout = new QVBoxLayout(treeSlot_);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(treeSlot_);

    auto* right = new QSplitter(Qt::Vertical, splitter_);
    splitter_->addWidget(right);
    // When the page widens, only the right side grows.
    splitter_->setStretchFactor(1, 1);

    // The log's web view is made when the page is first shown (or asked for): until then
    // an empty slot holds its place, so a console whose operator chat is never looked at
    // does not start the web engine.
    right_ = right;
    auto* slot = new QWidget(right);
    right->addWidget(slot);

    auto* bottom = new QWidget(right);
    right->addWidget(bottom);
    // The display keeps a usable height and three quarters of the room, also while it is
    // still empty (a web view asks for no height of its own before its first page).
    slot->setMinimumHeight(kMinDisplayHeight);
    // Neither the log nor the input can be dragged to zero height.
    right->setChildrenCollapsible(false);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setSizes({3 * kMinDisplayHeight, kMinDisplayHeight});
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(0, 0, 0, 0);

    auto* tools = new QHBoxLayout;
    fontButton_ = new QToolButton(bottom);
    fontButton_->setText("字体");
    faceButton_ = new QToolButton(bottom);
    faceButton_->setText("表情");
    // A QAction, so the tool button follows its enabled state.
    transferFile_ = new QAction("传送文件", this);
    transferButton_ = new QToolButton(bottom);
    transferButton_->setDefaultAction(transferFile_);
    tools->addWidget(fontButton_);
    tools->addWidget(faceButton_);
    tools->addWidget(transferButton_);
    tools->addSpacing(16);
    auto* before = new QLabel("您对", bottom);
    before->setTextFormat(Qt::PlainText);
    addressee_ = new QComboBox(bottom);
    addressee_->setEditable(false);
    addressee_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addressee_->setMinimumContentsLength(8);
    addressee_->addItem("所有人");
    addressee_->setCurrentIndex(0);
    addressee_->setAccessibleName("您对…说");
    before->setBuddy(addressee_);
    auto* after = new QLabel("说", bottom);
    after->setTextFormat(Qt::PlainText);
    tools->addWidget(before);
    tools->addWidget(addressee_);
    tools->addWidget(after);
    tools->addStretch(1);
    column->addLayout(tools);

    input_ = new FaceTextEdit(bottom);
    input_->setAccessibleName("消息");
    column->addWidget(input_, 1);

    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    send_ = new QToolButton(bottom);
    send_->setText("发送");
    sendRow->addWidget(send_);
    column->addLayout(sendRow);

    flashTimer_ = new QTimer(this);
    // Each flash frame shows for 600 ms.
    flashTimer_->setInterval(600);

    connect(send_, &QToolButton::clicked, this, [this] { AdvToolButton_OPSendMsgClick(); });
    connect(input_, &QTextEdit::textChanged, this, [this] { RichEdit_OP_SendMsgChange(); });
    connect(input_, &FaceTextEdit::sendKeyPressed, this, [this] {
        // The key goes through the button, so it sends nothing while the button is disabled (empty
        // input or offline).
        if (send_->isEnabled()) send_->click();
    });
    // The hot-key setting is read on each key press; if reading it throws, Ctrl+Enter style
    // applies.
    input_->sendWithCtrlEnter = [] {
        try {
            return AppConfig::HotKeyConfig::Instance().GetFastSendStyle();
        } catch (const std::exception&) {
            return true;  // the setting's default
        }
    };
    // activated fires only on a choice by the user, so programmatic changes move no focus.
    connect(addressee_, &QComboBox::activated, this, [this] { ComboBox_OperatorChange(); });
    connect(addressee_, &QComboBox::currentIndexChanged, this,
            [this] { ActionTransferFileToOperatorUpdate(); });
    // The operator tree edits the lines, so every insert, removal or change of a line re-evaluates
    // the transfer action.
    QAbstractItemModel* lines = addressee_->model();
    connect(lines, &QAbstractItemModel::rowsInserted, this,
            [this] { ActionTransferFileToOperatorUpdate(); });
    connect(lines, &QAbstractItemModel::rowsRemoved, this,
            [this] { ActionTransferFileToOperatorUpdate(); });
    connect(lines, &QAbstractItemModel::dataChanged, this,
            [this] { ActionTransferFileToOperatorUpdate(); });
    connect(transferFile_, &QAction::triggered, this,
            [this] { ActionTransferFileToOperatorExecute(); });
    connect(flashTimer_, &QTimer::timeout, this, [this] { Timer_OpMsg_FlashTimer(); });
    connect(fontButton_, &QToolButton::clicked, this, [this] { ToolButton_OpFontClick(); });
    connect(faceButton_, &QToolButton::clicked, this, [this] { ToolButton_OpFaceClick(); });
}

void OperatorChatPage::Bind(SessionEvents& events) {
    // The binding belongs to sessionEvents_ and so ends with the page.
    sessionEvents_.Bind(events.OperatorChatChanged, [this] { OnOperatorChatChangedImpl(); });
    sessionEvents_.Bind(events.OperatorSendMsgToMe,
                        [this](Operator* op, bool broadcast, const std::string& text) {
                            OnOperatorSendMsgToMeImpl(op, broadcast, text);
                        });
}

void OperatorChatPage::SetOperatorTree(QWidget* tree) {
    if (!tree) return;
    treeSlot_->layout()->addWidget(tree);
}

void OperatorChatPage::SetInputFont(const QFont& font) {
    input_->setFont(font);
    // font_ is read back from the input, so composed HTML uses the font the input shows now.
    font_ = FontAttributesOf(*input_);
}

void OperatorChatPage::SetInputColour(const QColor& colour) {
    input_->SetTextColour(colour);
    font_ = FontAttributesOf(*input_);
}

// --- the log ---

void OperatorChatPage::OnOperatorChatChangedImpl() {
    // The changes of one turn share one pass.
    renderDue_ = true;
    // Many changes in one turn queue a single RenderNow; five changes give one pass and one added
    // to renderPasses_.
    if (passQueued_) return;
    passQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RenderNow(); }, Qt::QueuedConnection);
}

ChatView* OperatorChatPage::View() {
    if (view_) return view_;
    view_ = new ChatView("OPSChatbox.html", services_.ChatPictures());
    view_->setAccessibleName("操作员聊天记录");
    view_->setMinimumHeight(kMinDisplayHeight);
    // Index 0 of the right splitter is the log's place; the placeholder slot that replaceWidget
    // returns is deleted.
    delete right_->replaceWidget(0, view_);
    return view_;
}

void OperatorChatPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show makes the view and renders what became due before it.
    if (view_) return;
    View();
    RenderLog();  // the log as it stands, rendered while no view was there to show it
}

void OperatorChatPage::RenderNow() {
    // Cleared first, so a change raised during the render queues a new pass.
    passQueued_ = false;
    RenderLog();
    // The focus step follows every change of the log, also one that comes before the page
    // was ever shown.
    if (services_.CanFocusMsgInput()) services_.FocusMsgInput();
}

void OperatorChatPage::RenderLog() {
    // Without a view the render stays due until the page is first shown.
    if (!renderDue_ || !view_) return;
    // Cleared before rendering, so a render that throws is not retried until the next change.
    renderDue_ = false;
    try {
        // With no log nothing is rendered and renderPasses_ stays as it is.
        if (agent_.OperatorChat) {
            view_->SetBody(renderer_.RenderCached(*agent_.OperatorChat, agent_.GetOwnOperator()));
            view_->RenderNow();
            ++renderPasses_;
        }
    } catch (const std::exception& e) {
        // The display keeps its previous page.
        Log().Warn("TMainForm::OnOperatorChatChangedImpl", e.what());
    }
}

// --- an arriving line ---

void OperatorChatPage::OnOperatorSendMsgToMeImpl(Operator* op, bool broadcast,
                                                 const std::string& text) {
    const bool foreground = services_.IsForegroundWindow();
    // A timeout of 0 keeps the alert until the window is activated.
    if (!foreground) QApplication::alert(window(), 0);
    // With the page in front of a foreground window the line is already seen: no notice and no
    // flashing.
    if (services_.IsOperatorChatPageActive() && foreground) return;
    // A null operator gives an empty name and ID.
    const std::string name = op ? op->Name : std::string();
    const std::string id = op ? op->OperatorID : std::string();
    services_.NotifyEvent(kOperatorMessageNotice, OperatorChatText::NoticeTitle(name),
                          OperatorChatText::NoticeText(text, broadcast), id);
    SetOpMsgFlash(true);
}

void OperatorChatPage::SetOpMsgFlash(bool on) {
    if (on) {
        // The timer starts and the caption changes only when the counter's Arrived returns true.
        if (unread_.Arrived(services_.IsOperatorChatPageActive())) {
            flashTimer_->start();
            services_.SetOperatorChatNavCaption(unread_.Caption());
        }
        return;
    }
    // Stopping restores the normal picture, resets the count and shows the caption of the reset
    // counter.
    flashTimer_->stop();
    services_.SetOperatorChatNavPicture(kNavNormalPicture);
    unread_.Reset();
    services_.SetOperatorChatNavCaption(unread_.Caption());
}

void OperatorChatPage::Timer_OpMsg_FlashTimer() {
    // Shows the current frame's picture, then steps to the next frame for the following tick.
    services_.SetOperatorChatNavPicture(OperatorChatText::FlashPicture(flashFrame_));
    flashFrame_ = OperatorChatText::NextFlashFrame(flashFrame_);
}

void OperatorChatPage::OnPageSelected() {
    SetOpMsgFlash(false);
    services_.DelBalloonMsg("delAllOpearMsg", kOperatorMessageNotice);
}

// --- the input ---

bool OperatorChatPage::InputUsable() const {
    // The input must be both enabled and visible before it takes the focus.
    return input_->isEnabled() && input_->isVisible();
}

bool OperatorChatPage::CanFocusInput() const {
    // The focus is not moved to an input that has it already or whose window is inactive.
    return InputUsable() && !input_->hasFocus() && input_->window()->isActiveWindow();
}

void OperatorChatPage::FocusInput() {
    input_->setFocus();
}

void OperatorChatPage::SetInputEnabled(bool enabled) {
    input_->setEnabled(enabled);
    addressee_->setEnabled(enabled);
    if (!enabled) {
        send_->setEnabled(false);
        return;
    }
    // Back online the font button is usable again; the send button only with something
    // to send.
    fontButton_->setEnabled(true);
    RichEdit_OP_SendMsgChange();
}

// --- sending ---

std::string OperatorChatPage::AddresseeId() const {
    // Index 0 ("所有人") and -1 (no line selected) both give an empty ID.
    if (addressee_->currentIndex() <= 0) return {};
    return addressee_->currentData(Qt::UserRole).toString().toStdString();
}

void OperatorChatPage::RichEdit_OP_SendMsgChange() {
    send_->setEnabled(OperatorChatText::CanSend(input_->CodeText()));
}

void OperatorChatPage::AdvToolButton_OPSendMsgClick() {
    try {
        const std::string codeText = input_->CodeText();
        // Checked again here as well as by the button's enabled state.
        if (!OperatorChatText::CanSend(codeText)) return;
        const ServerSettings& settings = agent_.GetServerSettings();
        // The check runs on the code text, before it becomes HTML.
        if (auto word = OperatorChatText::FindSensitiveWord(settings.sensitiveWordsOn,
                                                            settings.sensitiveWords, codeText)) {
            Platform::ShowMessageBox(OperatorChatText::SensitiveWordMessage(*word), kNoticeCaption,
                                     Platform::Box::kOk, true);
            // The refused line stays in the input and gets the focus back so it can be edited.
            if (InputUsable()) input_->setFocus();
            return;
        }
        const std::string html =
            OperatorChatText::ComposeLine(codeText, font_, true, [this](std::string& h) {
                // Without faces_ emoticon codes stay text in the HTML.
                if (faces_) faces_->FaceCodeToHtml(h, kFaceSet);
            });
        agent_.ActionSendMsgToOperator(AddresseeId(), html, html);
        // Clearing raises textChanged, which disables the send button.
        input_->clear();
        if (InputUsable() && services_.IsForegroundWindow()) input_->setFocus();
        // A sent line also drops the pending operator-message notices.
        services_.DelBalloonMsg("delAllOpearMsg", kOperatorMessageNotice);
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::AdvToolButton_OPSendMsgClick", e.what());
    }
}

void OperatorChatPage::ComboBox_OperatorChange() {
    if (InputUsable() && services_.IsForegroundWindow()) input_->setFocus();
}

// --- a file to an operator ---

void OperatorChatPage::ActionTransferFileToOperatorUpdate() {
    bool enabled = false;
    try {
        const std::string id = AddresseeId();
        // Enabled only when an operator line is selected and the session still finds that
        // operator; a throw leaves it disabled.
        enabled = !id.empty() && agent_.FindOperator(id) != nullptr;
    } catch (const std::exception& e) {
        Log().Log(Loger::kWarn, "TMainForm::ActionTransferFileToOperatorUpdate", e.what());
    }
    transferFile_->setEnabled(enabled);
}

void OperatorChatPage::ActionTransferFileToOperatorExecute() {
    try {
        const std::string id = AddresseeId();
        if (id.empty() || !agent_.FindOperator(id)) return;
        const std::optional<std::string> path = services_.ChooseFileToSend();
        // A cancelled dialog or an empty path sends nothing.
        if (!path || path->empty()) return;
        // The session looks the operator up again: it may have gone while the dialog was open.
        agent_.ActionPushFileToOperator(id, *path, 0, agent_.GetServerSettings().maxFileSize);
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::ActionTransferFileToOperatorExecute", e.what());
    }
}

// --- input aids ---

void OperatorChatPage::ToolButton_OpFontClick() {
    // The window's font choice: both chat inputs take it, and it is stored.
    services_.ChooseInputFont();
    // Gives the focus back to the input after the font choice.
    if (InputUsable()) input_->setFocus();
}

void OperatorChatPage::ToolButton_OpFaceClick() {
    // As the chat pane's button: a click while the picker shows closes it; every other click
    // opens one above the button, which shows pressed while it is open.
    if (picker_ && picker_->isVisible()) {
        picker_->close();
        return;
    }
    // Without faces_ the button does nothing.
    if (!faces_) return;
    auto face = faces_->GetFaceList().GetFaceByPrplName(kFaceSet);
    if (!face) {
        Platform::GetDialogs().Ask("当前协议没有支持的表情", "提示",
                                   Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
        return;
    }
    auto* picker = new FacePicker(face, this);
    // The picker deletes itself when closed, which sets picker_ back to null.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->SetOpener(faceButton_);
    picker_ = picker;
    connect(picker, &FacePicker::faceChosen, this,
            [this](const std::string& code, const QString& path) {
                // When the input does not take the face, the focus is left as it is.
                if (!input_->TakeChosenFace(code, path)) return;
                // After the pop-up has given the focus back to where it was.
                QTimer::singleShot(0, input_, [this] {
                    if (InputUsable()) input_->setFocus();
                });
            });
    // Opens at the screen position of the face button's top-left corner.
    picker->PopUpAbove(faceButton_->mapToGlobal(QPoint(0, 0)));
}

}  // namespace Kestrum::Velquin
