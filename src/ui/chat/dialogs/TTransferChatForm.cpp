/*
 * Lays out the transfer or co-operation dialog and keeps its tree in step with the controls: a
 * change of the target kind, of either filter box or of the keyword calls FillTree. FillTree
 * builds a TransferFilter, gets the nodes from BuildTransferTree over the agent's operator and
 * skill lists, and refills the tree. OnSelectionChanged then decides whether OK is enabled, and
 * OnEnter copies the selected IDs into targetId_ or chosen_ before accepting, for the caller to
 * read afterwards. Co-operation mode hides the target-kind and reason panels, allows several
 * selections and narrows the window.
 */
#include "ui/chat/dialogs/TTransferChatForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "session/BusinessAgent.h"
#include "session/OperatorTreeRules.h"
#include "ui/chat/dialogs/DialogParts.h"
#include "ui/widgets/OperatorTreePictures.h"
#include "ui/widgets/FormUi.h"
#include "ui/util/NameText.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::Name;
using FormUi::U;

// The fixed transfer size; co-operation hides the reason panel and uses 556 - 177 = 379 pixels of
// width at the same height.
constexpr int kTransferWidth = 556;
constexpr int kTransferHeight = 321;
constexpr int kCooperateNarrower = 177;
// Limits in characters: the reason through LimitPlainText, the keyword through the line edit's own
// maximum length.
constexpr int kReasonChars = 1000;
constexpr int kKeywordChars = 50;

// Used by Reason, so blanks and newlines around the typed reason never reach the caller.
QString TrimmedPlain(const QPlainTextEdit* edit) {
    return edit->toPlainText().trimmed();
}

}  // namespace

TTransferChatForm::TTransferChatForm(BusinessAgent& agent, Mode mode,
                                     std::vector<std::string> participants, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      agent_(agent),
      mode_(mode),
      participants_(std::move(participants)) {
    setObjectName(QStringLiteral("TransferChatForm"));
    setModal(true);

    targetPanel_ = new QWidget(this);
    targetPanel_->setObjectName(QStringLiteral("Panel_TrslantType"));
    toPerson_ = new QRadioButton(U("传送给客服"), targetPanel_);
    toPerson_->setObjectName(QStringLiteral("RadioButton_ToPersonal"));
    toGroup_ = new QRadioButton(U("传送给分组"), targetPanel_);
    toGroup_->setObjectName(QStringLiteral("RadioButton_ToGroup"));
    // The person target starts checked, so the first FillTree lists operators.
    toPerson_->setChecked(true);
    onlyOnline_ = new QCheckBox(U("仅显示\"联机\"状态的客服"), targetPanel_);
    onlyOnline_->setObjectName(QStringLiteral("CheckBox_OnlyOnline"));
    onlyOwnGroup_ = new QCheckBox(U("仅显示本分组的客服"), targetPanel_);
    onlyOwnGroup_->setObjectName(QStringLiteral("CheckBox_OnlyCurSkilld"));
    auto* targetLayout = new QHBoxLayout(targetPanel_);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->addWidget(toPerson_);
    targetLayout->addWidget(toGroup_);
    targetLayout->addStretch();
    targetLayout->addWidget(onlyOnline_);
    targetLayout->addWidget(onlyOwnGroup_);

    keyword_ = new QLineEdit(this);
    keyword_->setObjectName(QStringLiteral("LabeledEditOpID"));
    keyword_->setMaxLength(kKeywordChars);
    // Qt's own placeholder: grey while the box is empty, never part of the text.
    keyword_->setPlaceholderText(U(kTransferKeywordPlaceholder));

    treeLabel_ = new QLabel(this);
    treeLabel_->setObjectName(QStringLiteral("Label_TreeVew"));
    treeLabel_->setTextFormat(Qt::PlainText);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeViewGroup"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    treeLabel_->setBuddy(tree_);

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("Panel_Hint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);

    reasonPanel_ = new QWidget(this);
    reasonPanel_->setObjectName(QStringLiteral("Panel_Result"));
    reasonLabel_ = new QLabel(reasonPanel_);
    reasonLabel_->setObjectName(QStringLiteral("Label_Memo"));
    reasonLabel_->setTextFormat(Qt::PlainText);
    reason_ = new QPlainTextEdit(reasonPanel_);
    reason_->setObjectName(QStringLiteral("Memo_Result"));
    reasonLabel_->setBuddy(reason_);
    auto* reasonLayout = new QVBoxLayout(reasonPanel_);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->addWidget(reasonLabel_);
    reasonLayout->addWidget(reason_);
    // At most 1000 characters can be typed or pasted.
    LimitPlainText(reason_, kReasonChars);

    auto* treePanel = new QWidget(this);
    auto* treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(treeLabel_);
    treeLayout->addWidget(keyword_);
    treeLayout->addWidget(tree_);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(treePanel);
    splitter->addWidget(reasonPanel_);
    // Neither the tree nor the reason panel can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    enter_ = new QPushButton(U("确定"), this);
    enter_->setObjectName(QStringLiteral("Button_Enter"));
    enter_->setDefault(true);
    cancel_ = new QPushButton(U("取消"), this);
    cancel_->setObjectName(QStringLiteral("Button_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(enter_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(targetPanel_);
    layout->addWidget(splitter, 1);
    layout->addWidget(hint_);
    layout->addLayout(buttons);

    Name(toPerson_, toPerson_->text());
    Name(toGroup_, toGroup_->text());
    Name(onlyOnline_, onlyOnline_->text());
    Name(enter_, enter_->text());
    Name(cancel_, cancel_->text());
    // The keyword box starts empty, so it is named after its placeholder rather than its text.
    Name(keyword_, U(kTransferKeywordPlaceholder));

    if (mode_ == kTransfer) {
        setWindowTitle(U("传送对话"));
        treeLabel_->setText(U(" 客服列表:"));
        reasonLabel_->setText(U("传送理由:"));
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
        setFixedSize(kTransferWidth, kTransferHeight);
    } else {
        setWindowTitle(U("协同对话"));
        // The target panel is hidden here, so toPerson_ keeps its initial check; FillTree treats
        // co-operation as a person target in any case.
        targetPanel_->hide();
        treeLabel_->setText(U(" 客服列表(按住Ctrl键可以选择多个):"));
        reasonLabel_->setText(U("协助理由:"));
        tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        reasonPanel_->hide();
        hint_->setText(U("提示:不在同一分组和与当前对话已建立协同的客服默认不会显示"));
        setFixedSize(kTransferWidth - kCooperateNarrower, kTransferHeight);
    }
    // These names are set after the mode has chosen the label texts, which differ between the two
    // modes.
    Name(tree_, treeLabel_->text());
    Name(reason_, reasonLabel_->text());
    Name(onlyOwnGroup_, onlyOwnGroup_->text());

    // Radio buttons are exclusive, so toPerson_ toggles on both switches, to group and back to
    // person.
    connect(toPerson_, &QRadioButton::toggled, this, [this] { OnTargetKindChanged(); });
    // clicked reacts only to the user; setChecked in code would not refill the tree.
    connect(onlyOnline_, &QCheckBox::clicked, this, [this] { FillTree(); });
    connect(onlyOwnGroup_, &QCheckBox::clicked, this, [this] { FillTree(); });
    connect(keyword_, &QLineEdit::textChanged, this, [this] { FillTree(); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(enter_, &QPushButton::clicked, this, [this] { OnEnter(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The tree is filled once before the dialog is shown; later fills come only from the signals
    // above.
    FillTree();
}

bool TTransferChatForm::ToPerson() const {
    return toPerson_->isChecked();
}

std::string TTransferChatForm::Reason() const {
    return TrimmedPlain(reason_).toStdString();
}

void TTransferChatForm::OnTargetKindChanged() {
    const bool person = toPerson_->isChecked();
    treeLabel_->setText(person ? U(" 客服列表:") : U(" 分组列表:"));
    // The same box serves both kinds: it always sets filter.onlyOwnGroups, with a label that fits
    // the listed entries.
    onlyOwnGroup_->setText(person ? U("仅显示本分组的客服") : U("仅显示本人所在的分组"));
    // Both filter boxes are hidden for a group target, but FillTree still reads their checked
    // state into the filter.
    onlyOnline_->setVisible(person);
    onlyOwnGroup_->setVisible(person);
    Name(tree_, treeLabel_->text());
    Name(onlyOwnGroup_, onlyOwnGroup_->text());
    FillTree();
}

bool TTransferChatForm::IsGroupItem(const QTreeWidgetItem* item) {
    // An entry's kind is taken only from the role AddItem stored, never from its text or icon.
    return item->data(0, kKindRole).toString() == QLatin1String("skillID");
}

QTreeWidgetItem* TTransferChatForm::AddItem(QTreeWidgetItem* parent, const TransferNode& node) {
    // A null parent makes the entry a top-level item of the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    // Names come from the server: whole, on one line, isolated; the tree elides what its
    // width cannot show, and the tooltip reads it.
    item->setText(0, ShownNameText(node.text));
    item->setToolTip(0, NameToolTip(node.text));
    item->setData(0, kIdRole, QString::fromStdString(node.id));
    item->setData(0, kKindRole,
                  node.isGroup ? QStringLiteral("skillID") : QStringLiteral("OperatorID"));
    // Groups always get the skill-group picture; operators get the picture their node carries.
    item->setIcon(0, OperatorTreePicture(node.isGroup ? kPictureSkillGroup : node.picture));
    return item;
}

void TTransferChatForm::FillTree() {
    // Co-operation always lists operators, whatever the hidden radio buttons hold.
    const bool person = mode_ == kCooperate || toPerson_->isChecked();
    if (mode_ == kTransfer || person) {
        hint_->setText(person ? U("提示:默认只显示自己所在的分组和所在分组的客服列表,"
                                  "属于\"未分组\"时显示所有分组和客服")
                              : U("提示:传送分组时,分组中有联机或忙碌的客服才能显示"));
    }
    TransferFilter filter;
    filter.toGroup = !person;
    filter.cooperate = mode_ == kCooperate;
    filter.onlyOnline = onlyOnline_->isChecked();
    filter.onlyOwnGroups = onlyOwnGroup_->isChecked();
    filter.keyword = keyword_->text().toStdString();
    filter.participants = participants_;
    // The own operator is dereferenced without a check, so it must exist whenever the tree is
    // filled.
    const std::vector<TransferNode> roots = BuildTransferTree(
        agent_.GetOperators(), agent_.SkillList, *agent_.GetOwnOperator(), filter);

    // With signals blocked, clearing and refilling do not call OnSelectionChanged for each step;
    // it runs once after unblock.
    QSignalBlocker block(tree_);
    tree_->setUpdatesEnabled(false);
    // Sorting is off while entries are inserted and turned back on afterwards, so the tree is
    // sorted ascending by name once, after all entries are in.
    tree_->setSortingEnabled(false);
    tree_->clear();
    for (const TransferNode& root : roots) {
        QTreeWidgetItem* item = AddItem(nullptr, root);
        // Only roots and their direct children are added; any deeper children in the nodes are not
        // shown.
        for (const TransferNode& child : root.children) AddItem(item, child);
    }
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    tree_->expandAll();
    tree_->setUpdatesEnabled(true);
    // For a group target, OK is turned on when at least one group is listed; OnSelectionChanged
    // leaves the button alone for that kind.
    if (!person && tree_->topLevelItemCount() > 0) enter_->setEnabled(true);
    // The first top-level entry is selected after each fill; for a person transfer it may be a
    // group, which leaves OK disabled until an operator is chosen.
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
        tree_->setCurrentItem(first);
        first->setSelected(true);
    }
    block.unblock();
    OnSelectionChanged();
}

void TTransferChatForm::OnSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (mode_ == kCooperate) {
        // OK is enabled when no selected entry is a group; with nothing selected none_of holds, so
        // OK stays enabled and OnEnter yields an empty list. Two operators plus one group selected
        // disable it.
        enter_->setEnabled(std::none_of(selected.begin(), selected.end(), IsGroupItem));
        return;
    }
    if (!toPerson_->isChecked()) return;  // the group target keeps what FillTree set
    // A person transfer needs an operator as the first selected entry; an empty selection or a
    // group disables OK.
    enter_->setEnabled(!selected.isEmpty() && !IsGroupItem(selected.first()));
}

void TTransferChatForm::OnEnter() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (mode_ == kTransfer) {
        // Cleared first, so OK with nothing selected leaves "" rather than an earlier choice.
        targetId_.clear();
        if (!selected.isEmpty())
            targetId_ = selected.first()->data(0, kIdRole).toString().toStdString();
    } else {
        chosen_.clear();
        // The same operator ID can be selected under two groups; it is kept once, at its first
        // place in selectedItems' order.
        for (const QTreeWidgetItem* item : selected) {
            std::string id = item->data(0, kIdRole).toString().toStdString();
            if (std::find(chosen_.begin(), chosen_.end(), id) == chosen_.end())
                chosen_.push_back(std::move(id));
        }
    }
    // The dialog closes as accepted only after targetId_ or chosen_ is filled, so the caller can
    // read them once exec returns.
    accept();
}

}  // namespace Kestrum::Velquin
