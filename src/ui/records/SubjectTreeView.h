#pragma once
#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "crm/SubjectCheckTree.h"

class QToolButton;

namespace Kestrum::Velquin {

class Subject;

// A tree of chat subjects with a check box on every subject that has no children, and
// none on folders. It keeps the Qt-free SubjectCheckTree beside its items: the subject
// text and the path list are the codec's, made from the ticks of the items, and a subject
// is ticked again by its path (an ID before "#####" plays no part).
class SubjectTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SubjectTreeView(QWidget* parent = nullptr);
    ~SubjectTreeView() override;

    // Rebuilds the tree from the session's subject model when the record manager holds a
    // subject XML (`subjectXml` not empty); otherwise asks for the visitor-information
    // address (`askForAddress`), at most three times in the process over all trees, and
    // changes nothing. Either way the first node ends up selected.
    void LoadSubjectTree(const std::string& subjectXml, const Subject* model,
                         const std::function<void()>& askForAddress);

    // Rebuilds every subject tree of the process from a new subject list (as
    // LoadSubjectTree does); each tree ticks again, by path, the subjects it had ticked, so
    // a choice in progress survives the new list.
    static void ReloadAll(const std::string& subjectXml, const Subject* model,
                          const std::function<void()>& askForAddress);

    // The subject text of the ticked subjects without children.
    std::string CheckedText() const;
    // Their paths, each followed by the separator.
    std::string CheckedPaths() const;
    // Ticks exactly the subjects named in `text` by path; unticks the others.
    void CheckByText(std::string_view text);
    // The first node whose path is `path`; null when none.
    QTreeWidgetItem* FindNodeByPath(std::string_view path) const;
    // Collapses the tree, then selects the node of that path and expands it and its
    // ancestors; nothing more when no node has it.
    void SelectNodeByPath(std::string_view path);
    // The subject nodes and folders, as the codec sees them.
    const SubjectCheckTree& Codec() const;
    // Forgets the address requests made so far (tests).
    static void ResetAddressRequests();
    // The picture of a node by its number: 2 a subject, 0 a folder, 3 a folder that was
    // closed. The number is kept in the item's data under kImageRole.
    void SetNodeImage(QTreeWidgetItem* item, int image);
    static constexpr int kImageRole = Qt::UserRole + 2;
    // The node stands for a folder (not a subject).
    bool IsFolder(const QTreeWidgetItem* item) const;

signals:
    // The operator ticked or unticked a subject.
    void CheckedChanged();

private:
    void Build(const Subject& model);
    void SyncCodec() const;
    void ApplyCodec();

    QIcon folderIcon_, subjectIcon_, closedIcon_;
    mutable SubjectCheckTree codec_;
    std::vector<QTreeWidgetItem*> items_;  // by codec node index
    bool filling_ = false;
};

// The "+"/"-" toggle of a two-level tree, its state read from and kept in the button's
// caption. With "+" (or without a button) every open node of the second level closes with
// its subtree and every closed top-level node opens with its subtree: the top level ends
// open, the levels below closed, and the button reads "-" (image 5). With any other caption
// every closed node of the first two levels opens with its subtree, the first node
// excepted, and the button reads "+" (image 4). Either way the first node is then selected
// and scrolled into view.
void ToggleTreeExpand(QTreeWidget* tree, QToolButton* button);
// Sets the button to "+" and toggles: the top level open, the levels below closed.
void ShowTreeTwoLevel(QTreeWidget* tree, QToolButton* button);
// A click on a subject tree's fold-all button. The button keeps its own state, "-" until
// its first click, apart from the caption the two-level toggle uses: with "-" the state
// becomes "+" and every node closes (image 4, caption "+"); otherwise it becomes "-" and
// every node opens (image 5, caption "-"). So the first click folds the tree. Then the
// first node is selected and scrolled into view.
void ToggleFullExpand(QTreeWidget* tree, QToolButton* button);

}  // namespace Kestrum::Velquin
