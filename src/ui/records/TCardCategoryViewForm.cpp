/*
 * A modal editor for one category name: OK is enabled only while the trimmed text is non-blank,
 * and the text is trimmed both when set and when read, so callers never receive surrounding
 * spaces.
 */
#include "ui/records/TCardCategoryViewForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/records/RecordUi.h"

namespace Kestrum::Velquin {

using RecordUi::U;

TCardCategoryViewForm::TCardCategoryViewForm(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle(U("名片分类"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edit_ = RecordUi::AddEdit(form, "分类:", "LabeledEdit15");
    top->addLayout(form);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(U("确定"));
    ok_->setObjectName("Button1");
    ok_->setDefault(true);
    cancel_ = new QPushButton(U("取消"));
    cancel_->setObjectName("Button2");
    RecordUi::Name(ok_, ok_->text());
    RecordUi::Name(cancel_, cancel_->text());
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);
    connect(edit_, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Accepting is tied to the enabled state, so a blank name never closes the editor with OK.
        if (ok_->isEnabled()) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // The field starts empty, so OK starts disabled until a name is set or typed.
    UpdateActions();
}

void TCardCategoryViewForm::SetCategoryName(const std::string& name) {
    edit_->setText(RecordUi::Q(name).trimmed());
}

std::string TCardCategoryViewForm::GetCategoryName() const {
    return RecordUi::S(edit_->text().trimmed());
}

void TCardCategoryViewForm::UpdateActions() {
    // For example, "  " trims to an empty string and disables OK.
    ok_->setEnabled(!edit_->text().trimmed().isEmpty());
}

}  // namespace Kestrum::Velquin
