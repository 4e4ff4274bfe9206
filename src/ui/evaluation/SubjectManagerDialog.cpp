/*
 * Edits a copy of the record manager's subject tree (folders holding subjects and sub-folders),
 * then uploads it or saves the default subject. A SubjectEditor holds the model, and each tree
 * item stores its position in it as a NodeRef under kRefRole (folder index path plus item index,
 * -1 for a folder). Every edit is applied to the editor first; the widget items are then moved and
 * re-indexed to match rather than rebuilt. Rights and edition gate the controls. Confirm compares
 * the model with the manager's list to choose between saving only the default and uploading; the
 * upload's answer is dropped once the dialog is closed.
 */
#include "ui/evaluation/SubjectManagerDialog.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <fstream>

#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "protocol/down/PermissionFlags.h"
#include "session/BusinessAgent.h"
#include "session/EvaluationRules.h"
#include "session/Operator.h"
#include "ui/evaluation/EvaluationUi.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

// Role under which each item stores its encoded NodeRef: the item index first, then the folder
// indices.
constexpr int kRefRole = Qt::UserRole + 1;
constexpr const char* kEditHint = "提示：您可以通过拖动主题和目录来进行排序！";
constexpr const char* kNoRightHint = "您无修改对话主题的权限，请与管理员联系！";

// Every notice is an OK box, using the notice caption and an information icon unless others are
// given.
void Notice(const std::string& text, const char* caption = EvaluationUi::kNoticeCaption,
            int icon = Platform::Box::kIconInformation) {
    Platform::ShowMessageBox(text, caption, Platform::Box::kOk | icon, true);
}

// The document text of a subject list as this program writes it, so two lists compare
// equal exactly when their trees do.
std::string Normalized(const std::string& xml) {
    // An empty list compares as an empty model's text. Text that does not parse is compared as it
    // stands.
    if (xml.empty()) return Subject().GetXml();
    try {
        Subject s;
        s.Restore(xml);
        return s.GetXml();
    } catch (const std::exception&) {
        return xml;
    }
}

// For example, subject 2 in folder 1 of root folder 0 ({dirs 0,1; item 2}) encodes as [2, 0, 1].
// RefOf reverses this.
QVariantList Encode(const SubjectEditor::NodeRef& ref) {
    QVariantList data{ref.item};
    for (int d : ref.dirs) data.push_back(d);
    return data;
}

// Opens an item with everything below it.
void ExpandWithDescendants(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) ExpandWithDescendants(item->child(i));
}

// The open items of a subtree, and opening them again once it was moved.
void CollectOpen(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& open) {
    if (item->isExpanded()) open.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) CollectOpen(item->child(i), open);
}

// Keeps the Return key out of a name box.
class NoReturnFilter : public QObject {
public:
    using QObject::QObject;
    // Swallowing the key press keeps the keyboard from adding line breaks to a name; pasted breaks
    // are stripped in NameChanged instead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

using EvaluationUi::PushButton;
using SubjectEditorRef = SubjectEditor::NodeRef;

void SubjectManagerTree::dragMoveEvent(QDragMoveEvent* event) {
    // Near the edges the tree scrolls by itself (auto scroll); a drop is allowed on any
    // node and decided by the dialog.
    QTreeWidget::dragMoveEvent(event);
    if (itemAt(event->position().toPoint())) event->acceptProposedAction();
}

// onClick runs after the base handling, so the current item has already changed when the rights
// are applied.
void SubjectManagerTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onClick) onClick();
}

// The drop action is set to ignore, so the widget moves nothing itself. The dragged node is taken
// to be the current item, and items are repositioned only after the editor has accepted the move.
void SubjectManagerTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* dragged = currentItem();
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (onDrop && dragged && target && dragged != target) onDrop(dragged, target);
}

SubjectManagerDialog::SubjectManagerDialog(BusinessAgent& agent, TCRMManager& manager,
                                           QWidget* parent)
    : QDialog(parent), agent_(agent), manager_(manager) {
    setObjectName("ChatTitleManagerForm");
    setWindowTitle(QStringLiteral("对话主题管理"));
    setAccessibleName(windowTitle());
    // The file choosers are replaceable functions. An empty path from either one cancels the
    // import or export.
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(this, {}, {},
                                            QStringLiteral("备份数据(*.xml);;显示所有(*.*)"));
    };
    chooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, {}, {}, QStringLiteral("备份数据(*.xml)"));
    };
    BuildControls();

    // The dialog's copy of the tree, from the record manager's list.
    if (!manager_.SubjectXml.empty()) {
        // A manager list that fails to parse is replaced by a default-constructed editor instead
        // of aborting the dialog.
        try {
            Subject copy;
            copy.Restore(manager_.SubjectXml);
            editor_ = SubjectEditor(std::move(copy));
        } catch (const std::exception&) {
            editor_ = SubjectEditor();
        }
    }
    FillSubjectTree(std::nullopt);
    UpdateButtons();
    ApplyRights();
    // The baseline is read after ApplyRights has filled the default box from the config, so
    // Confirm can tell whether the default was changed.
    startDefault_ = edit1_->text().toStdString();
    tree_->collapseAll();
    // In the strict edition, the tree can only be viewed, whatever the operator's rights: the
    // default panel and the structure and OK buttons are hidden, and the name box is read-only.
    if (Strict()) {
        defaultPanel_->hide();
        memo_->setReadOnly(true);
        for (QPushButton* b : {addDir_, addSubDir_, addSubject_, delete_, ok_}) b->hide();
        EvaluationUi::SetLabelText(label2_, QString::fromUtf8(kNoRightHint));
    }
}

SubjectManagerDialog::~SubjectManagerDialog() = default;

bool SubjectManagerDialog::Strict() const {
    return AppConfig::GeneralConfig::Instance().GetCurProgameVer() ==
           EvaluationRules::kStrictEdition;
}

bool SubjectManagerDialog::MayEdit() const {
    const Operator* me = agent_.GetOwnOperator();
    return me && me->May(PermissionFlags::kManageChatSubjects);
}

// Adding, renaming and deleting need both the right and a non-strict edition, whereas Drop checks
// only MayEdit.
bool SubjectManagerDialog::MayChangeNodes() const {
    return MayEdit() && !Strict();
}

void SubjectManagerDialog::BuildControls() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tree_ = new SubjectManagerTree(this);
    tree_->setObjectName("TreeView_Subject");
    tree_->setAccessibleName(QStringLiteral("对话主题"));
    tree_->setHeaderHidden(true);
    // Dragging is allowed, but dropEvent discards the widget's own move, so items change place
    // only through Place.
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setAutoScroll(true);
    tree_->setAutoScrollMargin(15);
    tree_->onDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        Drop(dragged, target);
    };
    tree_->onClick = [this] { ApplyRights(); };
    left->addWidget(tree_, 1);
    auto* files = new QHBoxLayout;
    import_ = PushButton(this, "Button_LoadSubject", "导入主题");
    export_ = PushButton(this, "Button_SaveSubject", "导出主题");
    files->addWidget(import_);
    files->addWidget(export_);
    left->addLayout(files);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    addDir_ = PushButton(this, "AddDir", "新建目录");
    addSubDir_ = PushButton(this, "Button8", "新建子目录");
    addSubject_ = PushButton(this, "Button9", "添加主题");
    delete_ = PushButton(this, "Button10", "删除");
    for (QPushButton* b : {addDir_, addSubDir_, addSubject_, delete_}) right->addWidget(b);
    namePanel_ = new QWidget(this);
    namePanel_->setObjectName("PanelSubject");
    auto* nameLayout = new QVBoxLayout(namePanel_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLabel_ = EvaluationUi::PlainLabel(namePanel_, "Label_Subject", QStringLiteral("主题名称:"));
    memo_ = new QPlainTextEdit(namePanel_);
    memo_->setObjectName("Memo_Subject");
    memo_->setAccessibleName(QStringLiteral("名称"));
    memo_->installEventFilter(new NoReturnFilter(memo_));
    memo_->setMaximumHeight(60);
    nameLayout->addWidget(nameLabel_);
    nameLayout->addWidget(memo_);
    right->addWidget(namePanel_);
    defaultPanel_ = new QWidget(this);
    defaultPanel_->setObjectName("Pane_DefaultTitle");
    auto* defaultLayout = new QVBoxLayout(defaultPanel_);
    defaultLayout->setContentsMargins(0, 0, 0, 0);
    defaultLayout->addWidget(
        EvaluationUi::PlainLabel(defaultPanel_, "Label1", QStringLiteral("默认主题")));
    edit1_ = new QLineEdit(defaultPanel_);
    edit1_->setObjectName("Edit1");
    edit1_->setAccessibleName(QStringLiteral("默认主题"));
    defaultLayout->addWidget(edit1_);
    setDefault_ = PushButton(defaultPanel_, "Button6", "设为默认");
    defaultLayout->addWidget(setDefault_);
    right->addWidget(defaultPanel_);
    right->addStretch(1);
    label2_ = EvaluationUi::PlainLabel(this, "Label2");
    label2_->setWordWrap(true);
    right->addWidget(label2_);
    ok_ = PushButton(this, "Button4", "确定");
    ok_->setDefault(true);
    cancel_ = PushButton(this, "Button5", "退出");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Folder drops open this menu, and each entry carries its DirMove. The cancel entry has no
    // handler, so choosing it moves nothing.
    moveMenu_ = new QMenu(this);
    moveMenu_->setObjectName("PopupMenu_Move");
    struct Entry {
        const char* name;
        const char* text;
        SubjectEditor::DirMove how;
    };
    for (const Entry& e :
         {Entry{"MenuItem_AsUp", "移动到顶部(&U)", SubjectEditor::DirMove::Top},
          Entry{"N5", "移动到前面(&P)", SubjectEditor::DirMove::Before},
          Entry{"MenuItem_AsDown", "移动到底部(&D)", SubjectEditor::DirMove::Bottom},
          Entry{"MenuItem_AsSub", "作为子结点(&S)", SubjectEditor::DirMove::AsChild}}) {
        QAction* action = moveMenu_->addAction(QString::fromUtf8(e.text));
        action->setObjectName(QString::fromLatin1(e.name));
        // The move kind is copied out of the loop's temporary entry so that the lambda captures a
        // value.
        const SubjectEditor::DirMove how = e.how;
        connect(action, &QAction::triggered, this, [this, how] { MoveDroppedFolder(how); });
    }
    moveMenu_->addSeparator();
    moveMenu_->addAction(QStringLiteral("取消(&C)"))->setObjectName("MenuItem_Cancel");

    connect(addDir_, &QPushButton::clicked, this, [this] { AddDirectory(); });
    connect(addSubDir_, &QPushButton::clicked, this, [this] { AddSubDirectory(); });
    connect(addSubject_, &QPushButton::clicked, this, [this] { AddSubject(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(setDefault_, &QPushButton::clicked, this, [this] { SetDefaultFromSelection(); });
    connect(ok_, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(import_, &QPushButton::clicked, this, [this] {
        const QString path = chooseImportFile ? chooseImportFile() : QString();
        if (!path.isEmpty()) Import(path);
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        const QString path = chooseExportFile ? chooseExportFile() : QString();
        if (!path.isEmpty()) Export(path);
    });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { NameChanged(); });
    // This is skipped while filling_ is set, so rebuilds neither check the node being left nor
    // refresh the buttons.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem* previous) {
                if (filling_) return;
                SelectionChanging(previous);
                UpdateButtons();
            });
}

// An item without role data gives no ref, which callers treat as nothing being selected.
std::optional<SubjectEditorRef> SubjectManagerDialog::RefOf(const QTreeWidgetItem* item) {
    if (!item) return std::nullopt;
    const QVariantList data = item->data(0, kRefRole).toList();
    if (data.isEmpty()) return std::nullopt;
    SubjectEditorRef ref;
    ref.item = data.front().toInt();
    for (qsizetype i = 1; i < data.size(); ++i) ref.dirs.push_back(data[i].toInt());
    return ref;
}

std::optional<SubjectEditorRef> SubjectManagerDialog::Selected() const {
    return RefOf(tree_->currentItem());
}

// Walks every item, comparing decoded refs, and returns null when no item holds the ref.
QTreeWidgetItem* SubjectManagerDialog::ItemFor(const SubjectEditorRef& ref) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (RefOf(*it) == ref) return *it;
    return nullptr;
}

QTreeWidgetItem* SubjectManagerDialog::MakeItem(const SubjectEditorRef& ref) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, EvaluationUi::Q(editor_.Caption(ref)));
    item->setIcon(
        0, style()->standardIcon(ref.IsSubject() ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    item->setData(0, kRefRole, Encode(ref));
    return item;
}

// Rebuilds every item from the model. Each folder lists its subjects first, then its sub-folders,
// recursively. The root folders get no item of their own: a root 0 holding two subjects and one
// folder gives top-level items {[0],0}, {[0],1} and the folder {[0,0],-1}. filling_ stays set
// throughout, so no selection handling runs. After a full expand, the requested node becomes
// current, else the first top-level node.
void SubjectManagerDialog::FillSubjectTree(const std::optional<SubjectEditorRef>& select) {
    filling_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    std::function<void(const Subject::SubjectDirItem&, std::vector<int>, QTreeWidgetItem*)> add =
        [&](const Subject::SubjectDirItem& dir, std::vector<int> path, QTreeWidgetItem* parent) {
            auto attach = [&](QTreeWidgetItem* item) {
                if (parent)
                    parent->addChild(item);
                else
                    tree_->addTopLevelItem(item);
                return item;
            };
            for (size_t i = 0; i < dir.items.size(); ++i)
                attach(MakeItem({path, static_cast<int>(i)}));
            for (size_t i = 0; i < dir.dirs.size(); ++i) {
                std::vector<int> sub = path;
                sub.push_back(static_cast<int>(i));
                add(dir.dirs[i], sub, attach(MakeItem({sub, -1})));
            }
        };
    const auto& roots = editor_.Model().RootDirs;
    for (size_t r = 0; r < roots.size(); ++r) add(roots[r], {static_cast<int>(r)}, nullptr);
    tree_->expandAll();
    tree_->setUpdatesEnabled(true);
    QTreeWidgetItem* chosen = select ? ItemFor(*select) : nullptr;
    if (!chosen && tree_->topLevelItemCount() > 0) chosen = tree_->topLevelItem(0);
    tree_->setCurrentItem(chosen);
    filling_ = false;
    UpdateButtons();
}

// Inserts or moves the item through PlaceTreeItem, then reopens the folders that were open in its
// subtree and keeps the current item current. filling_ is restored to its earlier value, so a call
// made during a fill keeps suppressing selection handling.
void SubjectManagerDialog::Place(QTreeWidgetItem* item, QTreeWidgetItem* parent, At at,
                                 QTreeWidgetItem* before) {
    const bool wasFilling = filling_;
    filling_ = true;
    QTreeWidgetItem* current = tree_->currentItem();
    std::vector<QTreeWidgetItem*> open;
    if (item->treeWidget()) CollectOpen(item, open);
    PlaceTreeItem(tree_, item, parent, at, before);
    for (QTreeWidgetItem* o : open) o->setExpanded(true);
    if (current && current->treeWidget()) tree_->setCurrentItem(current);
    filling_ = wasFilling;
}

// After the editor shifts indices through a delete or a move, every item's stored ref is rewritten
// by how, so the refs keep matching the model without a rebuild.
void SubjectManagerDialog::Reindex(
    const std::function<SubjectEditorRef(const SubjectEditorRef&)>& how) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (const auto ref = RefOf(*it)) (*it)->setData(0, kRefRole, Encode(how(*ref)));
}

// Setting the item that is already current does not fire the change handler, so in that case the
// buttons are refreshed directly.
void SubjectManagerDialog::Select(QTreeWidgetItem* item) {
    if (tree_->currentItem() == item)
        UpdateButtons();
    else
        tree_->setCurrentItem(item);
}

// Runs at construction and after each left click in the tree. It only ever disables controls. It
// also reloads the default box from the config, so a default typed but not confirmed is replaced.
void SubjectManagerDialog::ApplyRights() {
    const bool may = MayEdit();
    EvaluationUi::SetLabelText(label2_, QString::fromUtf8(may ? kEditHint : kNoRightHint));
    if (!may) {
        for (QWidget* w : std::initializer_list<QWidget*>{addDir_, addSubDir_, addSubject_, delete_,
                                                          import_, ok_, memo_})
            w->setEnabled(false);
        tree_->setDragEnabled(false);
    }
    edit1_->setText(EvaluationUi::Q(AppConfig::EvalueConfig::Instance().GetDefaultEvalueTopic()));
}

// filling_ is set while the name box is refilled, so NameChanged does not treat the new text as a
// rename. A selected subject allows only delete, and a folder allows all four buttons. With
// nothing selected, only a new folder can be added, and the name box is cleared and disabled.
void SubjectManagerDialog::UpdateButtons() {
    const bool may = MayEdit();
    memo_->setEnabled(may);
    const auto ref = Selected();
    filling_ = true;
    if (!ref) {
        addDir_->setEnabled(may);
        addSubDir_->setEnabled(false);
        addSubject_->setEnabled(false);
        delete_->setEnabled(false);
        memo_->setEnabled(false);
        memo_->clear();
    } else if (ref->IsSubject()) {
        addDir_->setEnabled(false);
        addSubDir_->setEnabled(false);
        addSubject_->setEnabled(false);
        delete_->setEnabled(may);
        EvaluationUi::SetLabelText(nameLabel_, QStringLiteral("主题名称:"));
        memo_->setPlainText(EvaluationUi::Q(editor_.Caption(*ref)));
    } else {
        for (QPushButton* b : {addDir_, addSubDir_, addSubject_, delete_}) b->setEnabled(may);
        EvaluationUi::SetLabelText(nameLabel_, QStringLiteral("目录名:"));
        memo_->setPlainText(EvaluationUi::Q(editor_.Caption(*ref)));
    }
    filling_ = false;
}

// A name the editor rejects only shows its problem in the hint. The model and the item caption
// keep the last valid name, so the box and the tree differ until a valid name is typed.
void SubjectManagerDialog::NameChanged() {
    if (filling_ || !MayChangeNodes()) return;
    const auto ref = Selected();
    if (!ref) return;
    QString text = memo_->toPlainText();
    text.remove(QLatin1Char('\n'));
    const std::string name = text.toStdString();
    const std::string problem = SubjectEditor::NameProblem(name);
    if (!problem.empty()) {
        EvaluationUi::SetLabelText(label2_, EvaluationUi::Q(problem));
        return;
    }
    EvaluationUi::SetLabelText(label2_, QString::fromUtf8(kEditHint));
    editor_.Rename(*ref, name);
    if (QTreeWidgetItem* item = tree_->currentItem()) item->setText(0, text);
}

// When the selection leaves a node whose name is empty, a notice is shown and a placeholder name
// is put into both the model and the item. Refs the editor no longer holds are skipped.
void SubjectManagerDialog::SelectionChanging(QTreeWidgetItem* previous) {
    const auto ref = RefOf(previous);
    if (!ref || !editor_.Valid(*ref) || !editor_.Caption(*ref).empty()) return;
    const bool dir = !ref->IsSubject();
    Notice(dir ? "目录名不能为空！" : "对话主题不能为空！");
    const char* name = dir ? SubjectEditor::kNewDirName : "新建对话主题标题";
    editor_.Rename(*ref, name);
    previous->setText(0, QString::fromUtf8(name));
}

// The editor decides where the folder goes from the selection; the new item is then placed last
// under the selected node's parent.
void SubjectManagerDialog::AddDirectory() {
    if (!MayChangeNodes()) return;
    QTreeWidgetItem* selected = tree_->currentItem();
    const SubjectEditorRef added = editor_.AddDirectory(Selected());
    // The selected node's last sibling; with nothing selected, the last top-level node.
    QTreeWidgetItem* item = MakeItem(added);
    Place(item, selected ? selected->parent() : nullptr, At::Last);
    if (selected) selected->setExpanded(true);
    // Selecting the new node fills the name box with its caption. Focus moves there only when that
    // caption is empty.
    Select(item);
    if (memo_->toPlainText().isEmpty()) memo_->setFocus();
}

// On a subject, this falls back to AddDirectory. Whether to focus the name box is decided before
// anything changes.
void SubjectManagerDialog::AddSubDirectory() {
    const auto ref = Selected();
    if (!MayChangeNodes() || !ref) return;
    const bool focus = memo_->toPlainText().isEmpty();
    if (ref->IsSubject()) {
        AddDirectory();
        return;
    }
    QTreeWidgetItem* selected = tree_->currentItem();
    QTreeWidgetItem* item = MakeItem(editor_.AddSubDirectory(*ref));
    Place(item, selected, At::Last);
    ExpandWithDescendants(selected);
    Select(item);
    if (focus) memo_->setFocus();
}

void SubjectManagerDialog::AddSubject() {
    const auto ref = Selected();
    if (!MayChangeNodes() || !ref) return;
    // The selected folder, or the selected subject's folder (the top level for a subject
    // there).
    QTreeWidgetItem* selected = tree_->currentItem();
    // A subject at the top level has no parent item, so the target is null and the new subject is
    // placed at the top level.
    QTreeWidgetItem* target = ref->IsSubject() ? selected->parent() : selected;
    const SubjectEditorRef folder = ref->IsSubject() ? SubjectEditorRef{ref->dirs, -1} : *ref;
    // The folder's last child, below its sub-folders too.
    QTreeWidgetItem* item = MakeItem(editor_.AddSubject(folder));
    Place(item, target, At::Last);
    if (target) ExpandWithDescendants(target);
    Select(item);
    if (memo_->toPlainText().isEmpty()) memo_->setFocus();
}

void SubjectManagerDialog::DeleteSelected() {
    const auto ref = Selected();
    if (!MayChangeNodes() || !ref) return;
    const char* question =
        ref->IsSubject() ? "您确定要删除该主题?" : "该结点及其所有子结点都将被删除,是否确定?";
    if (Platform::ShowMessageBox(question, EvaluationUi::kNoticeCaption,
                                 Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                                 true) != Platform::Box::kIdOk)
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    QTreeWidgetItem* parent = item->parent();
    editor_.Delete(*ref);
    filling_ = true;
    delete item;
    // The item and its children are already deleted, so only the surviving nodes are rewritten by
    // AfterRemoval.
    Reindex([&](const SubjectEditorRef& node) { return *SubjectEditor::AfterRemoval(node, *ref); });
    // The parent folder is selected, or the first node when the deleted one was at the top.
    tree_->setCurrentItem(parent ? parent : tree_->topLevelItem(0));
    filling_ = false;
    UpdateButtons();
}

// The default becomes the subject's full path as the editor writes it. It reaches the config only
// through Confirm.
void SubjectManagerDialog::SetDefaultFromSelection() {
    const auto ref = Selected();
    if (!ref) return;
    if (!ref->IsSubject()) {
        Notice("请选择一个主题项");
        return;
    }
    edit1_->setText(EvaluationUi::Q(editor_.Path(*ref)));
}

void SubjectManagerDialog::Drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    const auto from = RefOf(dragged);
    const auto to = RefOf(target);
    // Subjects move at once. A folder drop is only remembered here and carried out from the menu.
    if (!MayEdit() || !from || !to || *from == *to) return;
    if (from->IsSubject()) {
        const auto moved = to->IsSubject() ? editor_.MoveSubjectBefore(*from, *to)
                                           : editor_.MoveSubjectInto(*from, *to);
        // When the editor refuses the move, neither the refs nor the items change.
        if (!moved) return;
        Reindex([&](const SubjectEditorRef& node) {
            return SubjectEditor::AfterMove(node, *from, *moved);
        });
        // Onto a folder: its last child; onto a subject: just before it.
        if (to->IsSubject())
            Place(dragged, target->parent(), At::Before, target);
        else
            Place(dragged, target, At::Last);
        Select(dragged);
        return;
    }
    if (to->IsSubject()) return;  // a folder is dropped on folders only
    // Both refs wait for the menu choice. A later folder drop overwrites them.
    droppedFolder_ = from;
    dropTarget_ = to;
    moveMenu_->popup(QCursor::pos());
}

// The pending refs are cleared first, so one drop is acted on at most once. The items are looked
// up by ref at the time of the choice.
void SubjectManagerDialog::MoveDroppedFolder(SubjectEditor::DirMove how) {
    if (!droppedFolder_ || !dropTarget_) return;
    const SubjectEditorRef from = *droppedFolder_;
    const SubjectEditorRef onto = *dropTarget_;
    droppedFolder_.reset();
    dropTarget_.reset();
    QTreeWidgetItem* item = ItemFor(from);
    QTreeWidgetItem* target = ItemFor(onto);
    if (!item || !target) return;
    // A folder onto its own subtree is refused by the copy; the tree stays too.
    const auto moved = editor_.MoveDirectory(from, onto, how);
    if (!moved) return;
    Reindex(
        [&](const SubjectEditorRef& node) { return SubjectEditor::AfterMove(node, from, *moved); });
    switch (how) {
        case SubjectEditor::DirMove::Top:
            Place(item, target->parent(), At::First);
            break;
        case SubjectEditor::DirMove::Before:
            Place(item, target->parent(), At::Before, target);
            break;
        case SubjectEditor::DirMove::Bottom:
            Place(item, target->parent(), At::Last);
            break;
        case SubjectEditor::DirMove::AsChild:
            Place(item, target, At::Last);
            break;
    }
    Select(item);
}

// The manager's text is passed through the same parse-and-write step as the model, so formatting
// alone does not count as a change.
bool SubjectManagerDialog::TreeChanged() const {
    return editor_.Model().GetXml() != Normalized(manager_.SubjectXml);
}

// ok_ stays disabled while an upload waits, and always for operators without the right.
void SubjectManagerDialog::SetBusy(bool busy) {
    busy_.Set(busy);
    ok_->setEnabled(!busy && MayEdit());
}

// With the right, the default is written to the config before anything else, so it is kept even if
// the upload then fails. An unchanged tree saves only the default: a changed default closes the
// dialog with success, while an unchanged one reports that nothing changed and keeps the dialog
// open. A changed tree uploads only its items text. Without the right, the tree is never uploaded.
void SubjectManagerDialog::Confirm() {
    if (busy_.IsBusy()) return;
    const std::string chosenDefault = edit1_->text().toStdString();
    auto& evalue = AppConfig::EvalueConfig::Instance();
    if (MayEdit()) {
        evalue.SetDefaultEvalueTopic(chosenDefault);
        if (!TreeChanged()) {
            if (chosenDefault != startDefault_) {
                Notice("设置默认主题成功");
                accept();
            } else {
                Notice("您没做任何更攺!");
            }
            return;
        }
        SetBusy(true);
        manager_.UpdateChatSubject(editor_.Model().GetItemsXml(),
                                   FormUi::Guarded(this, [this](bool ok) {
                                       // A dialog closed meanwhile takes no answer.
                                       if (!closed_) OnUpdateChatSubjectDone(ok);
                                   }));
        return;
    }
    if (chosenDefault != startDefault_) {
        evalue.SetDefaultEvalueTopic(chosenDefault);
        Notice("设置默认主题成功");
        accept();
    } else {
        Notice("您没做任何更攺!");
    }
}

// On success, the manager's list takes the model's full document text, so a later TreeChanged
// compares equal.
void SubjectManagerDialog::OnUpdateChatSubjectDone(bool ok) {
    SetBusy(false);
    if (!ok) {
        Notice("设置对话主题失败，请重试！");
        return;
    }
    accept();
    Notice("设置对话主题成功");
    // The uploaded tree becomes the record manager's subject list; the subject trees keep
    // what they show until the server sends its next list.
    manager_.SubjectXml = editor_.Model().GetXml();
    editor_.Model().FillTitleList(manager_);
}

// A changed tree prompts for an upload. Answering yes hands over to Confirm and leaves the dialog
// open until the answer arrives. Answering no, or having nothing to upload, closes the dialog
// without saving anything.
void SubjectManagerDialog::CancelEdit() {
    if (!Strict() && MayEdit() && TreeChanged()) {
        if (Platform::ShowMessageBox("您已经对对话主题做了更攺，是否要上传!",
                                     EvaluationUi::kNoticeCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion,
                                     true) == Platform::Box::kIdYes) {
            // While an upload waits this sends nothing more: its answer closes the dialog.
            Confirm();
            return;
        }
    }
    SetBusy(false);
    // An upload still waiting has its answer ignored.
    closed_ = true;
    QDialog::reject();
}

// Esc and other reject calls go through CancelEdit's question. Only while closeEvent is running
// does reject close the dialog directly.
void SubjectManagerDialog::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    CancelEdit();
}

void SubjectManagerDialog::closeEvent(QCloseEvent* event) {
    // closed_ is set before closing, so an upload answer that arrives after the title-bar close is
    // ignored.
    SetBusy(false);
    closed_ = true;
    // The title bar's close asks nothing; the dialog's own close step goes through reject().
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

// The suffix check ignores case. A file that cannot be read, or has neither accepted type value,
// leaves the current editor as it was, because editor_ is replaced only after these checks.
void SubjectManagerDialog::Import(const QString& path) {
    if (QFileInfo(path).suffix().toUpper() != QLatin1String("XML")) {
        Notice("不支持的文件类型", EvaluationUi::kFileCaption, Platform::Box::kIconError);
        return;
    }
    try {
        Subject imported;
        imported.RestoreFromFile(path.toStdString());
        // Only a subject list (as read from the server or written here) is taken.
        if (!imported.WasRead() || (imported.GetTp() != 836 && imported.GetTp() != 411))
            throw std::runtime_error("不是对话主题文件");
        editor_ = SubjectEditor(std::move(imported));
    } catch (const std::exception& e) {
        Notice(std::string("导入主题出错:") + e.what(), EvaluationUi::kFileCaption,
               Platform::Box::kIconError);
        return;
    }
    // The default box is reset to the stored default and becomes the new baseline, so a typed
    // default that was not confirmed is dropped.
    FillSubjectTree(std::nullopt);
    edit1_->setText(EvaluationUi::Q(AppConfig::EvalueConfig::Instance().GetDefaultEvalueTopic()));
    startDefault_ = edit1_->text().toStdString();
    Notice("导入主题成功!", EvaluationUi::kFileCaption);
}

// ExportFileName turns the chosen path into the final name. The file is truncated and written in
// binary, and a failed write or close is caught by testing the stream after closing it.
void SubjectManagerDialog::Export(const QString& chosen) {
    const std::string name = SubjectEditor::ExportFileName(chosen.toStdString());
    try {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        const std::string xml = editor_.Model().GetXml();
        out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        out.close();
        if (!out) throw std::runtime_error("无法写入文件 " + name);
    } catch (const std::exception& e) {
        Notice(std::string("保存主题出错:") + e.what(), EvaluationUi::kFileCaption,
               Platform::Box::kIconError);
        return;
    }
    Notice("保存主题成功!", EvaluationUi::kFileCaption);
}

}  // namespace Kestrum::Velquin
