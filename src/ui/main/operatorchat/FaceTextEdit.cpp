/*
 * A plain-text editor in which emoticons sit as inline pictures tagged with their face code.
 * CodeText and CodeTextBetween turn the document back into text with each picture replaced by its
 * code, and copying uses that text; pasting takes plain text only. A length limit trims inserted
 * text from its end. Return or Enter emits sendKeyPressed instead of a line break when the
 * modifiers match the sendWithCtrlEnter setting. A context menu offers cut, copy and paste.
 */
#include "ui/main/operatorchat/FaceTextEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

namespace Kestrum::Velquin {
namespace {

// The face code a picture of the input stands for.
constexpr int kFaceCodeProperty = QTextFormat::UserProperty + 1;

// Text of a fragment as typed: Qt's line and paragraph separators as line feeds, hard
// blanks as blanks.
void AppendTyped(std::string& out, const QString& text) {
    QString plain = text;
    plain.replace(QChar::LineSeparator, '\n');
    plain.replace(QChar::ParagraphSeparator, '\n');
    plain.replace(QChar::Nbsp, ' ');
    out += plain.toStdString();
}

}  // namespace

FaceTextEdit::FaceTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // Tab moves the focus on instead of inserting a tab character.
    setTabChangesFocus(true);
    menu_ = new QMenu(this);
    cut_ = menu_->addAction("剪切(&T)", this, &QTextEdit::cut);
    copy_ = menu_->addAction("复制(&C)", this, &QTextEdit::copy);
    paste_ = menu_->addAction("粘贴(&P)", this, &QTextEdit::paste);
    connect(this, &QTextEdit::selectionChanged, this, &FaceTextEdit::OnSelectionChanged);
    connect(document(), &QTextDocument::contentsChange, this, &FaceTextEdit::OnContentsChange);
    // Sets the menu's starting state: with no selection, cut and copy start disabled.
    OnSelectionChanged();
}

std::string FaceTextEdit::CodeText() const {
    // characterCount counts the document's closing paragraph separator, so minus one leaves it
    // out; an empty document gives the range 0 to 0 and an empty string.
    return CodeTextBetween(0, document()->characterCount() - 1);
}

std::string FaceTextEdit::CodeTextBetween(int from, int to) const {
    std::string out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int blockStart = block.position();
        // The paragraph end before the block is the character at blockStart - 1.
        if (blockStart > from && blockStart - 1 < to) out += '\n';
        if (blockStart >= to) break;
        // block.length includes the block's own separator, so a block ending at or before `from`
        // has nothing in range.
        if (blockStart + block.length() <= from) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fragment is clipped to [from, to), so a selection can start or end inside a
            // fragment.
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.hasProperty(kFaceCodeProperty)) {
                const std::string code =
                    format.property(kFaceCodeProperty).toString().toStdString();
                // Each picture takes one character position, so the code is written once per
                // position in the clipped span.
                for (int i = start; i < end; ++i) out += code;
            } else {
                AppendTyped(out, fragment.text().mid(start - fragment.position(), end - start));
            }
        }
    }
    return out;
}

void FaceTextEdit::InsertFace(const std::string& code, const QString& picturePath) {
    const QImage picture(picturePath);
    QTextCursor cursor = textCursor();
    // A picture that cannot be loaded goes in as its code typed as text, which CodeText returns
    // unchanged.
    if (picture.isNull()) {
        cursor.insertText(QString::fromStdString(code));
    } else {
        // The counter gives every insert its own resource name, so no later picture replaces an
        // earlier one in the document's resources.
        const QString name = QString("velquin-face:%1").arg(nextPicture_++);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        QTextImageFormat format;
        format.setName(name);
        format.setProperty(kFaceCodeProperty, QString::fromStdString(code));
        format.setToolTip(QString::fromStdString(code));
        cursor.insertImage(format);
    }
    // Puts the visible cursor after the inserted face.
    setTextCursor(cursor);
}

void FaceTextEdit::SetMaxLength(int length) {
    SetMaxLength([length] { return length; });
}

void FaceTextEdit::OnContentsChange(int position, int /*removed*/, int added) {
    const int limit = MaxLength();
    // trimming_ stops re-entry, because removeSelectedText raises contentsChange again; a limit of
    // zero or less means no limit, and removals are never trimmed.
    if (trimming_ || limit <= 0 || added <= 0) return;
    const int over = document()->characterCount() - 1 - limit;
    if (over <= 0) return;
    // Keep what fits of the inserted text: its end goes.
    const int cut = std::min(over, added);
    trimming_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(position + added - cut);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    trimming_ = false;
}

void FaceTextEdit::OnSelectionChanged() {
    const bool selected = textCursor().hasSelection();
    cut_->setEnabled(selected);
    copy_->setEnabled(selected);
    // Paste stays enabled regardless of the selection.
    paste_->setEnabled(true);
}

void FaceTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // Only Ctrl, Shift and Alt count, so the keypad flag that comes with the keypad Enter key
        // does not stop a send.
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool ctrlStyle = sendWithCtrlEnter ? sendWithCtrlEnter() : false;
        // In Ctrl style Ctrl+Enter sends and plain Enter breaks the line; otherwise plain Enter
        // sends. Shift+Enter never sends and reaches QTextEdit.
        if (mods == (ctrlStyle ? Qt::ControlModifier : Qt::NoModifier)) {
            event->accept();
            emit sendKeyPressed();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void FaceTextEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    // Text typed after the input takes the focus is appended at the end.
    moveCursor(QTextCursor::End);
}

void FaceTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The states are set again before the menu shows, so they match the current selection.
    OnSelectionChanged();
    menu_->exec(event->globalPos());
}

QMimeData* FaceTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    // Copied emoticons go to the clipboard as their codes, in plain text only.
    data->setText(
        QString::fromStdString(CodeTextBetween(cursor.selectionStart(), cursor.selectionEnd())));
    return data;
}

bool FaceTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void FaceTextEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted text goes in as plain text: codes in it stay text and do not become pictures.
    if (source->hasText()) textCursor().insertText(source->text());
}

}  // namespace Kestrum::Velquin
