#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "util/Event.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace Kestrum::Velquin {

class ChatPictureSources;

class BusinessAgent;
class ChatView;
class PhoneVisitor;
class Subject;
class SubjectHelper;
class SubjectTreeView;
class TAddVisitorCard;
class TCRMManager;
class Visitor;
struct TWaitForEvalue;

// "对话评估": the one evaluation window of the main window. It shows one record of the
// session's waiting list at a time (the chat's text, the subject tree, a grade and a
// comment), steps through the list, submits a record (web chats as an evaluation of the
// chat record, SMS conversations as an SMS evaluation) and opens the visitor's card. A
// submitted record goes to the submitted list; the record manager's answer takes it from
// there. A record whose visitor has left is still shown and submitted from what it holds.
// Closing only hides the window; the waiting list keeps every record. The main window
// owns it: it stays above the main window and opens centred over it, filled before it
// shows. GUI thread only.
class EvaluationWindow : public QDialog {
    Q_OBJECT
public:
    // Its chat display shows pictures from the web by `pictures` (the session's, or none).
    EvaluationWindow(BusinessAgent& agent, TCRMManager& manager, QWidget* parent = nullptr,
                     ChatPictureSources* pictures = nullptr);
    ~EvaluationWindow() override;

    // Where the window's subject tree is built from (the main window's subject model).
    void SetModelSource(std::function<const Subject*()> source) { model_ = std::move(source); }
    // Raised with null after the waiting list changed, and with a visitor after its card
    // was saved.
    std::function<void(Visitor*)> onChanged;

    // Shows the window for a waiting record (nothing for null).
    void ShowEvaluation(TWaitForEvalue* record);
    // Makes the record current and fills every control from it.
    void OnUpdateInterface(TWaitForEvalue* record);
    // Copies the controls back into the current record while it waits.
    void SaveCurrentRecord();
    // Shows the waiting record at `index` (the last one past the end), or closes the
    // window when the list is empty.
    void ShowRecordAt(int index);
    // Rebuilds the subject tree and ticks the current record's subjects.
    void InitSubjectTree();
    // Asks the server for the subject list again and loads the cached one now.
    void RushSubjectFromFile();
    // Ticks the current record's subjects (its own, else its question type, else, outside
    // the strict edition, the default subject).
    void LoadSubjectByCurEvalua();

    // "提   交", "下一条", "上一条", "客户信息".
    void Submit();
    void Next();
    void Previous();
    void OpenContactCard();

    const std::string& CurrentKey() const { return currentKey_; }

    // --- parts, for tests ---
    SubjectTreeView* Tree() const { return tree_; }
    QTableWidget* Grid() const { return grid_; }
    QComboBox* Grade() const { return grade_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* SubmitButton() const { return submit_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* PreviousButton() const { return previous_; }
    QCheckBox* ShowAllChats() const { return showAll_; }
    QLabel* FailureHint() const { return failedHint_; }
    QLabel* StrictHint() const { return strictHint_; }
    ChatView* Transcript() const { return view_; }

    // Esc: the same way out as "关   闭", through closeEvent, so the record's edits are kept.
    void reject() override;

protected:
    // Keeps the controls in the current record and empties the current key.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls(ChatPictureSources* pictures);
    // Centres the window over its owner (the screen when it has none), inside the screen.
    void PlaceOverOwner();
    TWaitForEvalue* Current() const;
    int CurrentIndex() const;
    void ShowChatContent(Visitor* visitor, const std::string& recordId);
    void ShowSmsContent(PhoneVisitor* phone, const std::string& recordId);
    void ShowContent();
    void TreeClicked();
    void UpdateSubmitState();
    void SetNavigation();
    void SetFailureHint(int count);
    void OnCardSaved(const std::string& visitorId, bool ok, bool newCard);
    int Edition() const;

    BusinessAgent& agent_;
    TCRMManager& manager_;
    std::function<const Subject*()> model_;
    std::string currentKey_;
    std::string pendingSubjects_;
    bool loading_ = false;
    bool closing_ = false;  // inside closeEvent: reject() only hides
    std::unique_ptr<TAddVisitorCard> card_;

    SubjectTreeView* tree_ = nullptr;
    SubjectHelper* helper_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QComboBox* grade_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    ChatView* view_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QCheckBox* popUp_ = nullptr;
    QLabel* failedHint_ = nullptr;
    QLabel* strictHint_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* addCard_ = nullptr;
    QToolButton* rush_ = nullptr;
    QToolButton* fullExpand_ = nullptr;
};

}  // namespace Kestrum::Velquin
