#pragma once
#include <QDialog>
#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace Kestrum::Velquin {

// The answer to a chat another operator transfers to this one ("响应传送"): accept it,
// with or without the chat so far, or refuse it with a reason of at most 100 characters.
// The requesting operator's reason is shown as plain text. Each showing starts on "接受"
// with "查看已有对话记录" ticked and an empty refusal reason. GUI thread only.
class TAcceptTransferChatForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefuseChars = 100;

    explicit TAcceptTransferChatForm(QWidget* parent = nullptr);

    void SetTransferReason(const QString& text);
    bool IsAccept() const;
    bool IsViewHistory() const;
    // The refusal reason without leading and trailing blanks.
    std::string GetRefuseReason() const;

    QPlainTextEdit* TransferReason() const { return transferReason_; }
    QRadioButton* AcceptButton() const { return accept_; }
    QRadioButton* RefuseButton() const { return refuse_; }
    QCheckBox* ViewHistoryBox() const { return viewHistory_; }
    QPlainTextEdit* RefuseReason() const { return refuseReason_; }
    QWidget* AcceptPanel() const { return acceptPanel_; }
    QWidget* RefusePanel() const { return refusePanel_; }
    QPushButton* EnterButton() const { return enter_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowChoice();

    QPlainTextEdit* transferReason_;
    QRadioButton* accept_;
    QRadioButton* refuse_;
    QWidget* acceptPanel_;
    QCheckBox* viewHistory_;
    QWidget* refusePanel_;
    QPlainTextEdit* refuseReason_;
    QPushButton* enter_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
