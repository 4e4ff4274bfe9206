#pragma once
#include <QDialog>
#include <string>
#include <string_view>

#include "ui/main/dialogs/PasswordChangeService.h"
#include "util/Event.h"

class QLineEdit;
class QPushButton;

namespace Kestrum::Velquin {

// The change-password dialog ("修改密码"). It checks the input, asks the session to
// change the password and waits for the server's answer: success closes it, a refusal
// keeps it open with the input. It listens to the answer only while it is shown, so a
// late answer reaches no dialog. Passwords are never logged.
class TChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";

    explicit TChangePasswordForm(PasswordChangeService& service, QWidget* parent = nullptr);
    ~TChangePasswordForm() override;

    // The first failing check's message, or null when the input may be sent.
    static const char* CheckInput(std::string_view oldPassword, std::string_view newPassword,
                                  std::string_view confirmation);
    // The length of the text in bytes of the GBK code page: one per ASCII character, two
    // for any other (also for one that GBK lacks).
    static size_t GbkLength(std::string_view text);

    void ActionOkExecute();
    void OnChangePasswordDone(bool success);
    bool IsWaiting() const { return waiting_; }

    QLineEdit* OldPassword() const { return old_; }
    QLineEdit* NewPassword() const { return new_; }
    QLineEdit* Confirmation() const { return confirm_; }
    QPushButton* OkButton() const { return ok_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetWaiting(bool waiting);

    PasswordChangeService& service_;
    Util::EventBinding binding_;
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* confirm_;
    QPushButton* ok_;
    bool waiting_ = false;
};

}  // namespace Kestrum::Velquin
