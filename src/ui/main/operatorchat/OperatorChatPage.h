#pragma once
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "face/TRichFace.h"
#include "session/OperatorChatRenderer.h"
#include "session/OperatorChatText.h"
#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTimer;
class QToolButton;

namespace Kestrum::Velquin {

class BusinessAgent;
class ChatView;
class FacePicker;
class FaceTextEdit;
class Operator;
class MainWindowServices;

// The operator-chat page: the operator tree on the left (placed by the window); on the
// right the log of the operator chat, the tool bar ("字体", "表情", "传送文件"), the
// addressee line "您对" [addressee] "说", the input and "发送".
//
// - The log is rendered whole from the session's operator-chat log, at most once per
//   event-loop turn however many changes arrive (a batch of lines loads one page).
// - The addressee list: line 0 "所有人" carries no data; every other line carries the
//   operator's ID (a QString under Qt::UserRole). The operator tree keeps the lines;
//   the page looks the operator up by that ID when it uses one.
// - Sending turns the input (emoticons as their codes) into chat HTML with the input's
//   font, emoticon codes of the set "tarvo" into pictures, refuses a line whose typed
//   text holds a sensitive word, and hands it to the session for the chosen addressee.
// - A line arriving while the page is not in front raises notice 16 and counts on the
//   navigation item "客服对话", which flashes until the page is selected.
// - The server's line and file limits and sensitive words are the session's
//   ServerSettings, read when they are used.
// GUI thread only.
class OperatorChatPage : public QWidget, public OperatorChatPane {
    Q_OBJECT
public:
    // `faces` may be null (no emoticons: the picker stays empty, codes stay text).
    OperatorChatPage(BusinessAgent& agent, MainWindowServices& services, TRichFace* faces,
                     QWidget* parent = nullptr);
    ~OperatorChatPage() override;

    // Makes the page the listener of the session's operator-chat events (the log changed,
    // a line arrived) until it is destroyed.
    void Bind(SessionEvents& events) override;
    // Puts the operator tree on the left side.
    void SetOperatorTree(QWidget* tree);

    // --- what the window calls ---
    // The log changed: a render is due (done on the next turn, once).
    void OnOperatorChatChangedImpl();
    // A line of another operator arrived (already in the log): alert, notice, count.
    void OnOperatorSendMsgToMeImpl(Operator* op, bool broadcast, const std::string& text);
    // Counting and flashing of the navigation item.
    void SetOpMsgFlash(bool on);
    // The window selected this page: the count and flash end, pending operator-message
    // notices go.
    void OnPageSelected() override;
    bool CanFocusInput() const override;
    void FocusInput() override;
    // Connection lost (false): the input, the addressee box and the send button are
    // disabled. Restored (true): the input, the addressee box and the font button are
    // enabled, and the send button follows the input's text.
    void SetInputEnabled(bool enabled) override;

    // --- parts, for the window and tests ---
    // The log's view, made on the page's first show or on this first call.
    ChatView* View();
    FaceTextEdit* Input() const { return input_; }
    QComboBox* AddresseeCombo() const { return addressee_; }
    QToolButton* SendButton() const { return send_; }
    QToolButton* FontButton() const { return fontButton_; }
    QToolButton* FaceButton() const { return faceButton_; }
    QAction* TransferFileAction() const { return transferFile_; }
    QTimer* FlashTimer() const { return flashTimer_; }
    // The unread count of the navigation item.
    int32_t UnreadCount() const { return unread_.Count(); }
    // Renders of the log so far (one per turn with changes).
    int64_t RenderPasses() const { return renderPasses_; }
    // The pass that follows a change of the log, now instead of on the next turn: renders
    // the log when a view is there to show it (else the render stays due until the page is
    // first shown), then gives the visitor-chat input the focus when the window allows it.
    void RenderNow();
    // The input's font as the chat HTML uses it; SetInputFont changes both.
    const FontAttributes& InputFont() const { return font_; }
    void SetInputFont(const QFont& font) override;
    void SetInputColour(const QColor& colour) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWidgets();
    // Renders the log when a render is due and the view exists.
    void RenderLog();
    void AdvToolButton_OPSendMsgClick();
    void RichEdit_OP_SendMsgChange();
    void ComboBox_OperatorChange();
    void ActionTransferFileToOperatorUpdate();
    void ActionTransferFileToOperatorExecute();
    void Timer_OpMsg_FlashTimer();
    void ToolButton_OpFontClick();
    void ToolButton_OpFaceClick();
    // The operator ID of the selected addressee line; empty for line 0.
    std::string AddresseeId() const;
    bool InputUsable() const;

    BusinessAgent& agent_;
    MainWindowServices& services_;
    TRichFace* faces_;
    OperatorChatRenderer renderer_;
    OperatorChatText::UnreadCounter unread_;
    FontAttributes font_;
    int flashFrame_ = 1;
    bool renderDue_ = false;
    bool passQueued_ = false;  // a RenderNow waits for the next turn
    int64_t renderPasses_ = 0;

    QSplitter* splitter_ = nullptr;
    QWidget* treeSlot_ = nullptr;
    QSplitter* right_ = nullptr;  // the log (first) above the input
    ChatView* view_ = nullptr;
    FaceTextEdit* input_ = nullptr;
    QPointer<FacePicker> picker_;  // the emoticon picker while it is open
    QComboBox* addressee_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* fontButton_ = nullptr;
    QToolButton* faceButton_ = nullptr;
    QToolButton* transferButton_ = nullptr;
    QAction* transferFile_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    Util::EventBinding sessionEvents_;
};

}  // namespace Kestrum::Velquin
