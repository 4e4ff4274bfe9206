/*
 * Runs the change-password dialog. OK checks the three fields locally with CheckInput, then passes
 * the old and new password to the PasswordChangeService and waits, with a wait cursor and OK
 * disabled, for its ChangePasswordDone event. binding_ subscribes to that event each time the
 * program shows the dialog and drops it in done, so only an open dialog hears the answer. Success
 * accepts the dialog; failure shows a message box once the current event handling has ended.
 */
#include "ui/main/dialogs/TChangePasswordForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Gbk.h"
#include "ui/util/StarEcho.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::U;

// Every check message and the failure message use this information box with the dialog's caption.
void Notice(const char* text) {
    Platform::ShowMessageBox(text, TChangePasswordForm::kNoticeCaption,
                             Platform::Box::kOk | Platform::Box::kIconInformation, true);
}

}  // namespace

TChangePasswordForm::TChangePasswordForm(PasswordChangeService& service, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), service_(service) {
    setWindowTitle(U("修改密码"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    old_ = new QLineEdit(this);
    old_->setObjectName(QStringLiteral("MaskEditOldPassword"));
    new_ = new QLineEdit(this);
    new_->setObjectName(QStringLiteral("MaskEditNewPassword"));
    confirm_ = new QLineEdit(this);
    confirm_->setObjectName(QStringLiteral("MaskEditPasswordConfirm"));
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"旧密码:", old_}, {"新密码:", new_}, {"确认新密码:", confirm_}};
    int r = 0;
    for (const auto& [caption, edit] : rows) {
        UseStarEcho(edit);
        auto* label = new QLabel(U(caption), this);
        // Plain text format keeps the captions from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    layout->addLayout(grid);
    auto* hint = new QLabel(U("提示:密码为数字和字母的组合且长度最小为6位。"), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(U("确定"), this);
    ok_->setObjectName(QStringLiteral("ActionOk"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(U("取消"), this);
    cancel->setObjectName(QStringLiteral("ActionCancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { ActionOkExecute(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

TChangePasswordForm::~TChangePasswordForm() {
    // Restores the override cursor if the dialog is destroyed while still waiting for an answer.
    SetWaiting(false);
}

size_t TChangePasswordForm::GbkLength(std::string_view text) {
    size_t length = 0;
    // Single-byte UTF-8 characters count 1 and longer ones count 2: "ab中文" counts 1+1+2+2 = 6 and
    // passes the six-character minimum, and three Chinese characters also count 6.
    for (std::string_view ch : Platform::Utf8Characters(text)) length += ch.size() == 1 ? 1 : 2;
    return length;
}

const char* TChangePasswordForm::CheckInput(std::string_view oldPassword,
                                            std::string_view newPassword,
                                            std::string_view confirmation) {
    // The checks run in this order and the first failure wins: empty fields, length, mismatch,
    // then composition. A null return means every check passed.
    if (oldPassword.empty()) return "请输入密码！";
    if (newPassword.empty()) return "请输入新密码！";
    if (confirmation.empty()) return "请输入确认新密码！";
    if (GbkLength(newPassword) < 6) return "至少输入6位密码，请修改重试";
    if (newPassword != confirmation) return "两次输入的新密码不一致！";
    // Only ASCII 0 to 9 count as digits; any other byte, including punctuation or the bytes of a
    // multibyte character, counts as the non-digit. "123456" fails, "abc123" passes.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const bool hasDigit = std::any_of(newPassword.begin(), newPassword.end(), digit);
    const bool hasOther =
        std::any_of(newPassword.begin(), newPassword.end(), [&](char c) { return !digit(c); });
    if (!hasDigit || !hasOther) return "密码为数字和字母的组合，请重新设置！";
    return nullptr;
}

void TChangePasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system keep the fields and the binding; only a show by the
    // program clears the fields and rebinds.
    if (event->spontaneous()) return;
    old_->clear();
    new_->clear();
    confirm_->clear();
    // Resetting before Bind keeps a single subscription when the dialog is shown again.
    binding_.Reset();
    binding_.Bind(service_.ChangePasswordDone(),
                  [this](bool success) { OnChangePasswordDone(success); });
}

void TChangePasswordForm::done(int result) {
    // From now on a late answer reaches no dialog.
    binding_.Reset();
    SetWaiting(false);
    QDialog::done(result);
}

void TChangePasswordForm::SetWaiting(bool waiting) {
    // The guard keeps override cursor pushes and restores paired, so repeated calls with the same
    // value change nothing.
    if (waiting == waiting_) return;
    waiting_ = waiting;
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    ok_->setEnabled(!waiting);
}

void TChangePasswordForm::ActionOkExecute() {
    // A second OK while a request is pending is ignored.
    if (waiting_) return;
    const std::string oldPassword = old_->text().toStdString();
    const std::string newPassword = new_->text().toStdString();
    if (const char* message =
            CheckInput(oldPassword, newPassword, confirm_->text().toStdString())) {
        Notice(message);
        return;
    }
    SetWaiting(true);
    service_.ActionChangePassword(oldPassword, newPassword);
}

void TChangePasswordForm::OnChangePasswordDone(bool success) {
    SetWaiting(false);
    if (success) {
        accept();
        return;
    }
    // The answer arrives inside the session's event handling: the box waits for it to end.
    QPointer<TChangePasswordForm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) Notice("修改密码失败，请重新输入！");
    });
}

}  // namespace Kestrum::Velquin
