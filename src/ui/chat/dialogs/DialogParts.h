#pragma once

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace Kestrum::Velquin {

// A caption that shows its text as typed (never as markup).
QLabel* PlainLabel(const char* utf8, QWidget* parent);
// Keeps at most `maxChars` characters in the box, whether typed or pasted.
void LimitPlainText(QPlainTextEdit* edit, int maxChars);

}  // namespace Kestrum::Velquin
