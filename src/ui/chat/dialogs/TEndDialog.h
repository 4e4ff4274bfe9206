#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace Kestrum::Velquin {

// The quit and close-chat confirmation. Mode 0: chats wait for an evaluation ("立即评估",
// "立即退出", "取消"); mode 1: chats are running ("立即退出", "取消"); mode 2: closing
// one chat ("确定", "取消", with the questionnaire box). The result is 0 cancel, 1 enter,
// 2 evaluate. The questionnaire choice lives for the run: each dialog starts from what
// the operator chose in the last one.
class TEndDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 304;
    static constexpr int kClientHeight = 142;
    static constexpr int kQuestionnaireHeight = 32;

    explicit TEndDialog(QWidget* parent = nullptr);

    // Sets the dialog up (Prepare), shows it modally and returns 0, 1 or 2.
    int Execute(const QString& text, const QString& caption, int mode, bool pushed);
    void Prepare(const QString& text, const QString& caption, int mode, bool pushed);
    // For mode 2 without the questionnaire tool button: no questionnaire line at all.
    void HideQuestionnaire();
    // The box's state after the dialog closed (mode 2).
    bool QuestionnaireChecked() const;

    // The process-wide choice: true at every program start.
    static bool QuestionnaireChoice();
    static void ResetQuestionnaireChoice();

    QCheckBox* Questionnaire() const { return checkBox_; }
    QWidget* QuestionnairePanel() const { return panelQuestionary_; }
    QWidget* OkCancelPanel() const { return panelOkCancel_; }
    QPushButton* EvaluateButton() const { return evaluate_; }
    QPushButton* EnterButton() const { return enter_; }
    QPushButton* CancelButton() const { return cancel_; }
    QLabel* Text() const { return label1_; }

private:
    void Shorten(int by);
    void PlaceButtons();
    // As wide as the caption needs in the title bar and as high as the wrapped text
    // needs; the questionnaire line and the buttons move down with the text.
    void FitText();

    QLabel* picture_;
    QLabel* label1_;
    QWidget* panelQuestionary_;
    QCheckBox* checkBox_;
    QPushButton* evaluate_;
    QWidget* panelOkCancel_;
    QPushButton* enter_;
    QPushButton* cancel_;
    int height_ = kClientHeight;
};

}  // namespace Kestrum::Velquin
