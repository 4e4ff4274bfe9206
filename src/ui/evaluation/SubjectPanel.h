#pragma once
#include <QFrame>
#include <QPointer>
#include <functional>
#include <string>

#include "session/EvaluationRules.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class SubjectHelper;
class SubjectTreeView;
class TCRMManager;
class Visitor;

// The floating subject and evaluation panel of the chat tab: the subject tree with check
// boxes, the ticked subjects, a comment, a grade and submit, invalid and reset. It floats
// at the bottom right of the widget it is made on (the chat pane) and keeps the current
// visitor's choice on the visitor as the operator makes it. GUI thread only.
class SubjectPanel : public QFrame {
    Q_OBJECT
public:
    SubjectPanel(BusinessAgent& agent, TCRMManager& manager, QWidget* host);
    ~SubjectPanel() override;

    // Whether the evaluation action may open the panel: a current visitor whose current
    // chat is the logged-in operator's, in state 2, 4, 18 or 19, while the panel is hidden.
    bool CanOpen() const;
    // The panel is open (whether or not the chat page is in front).
    bool IsOpen() const { return !isHidden(); }
    // Opens the panel for the current visitor (the evaluation action): loaded, captioned,
    // 390 x 280 at the bottom right of the chat pane above its tool bar, and editable.
    void OpenForCurrentVisitor();
    // The current visitor changed or its state did, and the chat pane says whether its
    // chat may be evaluated: while the panel is open it is loaded again and its subject
    // choice stored, or greyed and emptied with "不能进行对话评估".
    void FollowCurrentVisitor(bool usable);
    // The chat pane's tool bar, whose height the panel keeps clear when it opens.
    void SetToolBar(QWidget* toolBar) { toolBar_ = toolBar; }
    // Shows the current visitor's chat subjects and comment.
    void LoadChatSubject(Visitor* visitor);
    // Sets the caption for the current visitor.
    void UpdateEvaluationCaption();
    // The tree shows its top level open and the levels below closed, as its button says.
    void ShowSubjectsTwoLevel();
    // The record manager's answer to a panel submission.
    void OnEvaluateChatDone(const std::string& key, EvaluationRules::Settlement settlement);

    // "提交" / "无效": sends the current visitor's evaluation (invalid: grade 4).
    void Submit(bool invalid);
    // "重置": clears the chat's evaluation and ticks the question type or default again.
    void Reset();
    // The comment box has the keyboard focus.
    bool IsMemoInUse() const;

    // The refresh button's request (asks, then reloads the subject list).
    std::function<void()> onRefresh;

    // --- parts, for tests ---
    SubjectHelper* Helper() const { return helper_; }
    SubjectTreeView* Tree() const { return tree_; }
    QTableWidget* Grid() const { return grid_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QComboBox* Grade() const { return grade_; }
    QLabel* Caption() const { return caption_; }
    QLabel* Hint() const { return hint_; }
    QToolButton* SubmitButton() const { return submit_; }
    QToolButton* InvalidButton() const { return invalid_; }
    QToolButton* ResetButton() const { return reset_; }

    // Opening and closing (show, hide, the close button) tell openChanged.
    void setVisible(bool visible) override;

signals:
    // The panel was opened or closed.
    void openChanged();

private:
    void StoreChoice();
    void UpdateSubmitState();
    void SetEditable(bool on);
    int Edition() const;

    BusinessAgent& agent_;
    TCRMManager& manager_;
    QWidget* host_;
    QPointer<QWidget> toolBar_;
    SubjectHelper* helper_ = nullptr;
    QLabel* caption_ = nullptr;
    QWidget* body_ = nullptr;
    SubjectTreeView* tree_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QComboBox* grade_ = nullptr;
    QLabel* hint_ = nullptr;
    QToolButton* submit_ = nullptr;
    QToolButton* invalid_ = nullptr;
    QToolButton* reset_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* fullExpand_ = nullptr;
    QToolButton* close_ = nullptr;
    bool loading_ = false;
};

}  // namespace Kestrum::Velquin
