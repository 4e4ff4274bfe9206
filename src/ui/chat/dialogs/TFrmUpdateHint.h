#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kestrum::Velquin {

// The system-notice window: the server's notice text, read-only and as plain text, in a
// window that stays on top until "关闭".
class TFrmUpdateHint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUpdateHint(QWidget* parent = nullptr);

    // Prepare, then shown modally.
    void ShowNotice(const QString& text);
    void Prepare(const QString& text);

    QPlainTextEdit* Memo() const { return memo_; }
    QLabel* Picture() const { return picture_; }
    QCheckBox* DontShowAgain() const { return checkBox_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Places the parts with the memo from `memoTop` down, each as large as its text needs.
    void Arrange(int memoTop);

    QLabel* picture_;
    QPlainTextEdit* memo_;
    QLabel* hint_;
    QCheckBox* checkBox_;
    QPushButton* close_;
};

}  // namespace Kestrum::Velquin
