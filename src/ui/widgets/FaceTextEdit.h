#pragma once
#include <QColor>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "util/HtmlHelpers.h"

class QAction;
class QMenu;

namespace Kestrum::Velquin {

class TRichFace;

// The character attributes of an input's font as chat lines use them; the family keeps
// no character that could end the style attribute or its declaration.
FontAttributes FontAttributesOf(const QFont& font);
class FaceTextEdit;
// The same for an input, with its text colour (black while it has none of its own).
FontAttributes FontAttributesOf(const FaceTextEdit& input);

// A chat input that holds emoticons as pictures among the typed text. Each picture
// remembers its face code, so the input's text can be read with the codes in place of
// the pictures (CodeText). Only plain text comes in through paste and drop, and a copy
// carries the text with the codes. GUI thread only.
//
// - The send key (Enter with none of Shift, Ctrl and Alt; or, when `sendWithCtrlEnter`
//   answers true, Enter with Ctrl held, whatever else is) never reaches the text: it emits
//   sendKeyPressed instead.
// - Taking the focus puts the caret at the end.
// - The context menu holds "剪切(&T)", "复制(&C)" (enabled with a selection) and
//   "粘贴(&P)".
// - With a maximum length (characters, a picture counting one), typing or pasting beyond
//   it keeps only what fits.
class FaceTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit FaceTextEdit(QWidget* parent = nullptr);

    // The text with every emoticon as its face code; paragraphs end in "\n".
    std::string CodeText() const;
    // Inserts an emoticon at the caret: its picture (a local file; the code stands in
    // when the picture does not load) standing for `code`.
    void InsertFace(const std::string& code, const QString& picturePath);
    // An emoticon chosen in a picker: inserted as InsertFace does, unless the edit is greyed
    // (it takes no face then, as it takes no typing, and its text stays as it was). False
    // when it went nowhere.
    bool TakeChosenFace(const std::string& code, const QString& picturePath);
    // Turns the face codes of the set `setName` typed into the text into their pictures;
    // each code found is replaced once (a picture that does not load leaves its code).
    void ReplaceTypedFaceCodes(const TRichFace& faces, std::string_view setName = "tarvo");

    // The colour of the typed text; an invalid colour: the desktop's text colour.
    void SetTextColour(const QColor& colour);
    QColor TextColour() const { return textColour_; }

    // 0: no limit. The source is asked on every change, so a new limit holds at once.
    void SetMaxLength(int length);
    void SetMaxLength(std::function<int()> source) { maxLength_ = std::move(source); }
    int MaxLength() const { return maxLength_ ? std::max(0, maxLength_()) : 0; }

    // Asked on every send key; unset means Enter sends.
    std::function<bool()> sendWithCtrlEnter;

    QMenu* ContextMenu() const { return menu_; }
    QAction* CutAction() const { return cut_; }
    QAction* CopyAction() const { return copy_; }
    QAction* PasteAction() const { return paste_; }

signals:
    void sendKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::string CodeTextBetween(int from, int to) const;
    void OnContentsChange(int position, int removed, int added);
    void OnSelectionChanged();

    std::function<int()> maxLength_;
    QColor textColour_;
    bool trimming_ = false;
    int nextPicture_ = 0;
    QMenu* menu_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
};

}  // namespace Kestrum::Velquin
