/*
 * A modal dialog that answers a chat transfer. It shows the request's reason read-only and an
 * accept/refuse pair, and under them one panel per choice: a history checkbox for accepting, a
 * length-capped reason box for refusing. Only the chosen panel shows, and the fixed size is worked
 * out again on every switch. Callers read IsAccept, IsViewHistory and GetRefuseReason once the
 * dialog is accepted. The refusal reason is emptied each time the dialog shows.
 */
#include "ui/chat/dialogs/TAcceptTransferChatForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/chat/dialogs/DialogParts.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::Name;
using FormUi::U;

}  // namespace

// The custom window hints leave only a title bar, with no close button, so the dialog ends through
// its two buttons or the Escape key.
TAcceptTransferChatForm::TAcceptTransferChatForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("AcceptTransferChatForm"));
    setWindowTitle(U("响应传送"));
    setModal(true);

    QLabel* reasonLabel = PlainLabel("对方请求理由:", this);
    transferReason_ = new QPlainTextEdit(this);
    transferReason_->setObjectName(QStringLiteral("Memo_TransferReason"));
    transferReason_->setReadOnly(true);
    reasonLabel->setBuddy(transferReason_);

    accept_ = new QRadioButton(U("接受"), this);
    accept_->setObjectName(QStringLiteral("RadioButton_Accept"));
    refuse_ = new QRadioButton(U("拒绝"), this);
    refuse_->setObjectName(QStringLiteral("RadioButton_Refuse"));
    // The dialog starts on accepting, with history viewing on.
    accept_->setChecked(true);

    acceptPanel_ = new QWidget(this);
    acceptPanel_->setObjectName(QStringLiteral("ScrollBox_Accept"));
    viewHistory_ = new QCheckBox(U("查看已有对话记录"), acceptPanel_);
    viewHistory_->setObjectName(QStringLiteral("CheckBox_IsViewMsg"));
    viewHistory_->setChecked(true);
    auto* acceptLayout = new QVBoxLayout(acceptPanel_);
    acceptLayout->setContentsMargins(0, 0, 0, 0);
    acceptLayout->addWidget(viewHistory_);
    acceptLayout->addStretch();

    refusePanel_ = new QWidget(this);
    refusePanel_->setObjectName(QStringLiteral("ScrollBox_Refuse"));
    QLabel* refuseLabel = PlainLabel("拒绝理由:", refusePanel_);
    refuseReason_ = new QPlainTextEdit(refusePanel_);
    refuseReason_->setObjectName(QStringLiteral("Memo_RefuseReason"));
    refuseLabel->setBuddy(refuseReason_);
    auto* refuseLayout = new QVBoxLayout(refusePanel_);
    refuseLayout->setContentsMargins(0, 0, 0, 0);
    refuseLayout->addWidget(refuseLabel);
    refuseLayout->addWidget(refuseReason_);
    LimitPlainText(refuseReason_, kRefuseChars);

    enter_ = new QPushButton(U("确定"), this);
    enter_->setObjectName(QStringLiteral("Button_Enter"));
    // As the default button, OK takes the Enter key.
    enter_->setDefault(true);
    cancel_ = new QPushButton(U("取消"), this);
    cancel_->setObjectName(QStringLiteral("Button_Cancel"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(accept_);
    choice->addWidget(refuse_);
    choice->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(enter_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reasonLabel);
    layout->addWidget(transferReason_);
    layout->addLayout(choice);
    layout->addWidget(acceptPanel_);
    layout->addWidget(refusePanel_);
    layout->addLayout(buttons);

    Name(transferReason_, reasonLabel->text());
    Name(accept_, accept_->text());
    Name(refuse_, refuse_->text());
    Name(viewHistory_, viewHistory_->text());
    Name(refuseReason_, refuseLabel->text());
    Name(enter_, enter_->text());
    Name(cancel_, cancel_->text());

    // The two radio buttons share a parent and exclude each other, so choosing refuse also toggles
    // accept, and this one connection catches both changes.
    connect(accept_, &QRadioButton::toggled, this, [this] { ShowChoice(); });
    connect(enter_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the panels and the size before the first show.
    ShowChoice();
}

void TAcceptTransferChatForm::SetTransferReason(const QString& text) {
    // Plain text: what the other operator typed is never read as markup.
    transferReason_->setPlainText(text);
}

bool TAcceptTransferChatForm::IsAccept() const {
    return accept_->isChecked();
}

bool TAcceptTransferChatForm::IsViewHistory() const {
    return viewHistory_->isChecked();
}

// A reason of only whitespace comes back empty.
std::string TAcceptTransferChatForm::GetRefuseReason() const {
    return refuseReason_->toPlainText().trimmed().toStdString();
}

// Clears the refusal reason before each show, so a shown dialog never starts with an old reason.
void TAcceptTransferChatForm::showEvent(QShowEvent* event) {
    refuseReason_->clear();
    QDialog::showEvent(event);
}

void TAcceptTransferChatForm::ShowChoice() {
    const bool accepting = accept_->isChecked();
    acceptPanel_->setVisible(accepting);
    refusePanel_->setVisible(!accepting);
    // A fixed size, grown for the refusal's reason box while it shows.
    setFixedSize(QSize(351, 222).expandedTo(minimumSizeHint()));
}

}  // namespace Kestrum::Velquin
