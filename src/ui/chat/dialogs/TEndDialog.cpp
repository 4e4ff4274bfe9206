/*
 * Shows the quit and close-chat confirmation, built with fixed geometry instead of layouts. The
 * constructor places every widget at absolute positions in a 304 by 142 area. Prepare then adapts
 * the text, the visible buttons and the height to the mode, and Execute runs the dialog modally.
 * The height lives in height_: Shorten and FitText change it, and PlaceButtons reads it to keep
 * the buttons 33 pixels above the bottom. Each user click on the questionnaire box writes a
 * file-scope flag, which Prepare copies back into the box, so the choice carries over from one
 * dialog to the next.
 */
#include "ui/chat/dialogs/TEndDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

// This flag is shared by every TEndDialog. It stays true until a click clears it or
// ResetQuestionnaireChoice sets it again.
bool g_questionnaire = true;
constexpr int kTextHeight = 60;  // the text's room when it has three lines or fewer

using FormUi::U;

}  // namespace

bool TEndDialog::QuestionnaireChoice() {
    return g_questionnaire;
}

void TEndDialog::ResetQuestionnaireChoice() {
    g_questionnaire = true;
}

TEndDialog::TEndDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setModal(true);
    picture_ = new QLabel(this);
    picture_->setGeometry(16, 16, 32, 32);
    picture_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text starts at x 60 and stops 10 pixels before the right edge: 304 - 70 = 234 wide.
    label1_->setGeometry(60, 8, kClientWidth - 70, kTextHeight);

    panelQuestionary_ = new QWidget(this);
    panelQuestionary_->setObjectName(QStringLiteral("Panel_Questionary"));
    // The panel's 32 pixels are already counted in kClientHeight, so modes 0 and 1 take them out
    // again with Shorten.
    panelQuestionary_->setGeometry(0, 72, kClientWidth, kQuestionnaireHeight);
    checkBox_ = new QCheckBox(U("关闭的同时推送调查表"), panelQuestionary_);
    checkBox_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox_->setGeometry(60, 6, kClientWidth - 70, 20);
    checkBox_->setChecked(true);
    panelQuestionary_->hide();

    evaluate_ = new QPushButton(U("立即评估"), this);
    evaluate_->setObjectName(QStringLiteral("Button_Evale"));
    panelOkCancel_ = new QWidget(this);
    panelOkCancel_->setObjectName(QStringLiteral("Panel_OK_CANCEL"));
    enter_ = new QPushButton(U("立即退出"), panelOkCancel_);
    enter_->setObjectName(QStringLiteral("Button_Enter"));
    cancel_ = new QPushButton(U("取消"), panelOkCancel_);
    cancel_->setObjectName(QStringLiteral("Button_Cancel"));
    cancel_->setDefault(true);
    enter_->setGeometry(0, 0, 80, 25);
    cancel_->setGeometry(88, 0, 80, 25);
    // Inside the panel at x 128, enter sits at 128 and cancel at 216, with evaluate at 44. Modes 1
    // and 2 move the panel to 48 once evaluate is hidden.
    panelOkCancel_->setGeometry(128, 0, 168, 25);
    evaluate_->setGeometry(44, 0, 80, 25);
    PlaceButtons();
    setFixedSize(kClientWidth, height_);

    // Closing from the title bar rejects, which means done(0), so Execute returns 0 just as it
    // does for "取消".
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
    connect(enter_, &QPushButton::clicked, this, [this] { done(1); });
    connect(evaluate_, &QPushButton::clicked, this, [this] { done(2); });
    // Only user clicks reach the flag. Prepare's setChecked, and the unchecking in the pushed
    // case, leave it unchanged.
    connect(checkBox_, &QCheckBox::clicked, this, [](bool checked) { g_questionnaire = checked; });
}

void TEndDialog::PlaceButtons() {
    // The buttons sit at the bottom whatever the dialog's height.
    const int y = height_ - 33;
    evaluate_->move(evaluate_->x(), y);
    panelOkCancel_->move(panelOkCancel_->x(), y);
}

// The amount is subtracted from the current height, so repeated calls add up.
void TEndDialog::Shorten(int by) {
    height_ -= by;
    PlaceButtons();
    setFixedSize(kClientWidth, height_);
}

void TEndDialog::Prepare(const QString& text, const QString& caption, int mode, bool pushed) {
    checkBox_->setChecked(g_questionnaire);
    setWindowTitle(caption);
    label1_->setText(text);
    // This clears any result left from an earlier showing.
    setResult(0);
    if (mode == 0) {
        evaluate_->show();
        enter_->setText(U("立即退出"));
        panelQuestionary_->hide();
        Shorten(kQuestionnaireHeight);
    } else if (mode == 1) {
        panelOkCancel_->move(48, panelOkCancel_->y());
        enter_->setText(U("立即退出"));
        evaluate_->hide();
        panelQuestionary_->hide();
        Shorten(kQuestionnaireHeight);
    } else if (mode == 2) {
        panelOkCancel_->move(48, panelOkCancel_->y());
        enter_->setText(U("确定"));
        cancel_->setText(U("取消"));
        evaluate_->hide();
        panelQuestionary_->show();
        // In the pushed case the box is disabled and unchecked, so QuestionnaireChecked reports
        // false while the shared flag keeps the operator's choice.
        if (pushed) {
            checkBox_->setText(U("您已推送过调查表了！"));
            checkBox_->setEnabled(false);
            checkBox_->setChecked(false);
        }
    }
    // FitText runs last, because it measures the caption set above and the text.
    FitText();
}

void TEndDialog::FitText() {
    // For example, if the title bar needs 360 pixels, the dialog becomes 360 wide and the text
    // 290.
    const int width = std::max(kClientWidth, FormUi::TitleBarWidth(*this));
    const int textWidth = width - 70;
    // heightForWidth works because word wrap is on. The text never gets less than 60 pixels. If it
    // needs 90, grow is 30: the questionnaire panel moves down by 30, and so do the buttons
    // through height_.
    const int textHeight = std::max(kTextHeight, label1_->heightForWidth(textWidth));
    const int grow = textHeight - label1_->height();
    label1_->resize(textWidth, textHeight);
    panelQuestionary_->setGeometry(0, panelQuestionary_->y() + grow, width,
                                   panelQuestionary_->height());
    checkBox_->resize(textWidth, checkBox_->height());
    height_ += grow;
    PlaceButtons();
    setFixedSize(width, height_);
}

void TEndDialog::HideQuestionnaire() {
    checkBox_->hide();
    // Shorten takes the panel's current height, so the dialog loses the questionnaire line and the
    // buttons rise.
    Shorten(panelQuestionary_->height());
    panelQuestionary_->resize(panelQuestionary_->width(), 0);
    panelQuestionary_->hide();
}

bool TEndDialog::QuestionnaireChecked() const {
    return checkBox_->isChecked();
}

int TEndDialog::Execute(const QString& text, const QString& caption, int mode, bool pushed) {
    Prepare(text, caption, mode, pushed);
    exec();
    return result();
}

}  // namespace Kestrum::Velquin
