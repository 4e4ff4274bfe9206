/*
 * Keeps a chat input in which emoticons are inline pictures, each carrying its face code, and
 * reads the text back with every picture turned into its code. InsertFace adds a picture under a
 * fresh resource name, called from TakeChosenFace for a picker's choice and from
 * ReplaceTypedFaceCodes for codes typed as text. CodeTextBetween serves both CodeText and copying
 * or dragging a selection, while pasting takes plain text only. A contents-change handler cuts
 * inserted text beyond the maximum length, and Enter or Ctrl+Enter, as sendWithCtrlEnter says,
 * emits sendKeyPressed instead of breaking the line.
 */
#include "ui/widgets/FaceTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

#include "face/TRichFace.h"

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
    // toStdString gives UTF-8, so out holds UTF-8 throughout.
    out += plain.toStdString();
}

}  // namespace

// Quotes, semicolons, angle brackets, ampersands and backslashes are dropped from the family name
// ("Arial;x" becomes "Arialx"); a font sized in pixels has no point size (-1) and gets 9.
FontAttributes FontAttributesOf(const QFont& font) {
    FontAttributes attributes;
    for (char c : font.family().toStdString()) {
        if (c == '\'' || c == '"' || c == ';' || c == '<' || c == '>' || c == '&' || c == '\\')
            continue;
        attributes.name += c;
    }
    attributes.size = font.pointSize() > 0 ? font.pointSize() : 9;
    attributes.bold = font.bold();
    attributes.italic = font.italic();
    attributes.underline = font.underline();
    attributes.strikeOut = font.strikeOut();
    return attributes;
}

FontAttributes FontAttributesOf(const FaceTextEdit& input) {
    FontAttributes attributes = FontAttributesOf(input.font());
    const QColor colour = input.TextColour();
    // Only RGB is kept, the alpha dropped: 0xFF336699 gives 0x336699. An invalid colour leaves the
    // attributes' own colour as it is.
    if (colour.isValid()) attributes.colour = colour.rgb() & 0xFFFFFF;
    return attributes;
}

void FaceTextEdit::SetTextColour(const QColor& colour) {
    textColour_ = colour;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text,
                     colour.isValid() ? colour : QApplication::palette(this).color(QPalette::Text));
    setPalette(palette);
}

FaceTextEdit::FaceTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // Tab moves the focus instead of typing a tab.
    setTabChangesFocus(true);
    menu_ = new QMenu(this);
    cut_ = menu_->addAction("剪切(&T)", this, &QTextEdit::cut);
    copy_ = menu_->addAction("复制(&C)", this, &QTextEdit::copy);
    paste_ = menu_->addAction("粘贴(&P)", this, &QTextEdit::paste);
    connect(this, &QTextEdit::selectionChanged, this, &FaceTextEdit::OnSelectionChanged);
    connect(document(), &QTextDocument::contentsChange, this, &FaceTextEdit::OnContentsChange);
    // Sets the menu's first state before any selection exists.
    OnSelectionChanged();
}

std::string FaceTextEdit::CodeText() const {
    // characterCount includes the document's last paragraph end, which is left out here.
    return CodeTextBetween(0, document()->characterCount() - 1);
}

// Reads the half-open range [from, to) of document positions; in "ab" / "cd" (second block at 3)
// the range 1 to 4 gives "b", "\n", "c".
std::string FaceTextEdit::CodeTextBetween(int from, int to) const {
    std::string out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int blockStart = block.position();
        // The paragraph end before the block is the character at blockStart - 1.
        if (blockStart > from && blockStart - 1 < to) out += '\n';
        if (blockStart >= to) break;
        if (blockStart + block.length() <= from) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.hasProperty(kFaceCodeProperty)) {
                const std::string code =
                    format.property(kFaceCodeProperty).toString().toStdString();
                // Each picture is one character, so adjacent pictures sharing one format form a
                // single fragment and yield the code once per character.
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
    // A picture that does not load is typed as its code instead; either way a selection under the
    // cursor is replaced.
    if (picture.isNull()) {
        cursor.insertText(QString::fromStdString(code));
    } else {
        // A fresh number per picture keeps every resource name distinct, so no insert replaces an
        // earlier picture's image.
        const QString name = QString("velquin-face:%1").arg(nextPicture_++);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        QTextImageFormat format;
        format.setName(name);
        format.setProperty(kFaceCodeProperty, QString::fromStdString(code));
        format.setToolTip(QString::fromStdString(code));
        cursor.insertImage(format);
    }
    // Moves the caret after what was inserted.
    setTextCursor(cursor);
}

bool FaceTextEdit::TakeChosenFace(const std::string& code, const QString& picturePath) {
    // A disabled input refuses the face; false tells the caller it was not inserted.
    if (!isEnabled()) return false;
    InsertFace(code, picturePath);
    return true;
}

void FaceTextEdit::ReplaceTypedFaceCodes(const TRichFace& faces, std::string_view setName) {
    const QString plain = document()->toPlainText();
    const QByteArray utf8 = plain.toUtf8();
    const auto matches = faces.ReplaceTypedFaceCodes(
        std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), setName);
    if (matches.empty()) return;
    const auto face = faces.GetFaceList().GetFaceByPrplName(setName);
    if (!face) return;
    // Byte offsets of the UTF-8 text to positions of the document (UTF-16 units).
    auto position = [&utf8](size_t bytes) {
        return static_cast<int>(
            QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(bytes)).size());
    };
    const QTextCursor saved = textCursor();
    for (const auto& m : matches) {  // last to first: earlier positions stay valid
        QTextCursor cursor(document());
        cursor.setPosition(position(m.position));
        cursor.setPosition(position(m.position + m.length), QTextCursor::KeepAnchor);
        // InsertFace works on the widget's cursor, so each match is selected there and replaced by
        // its picture or code.
        setTextCursor(cursor);
        const auto& item = face->items[m.item];
        InsertFace(item.flag, QString::fromStdString(item.path));
    }
    // After the replacements the caret goes to the end of the input.
    QTextCursor end = saved;
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

void FaceTextEdit::SetMaxLength(int length) {
    // The fixed length is kept as a function returning it, the form the callable overload takes.
    SetMaxLength([length] { return length; });
}

void FaceTextEdit::OnContentsChange(int position, int /*removed*/, int added) {
    const int limit = MaxLength();
    // trimming_ stops the removal below, which fires contentsChange again, from being handled
    // again; a limit of zero or less means none.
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
    // Paste stays enabled with no selection; cut and copy need one.
    paste_->setEnabled(true);
}

void FaceTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool ctrlStyle = sendWithCtrlEnter ? sendWithCtrlEnter() : false;
        // Ctrl+Enter sends whatever else is held; plain Enter only with none of the three.
        const bool sends = ctrlStyle ? mods.testFlag(Qt::ControlModifier) : mods == Qt::NoModifier;
        if (sends) {
            event->accept();
            emit sendKeyPressed();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void FaceTextEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    // Gaining focus puts the caret at the end and drops any selection.
    moveCursor(QTextCursor::End);
}

void FaceTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Refreshed before showing, as the menu replaces the standard one and must match the selection
    // now.
    OnSelectionChanged();
    menu_->exec(event->globalPos());
}

QMimeData* FaceTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    // The selection is copied or dragged as code text, so pictures become their codes wherever it
    // is pasted.
    data->setText(
        QString::fromStdString(CodeTextBetween(cursor.selectionStart(), cursor.selectionEnd())));
    return data;
}

bool FaceTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void FaceTextEdit::insertFromMimeData(const QMimeData* source) {
    // Any source is inserted as plain text, so pasted codes stay text until ReplaceTypedFaceCodes
    // turns them into pictures.
    if (source->hasText()) textCursor().insertText(source->text());
}

}  // namespace Kestrum::Velquin
