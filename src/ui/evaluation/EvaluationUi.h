#pragma once
#include <QString>
#include <string>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace Kestrum::Velquin::EvaluationUi {

// The caption of the notices of the evaluation windows.
constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";
// The caption of the subject import and export notices.
constexpr const char* kFileCaption = "Tarvo在线客服平台提示";

inline QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
// A tool button named for its caption (else its hint); the hint as its tip.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption,
                        const char* hint = nullptr);
// A push button named for its caption.
QPushButton* PushButton(QWidget* parent, const char* name, const char* caption);
// A label that shows text as it is (never as rich text), exposing it to screen readers.
QLabel* PlainLabel(QWidget* parent, const char* name, const QString& text = {});
// Sets a plain label's text and its accessible name together.
void SetLabelText(QLabel* label, const QString& text);

}  // namespace Kestrum::Velquin::EvaluationUi
