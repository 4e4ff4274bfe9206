#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "session/TransferTargets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;

// The transfer dialog ("传送对话"): one colleague or one skill group as the target of the
// current chat, and a reason; in co-operation mode ("协同对话") several colleagues asked to
// join the chat. The tree is read again from the session's live lists on every change of
// the target kind, the filters or the keyword. Names are shown as plain text, one line,
// elided; the whole name is the entry's tooltip. The dialog sends nothing itself: after OK
// the caller reads TargetID / ChosenOperators and Reason. GUI thread only.
class TTransferChatForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { kTransfer = 0, kCooperate = 1 };

    // `participants`: the operators already taking part in the chat (left out in
    // co-operation mode).
    TTransferChatForm(BusinessAgent& agent, Mode mode, std::vector<std::string> participants,
                      QWidget* parent = nullptr);

    Mode GetMode() const { return mode_; }
    // After OK in transfer mode: the chosen operator ID (person target) or group ID (group
    // target); "" when nothing was chosen.
    const std::string& TargetID() const { return targetId_; }
    bool ToPerson() const;
    // After OK in co-operation mode: the chosen operator IDs, each once, in selection order.
    const std::vector<std::string>& ChosenOperators() const { return chosen_; }
    // The reason without leading and trailing blanks.
    std::string Reason() const;

    // Rebuilds the tree from the session's lists.
    void FillTree();

    QRadioButton* ToPersonalButton() const { return toPerson_; }
    QRadioButton* ToGroupButton() const { return toGroup_; }
    QCheckBox* OnlyOnlineBox() const { return onlyOnline_; }
    QCheckBox* OnlyOwnGroupBox() const { return onlyOwnGroup_; }
    QLineEdit* KeywordEdit() const { return keyword_; }
    QTreeWidget* Tree() const { return tree_; }
    QPlainTextEdit* ReasonEdit() const { return reason_; }
    QLabel* Hint() const { return hint_; }
    QPushButton* EnterButton() const { return enter_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The data roles of a tree entry: its ID and its kind ("skillID" or "OperatorID").
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kKindRole = Qt::UserRole + 1;

private:
    void OnTargetKindChanged();
    void OnSelectionChanged();
    void OnEnter();
    static bool IsGroupItem(const QTreeWidgetItem* item);
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const TransferNode& node);

    BusinessAgent& agent_;
    Mode mode_;
    std::vector<std::string> participants_;
    std::string targetId_;
    std::vector<std::string> chosen_;

    QWidget* targetPanel_;
    QRadioButton* toPerson_;
    QRadioButton* toGroup_;
    QCheckBox* onlyOnline_;
    QCheckBox* onlyOwnGroup_;
    QLineEdit* keyword_;
    QLabel* treeLabel_;
    QTreeWidget* tree_;
    QLabel* hint_;
    QWidget* reasonPanel_;
    QLabel* reasonLabel_;
    QPlainTextEdit* reason_;
    QPushButton* enter_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
