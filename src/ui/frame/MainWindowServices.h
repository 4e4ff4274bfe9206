#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace Kestrum::Velquin {

class Visitor;
struct TWaitForEvalue;

// What a pane may ask of the main window and, through it, of the other panes. The window
// owns the one object and hands it to each pane it builds, so a pane never holds another
// pane nor the window itself (the chat workspace and the visitor list reach each other
// only through here). Every call has a default that does nothing (answers: false, -1,
// null, nothing chosen), so a pane can be built and tested on its own over this base,
// and a call whose pane is not built yet is harmless. GUI thread only.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // --- notices and balloons ---
    // Raises notice event `index` (pop-up and sound as the alert settings say).
    virtual void NotifyEvent(int /*index*/, const std::string& /*headline*/,
                             const std::string& /*detail*/, const std::string& /*id*/) {}
    // Drops pending balloon notices of an ID and kind ("delAllOpearMsg" with kind 16: every
    // operator message).
    virtual void DelBalloonMsg(const std::string& /*id*/, int /*kind*/) {}
    // Closes the request balloon unless it holds a refused entry.
    virtual void CloseRequestBalloon() {}
    // Shows a text in the system balloon.
    virtual void ShowSystemBalloon(const std::string& /*text*/) {}
    // Flashes the window's taskbar entry (when it is not in front).
    virtual void FlashWindow() {}

    // --- the window and its pages ---
    // The main window is the foreground window.
    virtual bool IsForegroundWindow() const { return false; }
    // The visitor-chat page is the front page.
    virtual bool IsChatPageInFront() const { return false; }
    // The operator-chat page is the front page.
    virtual bool IsOperatorChatPageActive() const { return false; }
    // The visitor-chat or the operator-chat page is the front page.
    virtual bool IsChatPageActive() const { return false; }
    // Brings the visitor-chat page to the front.
    virtual void SelectChatPage() {}
    virtual void SetNavigationBarShown(bool /*shown*/) {}
    // Navigation item "客服对话": its caption and picture (14, 15, 16 are the flash frames,
    // 15 also the normal picture).
    virtual void SetOperatorChatNavCaption(const std::string& /*caption*/) {}
    virtual void SetOperatorChatNavPicture(int /*picture*/) {}
    // The online-operator count of the status bar ("在线客服数：" and the number).
    virtual void ShowOnlineOperatorCount(const std::string& /*text*/) {}
    // The status bar's general text (its first panel), which a screen reader reads as the
    // panel's value ("正在获取历史对话详细信息...", "就绪").
    virtual void ShowStatusText(const std::string& /*text*/) {}
    // The page-load progress bar over status panel 0: placed hidden at 0, or shown at
    // `percent` (hidden at 0 when `visible` is false).
    virtual void PlaceWebProgress() {}
    virtual void SetWebProgress(int /*percent*/, bool /*visible*/) {}
    // The window's open-file dialog (no filter); nullopt when cancelled.
    virtual std::optional<std::string> ChooseFileToSend() { return std::nullopt; }

    // --- the SMS page ---
    // The SMS page is the front page.
    virtual bool IsSmsPageInFront() const { return false; }
    // Navigation item "短信对话": its caption and the number of phone visitors with unseen
    // SMS kept with it; its picture (18, 19, 20 are the flash frames, 19 also the resting one).
    virtual void SetSmsNavigation(const std::string& /*caption*/, int /*unread*/) {}
    virtual void SetSmsNavPicture(int /*picture*/) {}

    // --- the FAQ lookup while typing ---
    // The lookup the knowledge pane's switches choose (0 off, 1 the FAQ tree's search box,
    // 2 the input's suggestions) and its number N of double-width characters.
    virtual int FaqLookupMode() const { return 0; }
    virtual int FaqLookupCount() const { return 0; }
    // Puts a text into the FAQ tree's search box (which searches when its text changed).
    virtual void SetFaqSearchText(const std::string& /*text*/) {}

    // --- the chat inputs' focus ---
    // The visitor-chat input may take the focus (it can and does not have it, the window
    // is in front, no other edit box has it, no navigation list is dropped down).
    virtual bool CanFocusMsgInput() const { return false; }
    virtual void FocusMsgInput() {}
    // The operator-chat input may take the focus and the window is in front.
    virtual bool CanFocusOperatorChatInput() const { return false; }
    virtual void FocusOperatorChatInput() {}
    // The custom font of both chat inputs ("字体"): the font dialog, then the font stored.
    virtual void ChooseInputFont() {}

    // --- the visitor list ---
    // The operator answered the visitor: its attention flags go, the row shows plainly.
    virtual void ResetVisitorNewMsgState(Visitor* /*visitor*/) {}
    // The grid row of a visitor; -1 when it has none.
    virtual int SelectQueueGridRowByVisitorID(const std::string& /*visitorId*/) const { return -1; }
    virtual void SetQueueGridCell(int /*row*/, const std::string& /*header*/,
                                  const std::string& /*value*/) {}
    // Re-renders the current visitor in the list of visitors chatting with me.
    virtual void UpdateChatWithMeNavigation() {}
    // Takes (and clears) the grid's mark of a picked visitor whose row shows a last line.
    virtual bool TakePickFlag() { return false; }

    // --- customer records and visitor details ---
    virtual void RefreshCrmPane() {}
    // The visitor-details grid of a visitor, or emptied (null).
    virtual void ShowVisitorDetails(Visitor* /*visitor*/) {}
    // One order of a visitor (null: the visitor by `visitorId`) at `index` (from 0);
    // `lookUp` browses the orders of the shown visitor.
    virtual void ShowVisitorOrder(Visitor* /*visitor*/, int /*index*/, bool /*lookUp*/,
                                  const std::string& /*visitorId*/) {}

    // --- chat subjects and evaluation ---
    // Shows a live chat's subjects and comment in the chat pane's subject panel (null:
    // nothing).
    virtual void LoadChatSubject(Visitor* /*visitor*/) {}
    // The subject panel's caption for the current visitor.
    virtual void UpdateEvaluationCaption() {}
    // One of the subject panel's boxes is in use, so the chat input leaves the focus where
    // it is.
    virtual bool IsEvaluationInputInUse() const { return false; }
    // Asks the server for the subject list again and loads the cached one.
    virtual void RushSubjectFromFile() {}
    // Opens the evaluation of a chat (as when its evaluation request comes in).
    virtual void OpenEvaluation(TWaitForEvalue& /*entry*/) {}
    // The subject panel may be used for the current visitor's chat, or says it cannot.
    virtual void SetSubjectPanelUsable(Visitor* /*visitor*/, bool /*usable*/) {}
    // The business hint of a trusted visitor: shown with the text, or hidden.
    virtual void ShowBusinessHint(bool /*shown*/, const std::string& /*text*/) {}

    // --- canned knowledge ---
    // Pushes a link to the current visitor as the chat pane's push button does (its
    // checks, then the push).
    virtual void PushLink(const std::string& /*url*/) {}
    // The next reply of the chat input came from the knowledge base.
    virtual void MarkKnowledgeAnswer() {}

    // --- co-browsing ---
    // The co-browse browser of a visitor, or null; sizes the browsers to their tab.
    virtual QWidget* FindHelpBrowser(const std::string& /*visitorId*/) { return nullptr; }
    // The co-browse tab for the current visitor: `mayShow` shows it when the visitor has a
    // co-browse browser; false hides it (and its address strip).
    virtual void ShowCoBrowseTab(const std::string& /*visitorId*/, bool /*mayShow*/) {}

    // --- leaving ---
    // While set, the one-second clock does nothing.
    virtual void SetQuitting(bool /*quitting*/) {}
    // The exit dialog (0 cancel, 1 quit now, 2 evaluate now).
    virtual int AskToQuit(const QString& /*text*/, const QString& /*caption*/, int /*mode*/) {
        return 0;
    }
    virtual void HideMainWindow() {}
    // Shows the main window again (after a screen capture hid it).
    virtual void ShowMainWindow() {}
    // Minimises the chat evaluation window when it is shown (a screen capture clears the
    // screen).
    virtual void MinimizeEvaluationDialog() {}
    // Hides or shows the tray icon again (it leaves the screen while a capture runs).
    virtual void SetTrayIconShown(bool /*shown*/) {}
    // Closes the window for good after stopping the channels.
    virtual void ForceClose(int /*reason*/, const std::string& /*text*/) {}
};

}  // namespace Kestrum::Velquin
