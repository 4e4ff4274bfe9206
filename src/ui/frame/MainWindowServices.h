#pragma once
#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace Kestrum::Velquin {

class ChatPictureSources;
class Visitor;
struct TWaitForEvalue;

// What a pane may ask of the main window and, through it, of the other panes, in five
// roles. The window owns the one object that answers them all and hands it to each pane
// it builds, so a pane never holds another pane nor the window itself (the chat workspace,
// the visitor list and the record pane reach each other only through here). Every role is
// a pure interface: the window's services answer each call, so a call nobody answers does
// not compile (the tests keep a do-nothing base of their own). A call whose pane is not
// built yet does nothing (answers: false, -1, null, nothing chosen). GUI thread only.

// The window and its pages: which page is in front, the navigation bar, the status bar.
class PageServices {
public:
    virtual ~PageServices() = default;
    // The main window is the foreground window.
    virtual bool IsForegroundWindow() const = 0;
    // The visitor-chat page is the front page.
    virtual bool IsChatPageInFront() const = 0;
    // The operator-chat page is the front page.
    virtual bool IsOperatorChatPageActive() const = 0;
    // The visitor-chat or the operator-chat page is the front page.
    virtual bool IsChatPageActive() const = 0;
    // The SMS page is the front page.
    virtual bool IsSmsPageInFront() const = 0;
    // Brings the visitor-chat page to the front.
    virtual void SelectChatPage() = 0;
    // The navigation bar marks its first item, the visitor chat.
    virtual void SelectVisitorChatNavItem() = 0;
    virtual void SetNavigationBarShown(bool shown) = 0;
    // Navigation item "客服对话": its caption and picture (14, 15, 16 are the flash frames,
    // 15 also the normal picture).
    virtual void SetOperatorChatNavCaption(const std::string& caption) = 0;
    virtual void SetOperatorChatNavPicture(int picture) = 0;
    // Navigation item "短信对话": its caption and the number of phone visitors with unseen
    // SMS kept with it; its picture (18, 19, 20 are the flash frames, 19 also the resting one).
    virtual void SetSmsNavigation(const std::string& caption, int unread) = 0;
    virtual void SetSmsNavPicture(int picture) = 0;
    // The online-operator count of the status bar ("在线客服数：" and the number).
    virtual void ShowOnlineOperatorCount(const std::string& text) = 0;
    // The status bar's general text (its first panel), which a screen reader reads as the
    // panel's value ("正在获取历史对话详细信息...", "就绪").
    virtual void ShowStatusText(const std::string& text) = 0;
    // The page-load progress bar over status panel 0: placed hidden at 0, or shown at
    // `percent` (hidden at 0 when `visible` is false).
    virtual void PlaceWebProgress() = 0;
    virtual void SetWebProgress(int percent, bool visible) = 0;
    // The window's open-file dialog (no filter); nullopt when cancelled.
    virtual std::optional<std::string> ChooseFileToSend() = 0;
    // Where the session's chat pages may show pictures from the web (handed to each chat
    // view); null: nowhere.
    virtual ChatPictureSources* ChatPictures() const = 0;
};

// Notices, balloons and the taskbar.
class NoticeServices {
public:
    virtual ~NoticeServices() = default;
    // Raises notice event `index` (pop-up and sound as the alert settings say).
    virtual void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                             const std::string& id) = 0;
    // Drops pending balloon notices of an ID and kind ("delAllOpearMsg" with kind 16: every
    // operator message).
    virtual void DelBalloonMsg(const std::string& id, int kind) = 0;
    // Closes the request balloon unless it holds a refused entry.
    virtual void CloseRequestBalloon() = 0;
    // Shows a text in the system balloon.
    virtual void ShowSystemBalloon(const std::string& text) = 0;
    // Flashes the window's taskbar entry (when it is not in front).
    virtual void FlashWindow() = 0;
};

// The inputs: the visitor-chat reply input, the SMS input and the operator-chat input, as
// other panes fill, read and focus them, and the FAQ lookup that follows typing.
class InputServices {
public:
    virtual ~InputServices() = default;
    // The visitor-chat input may take the focus (it can and does not have it, the window
    // is in front, no other edit box has it, no navigation list is dropped down).
    virtual bool CanFocusMsgInput() const = 0;
    virtual void FocusMsgInput() = 0;
    // The operator-chat input may take the focus and the window is in front.
    virtual bool CanFocusOperatorChatInput() const = 0;
    virtual void FocusOperatorChatInput() = 0;
    // The custom font of both chat inputs ("字体"): the font dialog, then the font stored.
    virtual void ChooseInputFont() = 0;

    // The two inputs a canned answer goes into: the visitor chat's reply input on the chat
    // page, the SMS input on the others.
    enum class Reply { Chat, Sms };
    // The input exists and is enabled.
    virtual bool IsReplyInputEnabled(Reply input) const = 0;
    // Its plain text ("" without the input).
    virtual std::string ReplyInputText(Reply input) const = 0;
    virtual void ClearReplyInput(Reply input) = 0;
    // Appends `text` as a new line (the first line of an empty input) and puts the cursor
    // after it.
    virtual void AppendReplyLine(Reply input, const std::string& text) = 0;
    // Gives it the focus when it is enabled and shown.
    virtual void FocusReplyInput(Reply input) = 0;
    // Its font (the characters an answer sent for it takes); nullopt without the input.
    virtual std::optional<QFont> ReplyInputFont(Reply input) const = 0;

    // The lookup the knowledge pane's switches choose (0 off, 1 the FAQ tree's search box,
    // 2 the input's suggestions) and its number N of double-width characters.
    virtual int FaqLookupMode() const = 0;
    virtual int FaqLookupCount() const = 0;
    // Puts a text into the FAQ tree's search box (which searches when its text changed).
    virtual void SetFaqSearchText(const std::string& text) = 0;
    // Pushes a link to the current visitor as the chat pane's push button does (its
    // checks, then the push).
    virtual void PushLink(const std::string& url) = 0;
    // The next reply of the chat input came from the knowledge base.
    virtual void MarkKnowledgeAnswer() = 0;
};

// The panes that show a visitor: the visitor list, the chat tabs, the customer records and
// visitor details, the chat subjects and the evaluation.
class VisitorServices {
public:
    virtual ~VisitorServices() = default;
    // --- the visitor list ---
    // The operator answered the visitor: its attention flags go, the row shows plainly.
    virtual void ResetVisitorNewMsgState(Visitor* visitor) = 0;
    // Builds the visitor's line of the list of visitors chatting with me again (when it has
    // one), refills that list's combo and selects the visitor's line in it (the heading when
    // it has none). Nothing for null.
    virtual void UpdateChatWithMeNavigation(Visitor* visitor) = 0;
    // Takes (and clears) the grid's mark of a picked visitor whose row shows a last line.
    virtual bool TakePickFlag() = 0;
    // The visitor's "最后消息" cell shows the time of day of its last received line; a
    // visitor without a row changes nothing.
    virtual void ShowLastMessageTime(const Visitor& visitor) = 0;
    // The number of visitor rows the visitor grid shows (after its filter).
    virtual int VisitorGridRowCount() const = 0;

    // --- the chat tabs and the chat operations on the current visitor ---
    // Brings up the visitor's chat tab.
    virtual void ActivateVisitorChatTab(Visitor& visitor) = 0;
    // A chatting visitor found by the redraw pass: makes sure it has a chat tab, creating
    // one (and, for the first tab, making it current) when it has none.
    virtual void EnsureVisitorChatTab(Visitor& visitor) = 0;
    // Opens the answer to the transfer offered to me, for `visitor` (null: the visitor
    // remembered from the last offer).
    virtual void ResponseTransferChating(Visitor* visitor) = 0;
    // The invitation and accept actions on the current visitor.
    virtual void InviteCurrentVisitor() = 0;
    virtual void AcceptCurrentVisitor() = 0;
    // Ends the co-browse display of a visitor that left.
    virtual void EndCoBrowse(const std::string& visitorId) = 0;
    // A visitor's properties changed: every place of the chat pane that shows its name
    // follows.
    virtual void ShowVisitorName(Visitor& visitor) = 0;

    // --- customer records and visitor details ---
    // The record pane shows the current visitor's record again.
    virtual void RefreshCrmPane() = 0;
    // The details' first page; the visitor-details grid of a visitor, or emptied (null); its
    // orders, or none (null).
    virtual void ShowFirstDetailsPage() = 0;
    virtual void ShowVisitorDetails(Visitor* visitor) = 0;
    virtual void ShowOrders(Visitor* visitor) = 0;
    // Referrer, search engine and keyword labels.
    virtual void SetVisitorInfo(const std::string& ref, const std::string& engine,
                                const std::string& keyword) = 0;
    // The business hint of a trusted visitor chatting with me; empty: hidden.
    virtual void ShowBusinessHint(const std::string& text) = 0;

    // --- chat subjects and evaluation ---
    // Shows a live chat's subjects and comment in the chat pane's subject panel (null:
    // nothing).
    virtual void LoadChatSubject(Visitor* visitor) = 0;
    // One of the subject panel's boxes is in use, so the chat input leaves the focus where
    // it is.
    virtual bool IsEvaluationInputInUse() const = 0;
    // Asks the server for the subject list again and loads the cached one.
    virtual void RushSubjectFromFile() = 0;
    // The chat pane's subject panel is open.
    virtual bool IsSubjectPanelOpen() const = 0;
    // The subject panel's tree shows its top level open and the levels below closed.
    virtual void ShowChatSubjectsTwoLevel() = 0;
    // The evaluation window rebuilds its subject tree and shows its record's subjects in
    // it again (after a new subject list).
    virtual void InitEvaluationSubjectTree() = 0;
    // Opens the evaluation of a chat (as when its evaluation request comes in).
    virtual void OpenEvaluation(TWaitForEvalue& entry) = 0;
    // The subject panel may be used for the current visitor's chat, or says it cannot.
    virtual void SetSubjectPanelUsable(Visitor* visitor, bool usable) = 0;
};

// Leaving, and the window leaving the screen for a while (a screen capture).
class LeavingServices {
public:
    virtual ~LeavingServices() = default;
    // While set, the one-second clock does nothing.
    virtual void SetQuitting(bool quitting) = 0;
    // The exit dialog (0 cancel, 1 quit now, 2 evaluate now).
    virtual int AskToQuit(const QString& text, const QString& caption, int mode) = 0;
    virtual void HideMainWindow() = 0;
    // Shows the main window again (after a screen capture hid it).
    virtual void ShowMainWindow() = 0;
    // Minimises the chat evaluation window when it is shown (a screen capture clears the
    // screen).
    virtual void MinimizeEvaluationDialog() = 0;
    // Hides or shows the tray icon again (it leaves the screen while a capture runs).
    virtual void SetTrayIconShown(bool shown) = 0;
    // Closes the window for good after stopping the channels.
    virtual void ForceClose(int reason, const std::string& text) = 0;
};

// All five roles, as the window answers them.
class MainWindowServices : public PageServices,
                           public NoticeServices,
                           public InputServices,
                           public VisitorServices,
                           public LeavingServices {};

}  // namespace Kestrum::Velquin
