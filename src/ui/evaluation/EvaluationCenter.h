#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "util/Event.h"

class QAction;
class QComboBox;
class QWidget;

namespace Kestrum::Velquin {

class ChatPictureSources;

class BusinessAgent;
class EvaluationWindow;
class Subject;
class SubjectPanel;
class TCRMManager;
class Visitor;
struct SessionEvents;
struct TWaitForEvalue;

// The main window's side of chat evaluation: it owns the evaluation window and the subject
// panel of the chat pane, whose trees show the session's subject model; keeps
// the queue combo of chats waiting for evaluation; settles the record manager's answers
// to submissions; and opens the subject manager. The window's services delegate to it.
// GUI thread only.
class EvaluationCenter : public QObject {
    Q_OBJECT
public:
    // `chatPane` hosts the floating subject panel; `window` owns the evaluation window;
    // `pictures` are the session's chat pictures its chat display shows.
    EvaluationCenter(BusinessAgent& agent, TCRMManager& manager, QWidget* chatPane,
                     QWidget* window, ChatPictureSources* pictures = nullptr);
    ~EvaluationCenter() override;

    // Binds the session's waiting-for-evaluation event and the record manager's
    // evaluation result, for as long as the center lives.
    void Bind(SessionEvents& events);

    // The queue combo of the navigation bar (its first line is the count).
    void SetQueueCombo(QComboBox* combo);
    // Whether one of the window's navigation lists is dropped down.
    void SetListDroppedQuery(std::function<bool()> query) { listDropped_ = std::move(query); }
    // Shows a visitor's card again in the record pane (after its card was saved).
    void SetCardShower(std::function<void(Visitor*)> shower) { showCard_ = std::move(shower); }

    // A chat waits for evaluation: with `popUp` (and the evaluation window not in front)
    // the window shows it; the queue combo is refilled in every case.
    void OnWaitForEvalueComingImpl(TWaitForEvalue* record, int flag, bool popUp);
    // Refills the queue combo; a visitor given that is current gets its card shown again.
    void UpdateWaitForEvalueCombo(Visitor* visitor);
    // The record manager's answer to an evaluation (chat record ID or SMS ID).
    void OnEvaluateChatDone(const std::string& key, bool ok);
    // The evaluation inputs, a knowledge search box or a navigation list are in use, so
    // the chat input leaves the focus where it is.
    bool IsInputInUse() const;
    // "对话主题管理": opens the subject manager for those with the right to edit subjects.
    void OpenSubjectManager();

    // "对话评估" (opens the subject panel for the current visitor; its tool button reads
    // "点评这个访客").
    QAction* EvaluateAction() const { return evaluate_; }
    // The chat pane says whether the current visitor's chat may be evaluated (after the
    // current visitor or its state changed; no visitor: not usable): the open panel
    // follows, and so does the action.
    void SetSubjectPanelUsable(Visitor* visitor, bool usable);
    // The chat pane's tool bar, which the panel leaves clear.
    void SetChatToolBar(QWidget* toolBar);
    EvaluationWindow* Window() const;
    SubjectPanel* Panel() const { return panel_; }
    // The session's subject model.
    const Subject* Model() const;
    // Enables "对话评估" when the panel may open for the current visitor. It runs whenever
    // one of its inputs changes: the current visitor, its state, its chat's operator (all
    // reported by the chat pane through SetSubjectPanelUsable) and the panel's opening
    // and closing; nothing polls it.
    void ActionEvaluateChatUpdate();
    // Replaces how the subject manager is run (tests); the default runs it modally.
    std::function<void(QWidget* dialog)> runDialog;

private:
    BusinessAgent& agent_;
    TCRMManager& manager_;
    QWidget* owner_;
    // A child window of the main window, freed with the center (or with the main window).
    QPointer<EvaluationWindow> window_;
    SubjectPanel* panel_ = nullptr;
    QComboBox* combo_ = nullptr;
    QAction* evaluate_ = nullptr;
    std::function<bool()> listDropped_;
    std::function<void(Visitor*)> showCard_;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
