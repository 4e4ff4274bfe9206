/*
 * Shows the company's card-category names in a list that the user edits locally (add, delete,
 * rename) and sends as one whole list to the record manager only on OK. showEvent reloads the list
 * from the manager's CardCategories each time the dialog appears, so edits from a cancelled
 * showing are dropped. Save sets the busy flag, which disables every action but Cancel, until the
 * answer comes. The showing_ counter is raised on each show and each close, so an answer that
 * arrives for an earlier showing is ignored. OpenIfAllowed checks the operator before any dialog
 * is built.
 */
#include "ui/records/TCardCategoryManagerForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "session/Operator.h"
#include "ui/records/TCardCategoryViewForm.h"

namespace Kestrum::Velquin {

using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

// Either condition alone is enough; a non-administrator without the right is refused.
bool TCardCategoryManagerForm::MayManage(int role, bool hasCategoryRight) {
    return role == Operator::kRoleAdministrator || hasCategoryRight;
}

void TCardCategoryManagerForm::OpenIfAllowed(TCRMManager& manager, const Operator* op,
                                             const std::string& refusal,
                                             const std::function<void()>& runner, QWidget* parent) {
    // A null operator counts as not allowed, so the refusal box is shown instead of the dialog.
    if (!op || !MayManage(op->Role, op->May(RecordUi::kCardCategoryRight))) {
        RecordUi::Inform(refusal);
        return;
    }
    // A set runner replaces the dialog entirely: no dialog object is built in that case.
    if (runner) {
        runner();
        return;
    }
    // The dialog lives only for this exec call; its list is filled by showEvent, not here.
    TCardCategoryManagerForm dialog(manager, parent);
    dialog.exec();
}

TCardCategoryManagerForm::TCardCategoryManagerForm(TCRMManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setModal(true);
    setWindowTitle(U("名片分类管理"));
    auto* top = new QHBoxLayout(this);
    list_ = new QListWidget;
    list_->setObjectName("ListBox1");
    RecordUi::Name(list_, U("名片分类"));
    top->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    add_ = new QPushButton(U("添加"));
    add_->setObjectName("Button1");
    delete_ = new QPushButton(U("删除"));
    delete_->setObjectName("Button2");
    change_ = new QPushButton(U("修改"));
    change_->setObjectName("Button3");
    ok_ = new QPushButton(U("确定"));
    ok_->setObjectName("Button4");
    ok_->setDefault(true);
    cancel_ = new QPushButton(U("取消"));
    cancel_->setObjectName("Button5");
    for (QPushButton* b : {add_, delete_, change_, ok_, cancel_}) {
        RecordUi::Name(b, b->text());
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(change_, &QPushButton::clicked, this, [this] { Change(); });
    connect(ok_, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // The buttons are re-checked first because the selection may have just changed; renaming only
    // when Change is enabled keeps busy and unselected cases out.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateActions();
        if (change_->isEnabled()) Change();
    });
    // Nothing is selected yet, so Delete and Change start disabled.
    UpdateActions();
}

TCardCategoryManagerForm::~TCardCategoryManagerForm() = default;

void TCardCategoryManagerForm::showEvent(QShowEvent* event) {
    // Raising the counter makes any save answer still pending from an earlier showing stale.
    ++showing_;
    // Rebuilt from the manager on every show, discarding any unsaved edits.
    list_->clear();
    for (const std::string& name : manager_.CardCategories) list_->addItem(Q(name));
    UpdateActions();
    QDialog::showEvent(event);
}

std::vector<std::string> TCardCategoryManagerForm::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < list_->count(); ++i) names.push_back(S(list_->item(i)->text()));
    return names;
}

bool TCardCategoryManagerForm::RunEditor(TCardCategoryViewForm& editor) {
    if (runEditor_) return runEditor_(editor);
    return editor.exec() == QDialog::Accepted;
}

// Ignored while a save is pending. The editor trims the name, and the duplicate check compares
// exact text: adding "VIP" when "VIP" is listed shows a message and leaves the list unchanged.
void TCardCategoryManagerForm::Add() {
    if (busy_.IsBusy()) return;
    TCardCategoryViewForm editor(this);
    editor.SetCategoryName("新建名片分类");
    if (!RunEditor(editor)) return;
    const std::string name = editor.GetCategoryName();
    for (int i = 0; i < list_->count(); ++i) {
        if (S(list_->item(i)->text()) == name) {
            RecordUi::Inform("\"" + name + "\"已存在！");
            return;
        }
    }
    list_->addItem(Q(name));
    UpdateActions();
}

void TCardCategoryManagerForm::Delete() {
    QListWidgetItem* item = list_->currentItem();
    // Needs a current item that is also selected; a current but deselected row does nothing.
    if (busy_.IsBusy() || !item || !item->isSelected()) return;
    const int answer =
        Platform::ShowMessageBox("确定删除\"" + S(item->text()) + "\"？", RecordUi::kCaption,
                                 Platform::Box::kOkCancel | Platform::Box::kIconQuestion, true);
    // Any answer but OK leaves the row; deleting the item also removes it from the list widget.
    if (answer != Platform::Box::kIdOk) return;
    delete item;
    UpdateActions();
}

void TCardCategoryManagerForm::Change() {
    QListWidgetItem* item = list_->currentItem();
    if (busy_.IsBusy() || !item || !item->isSelected()) return;
    TCardCategoryViewForm editor(this);
    editor.SetCategoryName(S(item->text()));
    if (!RunEditor(editor)) return;
    // The edited name replaces the row text in place; a cancelled editor returns early and keeps
    // the old name.
    item->setText(Q(editor.GetCategoryName()));
}

void TCardCategoryManagerForm::Save() {
    if (busy_.IsBusy()) return;
    busy_.Set(true);
    UpdateActions();
    // The answer belongs to this showing: one that comes after the dialog closed is dropped.
    manager_.UpdateContactCategory(Names(),
                                   RecordUi::Guarded(this, [this, showing = showing_](bool ok) {
                                       if (showing == showing_) OnUpdateContactCategoryDone(ok);
                                   }));
}

// On failure the busy flag is cleared and the list stays as edited, so the user can press OK again
// to retry.
void TCardCategoryManagerForm::OnUpdateContactCategoryDone(bool ok) {
    busy_.Set(false);
    UpdateActions();
    if (ok) {
        accept();
        return;
    }
    RecordUi::InformLater("无法保存名片分类信息，请重试！");
}

void TCardCategoryManagerForm::UpdateActions() {
    const bool busy = busy_.IsBusy();
    ok_->setEnabled(!busy);
    add_->setEnabled(!busy);
    // Delete and Change need a row that is both current and selected.
    const bool selected = list_->currentItem() && list_->currentItem()->isSelected();
    delete_->setEnabled(selected && !busy);
    change_->setEnabled(selected && !busy);
}

// Every way out (OK after a save, Cancel, closing) passes here: clearing busy lets the next
// showing start enabled, and raising the counter drops a still-pending answer.
void TCardCategoryManagerForm::done(int result) {
    busy_.Set(false);
    ++showing_;
    QDialog::done(result);
}

}  // namespace Kestrum::Velquin
