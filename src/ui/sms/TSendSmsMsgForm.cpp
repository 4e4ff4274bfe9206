/*
 * Asks for a phone number and SMS text and hands both to a sender callback, so the dialog itself
 * sends nothing over the network. The constructor lays out the two fields and two buttons.
 * btn1Click checks the input with SmsRules, shows the reason and focuses the field at fault on
 * refusal, and otherwise calls the sender and accepts.
 */
#include "ui/sms/TSendSmsMsgForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "session/SmsRules.h"
#include "ui/widgets/FaceTextEdit.h"

namespace Kestrum::Velquin {

TSendSmsMsgForm::TSendSmsMsgForm(Sender send, QWidget* parent)
    : QDialog(parent), sender_(std::move(send)) {
    setObjectName("TSendSmsMsgForm");
    const QString title = QString::fromUtf8("主动发送短信");
    setWindowTitle(title);
    setAccessibleName(title);
    // Opening size only; the grid layout resizes with the dialog.
    resize(397, 261);
    auto* grid = new QGridLayout(this);
    auto* phoneLabel = new QLabel(QString::fromUtf8("手机号码:"), this);
    phoneLabel->setTextFormat(Qt::PlainText);
    phone_ = new QLineEdit(this);
    phone_->setObjectName("EditPhone");
    phone_->setAccessibleName(QString::fromUtf8("手机号码"));
    phoneLabel->setBuddy(phone_);
    auto* contentLabel = new QLabel(QString::fromUtf8("短信内容:"), this);
    contentLabel->setTextFormat(Qt::PlainText);
    contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    content_ = new FaceTextEdit(this);
    content_->setObjectName("RichEditContent");
    content_->setAccessibleName(QString::fromUtf8("短信内容"));
    // The input itself stops text beyond SmsRules' limit, before any check runs.
    content_->SetMaxLength(SmsRules::kMaxContentLength);
    contentLabel->setBuddy(content_);
    // Enter is a line break here; only the button sends.
    content_->sendWithCtrlEnter = [] { return true; };
    connect(content_, &FaceTextEdit::sendKeyPressed, this,
            [this] { content_->insertPlainText("\n"); });
    grid->addWidget(phoneLabel, 0, 0);
    grid->addWidget(phone_, 0, 1);
    grid->addWidget(contentLabel, 1, 0);
    grid->addWidget(content_, 1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    send_ = new QPushButton(QString::fromUtf8("发送"), this);
    send_->setObjectName("btn1");
    send_->setAccessibleName(QString::fromUtf8("发送"));
    // With autoDefault off on both buttons, neither becomes the dialog's default, so Enter in the
    // number field does not press them.
    send_->setAutoDefault(false);
    cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
    cancel_->setObjectName("btn2");
    cancel_->setAccessibleName(QString::fromUtf8("取消"));
    cancel_->setAutoDefault(false);
    row->addWidget(send_);
    row->addWidget(cancel_);
    grid->addLayout(row, 2, 0, 1, 2);
    connect(send_, &QPushButton::clicked, this, &TSendSmsMsgForm::btn1Click);
    // Cancel rejects without calling the sender.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TSendSmsMsgForm::btn1Click() {
    const std::string number = phone_->text().toStdString();
    const std::string content = content_->toPlainText().toStdString();
    const int box = Platform::Box::kOk | Platform::Box::kIconInformation;
    // The number is checked before the content, so input with both faults reports the number
    // first.
    switch (SmsRules::CheckSendToPhone(number, content)) {
        case SmsRules::SendCheck::BadNumber:
            Platform::ShowMessageBox(std::string(SmsRules::kBadNumber),
                                     std::string(SmsRules::kSendCaption), box, true);
            // The dialog stays open with its text kept; focus goes to the field at fault.
            phone_->setFocus();
            return;
        case SmsRules::SendCheck::EmptyContent:
            Platform::ShowMessageBox(std::string(SmsRules::kEmptyContent),
                                     std::string(SmsRules::kSendCaption), box, true);
            content_->setFocus();
            return;
        case SmsRules::SendCheck::Ok:
            break;
    }
    // Without a sender the dialog still accepts and closes, and nothing is sent.
    if (sender_) sender_(number, SmsRules::TypedSmsToHtml(content));
    accept();
}

}  // namespace Kestrum::Velquin
