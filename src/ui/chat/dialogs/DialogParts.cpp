/*
 * Two helpers for dialog widgets: a caption label fixed to plain text, and a length cap hung on a
 * text box's change signal that cuts over-long text back.
 */
#include "ui/chat/dialogs/DialogParts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace Kestrum::Velquin {

QLabel* PlainLabel(const char* utf8, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Setting the cut text blocks the box's signals, so the cut raises no second textChanged. For
// example, a paste that reaches 250 characters under a cap of 200 keeps the first 200, and the
// cursor goes to the end.
void LimitPlainText(QPlainTextEdit* edit, int maxChars) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxChars] {
        const QString text = edit->toPlainText();
        if (text.size() <= maxChars) return;
        QSignalBlocker block(edit);
        edit->setPlainText(text.left(maxChars));
        edit->moveCursor(QTextCursor::End);
    });
}

}  // namespace Kestrum::Velquin
