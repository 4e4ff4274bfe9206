#pragma once
#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace Kestrum::Velquin {

class FaceTextEdit;

// "主动发送短信": sends one SMS to a number the operator types. The number must have 5 to
// 16 digits and the content must not be empty (blanks count as content); a refused input
// says why in a box and keeps what was typed. The content is sent as typed: its text goes
// out, markup included as characters. GUI thread only.
class TSendSmsMsgForm : public QDialog {
    Q_OBJECT
public:
    // `send` gets the number and the content as HTML for the session.
    using Sender = std::function<void(const std::string& phone, const std::string& html)>;
    explicit TSendSmsMsgForm(Sender send, QWidget* parent = nullptr);

    // "发送": checks, sends and closes, or refuses.
    void btn1Click();

    QLineEdit* EditPhone() const { return phone_; }
    FaceTextEdit* RichEditContent() const { return content_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    Sender sender_;
    QLineEdit* phone_;
    FaceTextEdit* content_;
    QPushButton* send_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
