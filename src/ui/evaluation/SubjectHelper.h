#pragma once
#include <QObject>
#include <string>

class QPlainTextEdit;
class QTableWidget;

namespace Kestrum::Velquin {

class SubjectTreeView;
class Visitor;

// Binds a subject grid, a subject check-box tree and a comment box: the grid lists the
// ticked subjects' paths, one per row, each with a delete button that unticks it; a click
// on a row selects its subject in the tree. The chat pane's subject panel has one, the
// record pane's history tab can have another. GUI thread only.
class SubjectHelper : public QObject {
    Q_OBJECT
public:
    SubjectHelper(QTableWidget* grid, SubjectTreeView* tree, QPlainTextEdit* memo,
                  QObject* parent = nullptr);

    // Removes every row.
    void Clear();
    // Shows a live chat's subjects and comment: ticks its chosen subjects, else the
    // visitor's question type, else (outside the strict edition) the default subject.
    // Nothing for no visitor.
    void LoadChatSubject(const Visitor* visitor, int edition, const std::string& defaultTopic);
    // Shows a stored chat's subjects and comment; with none, unticks all and empties the
    // comment.
    void LoadHistorySubject(const std::string* subject, const std::string* comment);
    // Recomputes the subject text and path list from the tree and refills the grid.
    void RefreshSubjectGrid();
    // Selects in the tree the subject of the grid's current row.
    void SelectGridSubject();
    // A click on the delete button of a row: unticks that subject and refills the grid.
    void GridButtonClick(int row);

    const std::string& SubjectText() const { return subjectText_; }
    const std::string& PathList() const { return pathList_; }
    QTableWidget* Grid() const { return grid_; }
    SubjectTreeView* Tree() const { return tree_; }
    QPlainTextEdit* Memo() const { return memo_; }

signals:
    // A delete button changed the ticks (after the grid was refilled).
    void GridButtonClicked(int row);

private:
    QTableWidget* grid_;
    SubjectTreeView* tree_;
    QPlainTextEdit* memo_;
    std::string subjectText_;
    std::string pathList_;
};

}  // namespace Kestrum::Velquin
