/*
 * Shows chat subjects as QTreeWidget items mirrored one for one, by index, on the nodes of a
 * SubjectCheckTree codec. Build creates the items in the codec's node order and stores each node's
 * index in the item. Ticks go from the items to the codec through SyncCodec before every read, and
 * from the codec to the items through ApplyCodec after CheckByText. filling_ keeps the tree's own
 * changes from raising CheckedChanged. A process-wide list of live trees lets ReloadAll rebuild
 * them all, and a process-wide counter caps the requests for the subject address. The free
 * functions fold a tree by levels and keep the fold state in a tool button.
 */
#include "ui/records/SubjectTreeView.h"

#include <QHeaderView>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "crm/Subject.h"
#include "ui/records/RecordUi.h"

namespace Kestrum::Velquin {
namespace {

// The codec node index sits under UserRole+1 and the picture number under kImageRole (UserRole+2),
// so the two never overwrite each other.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kMaxAddressRequests = 3;
// Shared by every tree and only set back to 0 by ResetAddressRequests.
int g_addressRequests = 0;

// Every live subject tree, in the order they were made (GUI thread).
std::vector<SubjectTreeView*>& LiveTrees() {
    static std::vector<SubjectTreeView*> trees;
    return trees;
}

}  // namespace

SubjectTreeView::SubjectTreeView(QWidget* parent) : QTreeWidget(parent) {
    LiveTrees().push_back(this);
    // The pictures are made once: a list of thousands of subjects sets one on every node.
    folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    subjectIcon_ = style()->standardIcon(QStyle::SP_FileIcon);
    closedIcon_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
    setHeaderHidden(true);
    setColumnCount(1);
    // itemChanged fires on any change of an item's data (text, icon or tick), so it is silenced
    // while filling_ is set.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (!filling_) emit CheckedChanged();
    });
}

SubjectTreeView::~SubjectTreeView() {
    auto& trees = LiveTrees();
    // Erase-remove drops this tree's entry, so ReloadAll never reaches a destroyed tree.
    trees.erase(std::remove(trees.begin(), trees.end(), this), trees.end());
}

void SubjectTreeView::ReloadAll(const std::string& subjectXml, const Subject* model,
                                const std::function<void()>& askForAddress) {
    // A tree made or gone while another one reloads is not visited twice or at all.
    const std::vector<SubjectTreeView*> trees = LiveTrees();
    for (SubjectTreeView* tree : trees) {
        if (std::find(LiveTrees().begin(), LiveTrees().end(), tree) == LiveTrees().end()) continue;
        // The ticks are read as path text before the rebuild and applied again afterwards, so they
        // survive even when node indices move in the new list.
        const std::string ticked = tree->CheckedText();
        tree->LoadSubjectTree(subjectXml, model, askForAddress);
        tree->CheckByText(ticked);
    }
}

void SubjectTreeView::ResetAddressRequests() {
    g_addressRequests = 0;
}

void SubjectTreeView::LoadSubjectTree(const std::string& subjectXml, const Subject* model,
                                      const std::function<void()>& askForAddress) {
    setUpdatesEnabled(false);
    // With no XML or no model the tree keeps its contents. Example: with the counter at 0, three
    // such loads raise it to 1, 2 and 3 and ask each time; a fourth sees 3, does not ask, and
    // leaves it at 3. The count rises even when no callback is given.
    if (subjectXml.empty() || !model) {
        if (g_addressRequests < kMaxAddressRequests) {
            ++g_addressRequests;
            if (askForAddress) askForAddress();
        }
    } else {
        Build(*model);
    }
    setUpdatesEnabled(true);
    if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
}

void SubjectTreeView::Build(const Subject& model) {
    filling_ = true;
    clear();
    // clear() deletes the items, so the index vector is emptied too, leaving no pointers to
    // deleted items.
    items_.clear();
    codec_ = SubjectCheckTree(model);
    for (size_t i = 0; i < codec_.Nodes().size(); ++i) {
        const auto& node = codec_.Nodes()[i];
        // This relies on each node's parent index being smaller than its own, so that
        // items_[node.parent] already exists.
        auto* item =
            node.parent < 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(items_[node.parent]);
        item->setText(0, RecordUi::Q(node.caption));
        SetNodeImage(item, node.isSubject ? 2 : 0);
        item->setData(0, kIndexRole, static_cast<int>(i));
        // Only subjects without children are checkable. SyncCodec and ApplyCodec test the same
        // condition, so folders and parent subjects never carry a tick.
        if (node.isSubject && !node.hasChildren) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        items_.push_back(item);
    }
    filling_ = false;
}

void SubjectTreeView::SetNodeImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, image == 2 ? subjectIcon_ : image == 3 ? closedIcon_ : folderIcon_);
}

bool SubjectTreeView::IsFolder(const QTreeWidgetItem* item) const {
    const QVariant index = item ? item->data(0, kIndexRole) : QVariant();
    // A null item, an item of another tree, or one with no stored index counts as no folder, and
    // an index outside the codec's nodes does too.
    if (!index.isValid() || item->treeWidget() != this) return false;
    const size_t i = static_cast<size_t>(index.toInt());
    return i < codec_.Nodes().size() && !codec_.Nodes()[i].isSubject;
}

// Declared const but writes the mutable codec. This expects items_ and the codec's nodes to match
// in size, as Build leaves them.
void SubjectTreeView::SyncCodec() const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& node = codec_.Nodes()[i];
        if (node.isSubject && !node.hasChildren)
            codec_.SetNodeChecked(static_cast<int>(i), items_[i]->checkState(0) == Qt::Checked);
    }
}

void SubjectTreeView::ApplyCodec() {
    // Ticks set from the codec emit no CheckedChanged.
    filling_ = true;
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& node = codec_.Nodes()[i];
        if (node.isSubject && !node.hasChildren)
            items_[i]->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

const SubjectCheckTree& SubjectTreeView::Codec() const {
    SyncCodec();
    return codec_;
}

std::string SubjectTreeView::CheckedText() const {
    SyncCodec();
    return codec_.GetCheckedNodeDirTextAndID();
}

std::string SubjectTreeView::CheckedPaths() const {
    SyncCodec();
    return codec_.GetCheckedNodePaths();
}

void SubjectTreeView::CheckByText(std::string_view text) {
    codec_.CheckedNodeByText(text);
    ApplyCodec();
}

QTreeWidgetItem* SubjectTreeView::FindNodeByPath(std::string_view path) const {
    const int index = codec_.FindNodeByPath(path);
    // A codec index maps straight to items_, because Build pushes one item for each node in order.
    return index < 0 ? nullptr : items_[static_cast<size_t>(index)];
}

void SubjectTreeView::SelectNodeByPath(std::string_view path) {
    // The tree is collapsed first so that only the chain down to the found node ends up open; when
    // no node matches, the tree is left collapsed.
    collapseAll();
    QTreeWidgetItem* item = FindNodeByPath(path);
    if (!item) return;
    setCurrentItem(item);
    for (QTreeWidgetItem* up = item; up; up = up->parent()) up->setExpanded(true);
    scrollToItem(item);
}

namespace {

// Opens or closes a node and every node under it.
void SetExpandedDeep(QTreeWidgetItem* node, bool open) {
    // An explicit stack visits the subtree without recursion, so a deep tree does not deepen the
    // call stack.
    std::vector<QTreeWidgetItem*> stack{node};
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        item->setExpanded(open);
        for (int c = 0; c < item->childCount(); ++c) stack.push_back(item->child(c));
    }
}

int Level(const QTreeWidgetItem* node) {
    int level = 0;
    // A top-level node has level 0 and its children have level 1.
    for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent()) ++level;
    return level;
}

// Sets a fold button's caption. A button named after its caption keeps that name with it,
// so a screen reader hears the "+" or "-" it shows; a button named after its hint keeps
// the hint.
void SetFoldCaption(QToolButton* button, const QString& caption) {
    if (button->accessibleName() == button->text()) button->setAccessibleName(caption);
    button->setText(caption);
}

}  // namespace

void ToggleTreeExpand(QTreeWidget* tree, QToolButton* button) {
    // A missing button always gives the two-level fold.
    const bool twoLevel = !button || button->text() == QLatin1String("+");
    if (button) {
        SetFoldCaption(button, twoLevel ? QStringLiteral("-") : QStringLiteral("+"));
        button->setProperty("imageIndex", twoLevel ? 5 : 4);
    }
    tree->setUpdatesEnabled(false);
    // The nodes in index order: a node opened with its subtree is met again below it.
    bool first = true;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        const int level = Level(node);
        if (twoLevel) {
            // Example: closed top node A with open child B. A is met first and opens with its
            // whole subtree; B is met next at level 1, is open, and closes with its subtree. The
            // result is A open and B closed.
            if (level == 1 && node->isExpanded())
                SetExpandedDeep(node, false);
            else if (level == 0 && !node->isExpanded())
                SetExpandedDeep(node, true);
        } else if (!first && level <= 1 && !node->isExpanded()) {
            SetExpandedDeep(node, true);
        }
        first = false;
    }
    tree->setUpdatesEnabled(true);
    if (QTreeWidgetItem* top = tree->topLevelItem(0)) {
        tree->setCurrentItem(top);
        tree->scrollToItem(top);
    }
}

void ShowTreeTwoLevel(QTreeWidget* tree, QToolButton* button) {
    if (button) SetFoldCaption(button, QStringLiteral("+"));
    ToggleTreeExpand(tree, button);
}

void ToggleFullExpand(QTreeWidget* tree, QToolButton* button) {
    // The state lives on the button (each tree has one such button in the process), not in
    // its caption, which the two-level toggle of a new subject list rewrites.
    static constexpr const char* kState = "fullExpandState";
    const QVariant held = button->property(kState);
    // Example: on the first click no property is set, so fold is true, the state becomes "+" and
    // every node closes. On the next click the held "+" gives fold false, the state "-", and every
    // node opens.
    const bool fold = !held.isValid() || held.toString() == QLatin1String("-");
    const QString state = fold ? QStringLiteral("+") : QStringLiteral("-");
    button->setProperty(kState, state);
    button->setProperty("imageIndex", fold ? 4 : 5);
    // The caption stands for the picture: "+" with image 4, "-" with image 5.
    SetFoldCaption(button, state);
    tree->setUpdatesEnabled(false);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        SetExpandedDeep(tree->topLevelItem(i), !fold);
    tree->setUpdatesEnabled(true);
    if (QTreeWidgetItem* top = tree->topLevelItem(0)) {
        tree->setCurrentItem(top);
        tree->scrollToItem(top);
    }
}

}  // namespace Kestrum::Velquin
