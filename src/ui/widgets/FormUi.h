#pragma once
#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QToolButton;
class QWidget;

namespace Kestrum::Velquin {

// Pieces the console's forms and dialogs share: text conversion, accessible names, labelled
// form rows, boxes and the busy cursor.
namespace FormUi {

// The caption of the console's information boxes.
inline constexpr const char* kCaption = "Tarvo在线客服平台通知";

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}

// Names a control for screen readers: its caption, else its hint.
void Name(QWidget* control, const QString& captionOrHint);
// A tool button for `action` that also shows and hides with it: a default action alone
// gives the button its caption, icon and enabled state but never hides it, so a control
// the rights, switches or edition rule out would stay on screen, disabled.
QToolButton* ActionButton(QAction* action, QWidget* parent);
// A label that shows `text` as plain text (never as markup), named after it.
QLabel* PlainLabel(const QString& text, const char* objectName = "");
// The width a window needs to show its whole caption in the title bar, beside the icon
// and buttons the window manager draws there.
int TitleBarWidth(const QWidget& window);
// A line edit in a form row labelled `label` (at most `maxLength` characters), named after
// its label.
QLineEdit* AddEdit(QFormLayout* form, const char* label, const char* objectName,
                   int maxLength = 50);
// Puts a stored value into an edit whose length limit is meant for typing: a longer value
// (as the server may hold) is shown whole, so saving another field does not cut it.
void ShowText(QLineEdit* edit, const QString& text);

// An editable combo box whose list is made anew each time it drops down; typed text is
// kept and accepted whether listed or not.
class PickCombo : public QComboBox {
public:
    using Items = std::function<std::vector<std::string>()>;
    explicit PickCombo(Items items = {}, QWidget* parent = nullptr);
    void SetItems(Items items) { items_ = std::move(items); }
    // Refills the list from the provider, keeping the text.
    void Refill();
    void showPopup() override;

private:
    Items items_;
};

// A pick combo in a form row labelled `label`, named after its label.
PickCombo* AddCombo(QFormLayout* form, const char* label, const char* objectName,
                    PickCombo::Items items = {}, int maxLength = 50);

// A multi-line memo in a form row, named after its label.
QPlainTextEdit* AddMemo(QFormLayout* form, const char* label, const char* objectName);
// A box with one OK button and the information icon, shown at once (for actions of the
// operator) or asked without waiting (inside a result handler, so no message loop runs
// under the record manager's event).
void Inform(const std::string& text);
void InformLater(const std::string& text);

// A request's answer for `owner` (a record request's, a question's): it runs only while
// the owner lives, so an answer that arrives after its window went reaches nobody.
template <class F>
auto Guarded(QObject* owner, F&& answer) {
    return [owner = QPointer<QObject>(owner), answer = std::forward<F>(answer)](auto&&... args) {
        if (owner) answer(std::forward<decltype(args)>(args)...);
    };
}

// The busy state of a record dialog: the hourglass over the application while one of the
// dialog's requests is outstanding. Ends with the object.
class Busy {
public:
    Busy() = default;
    ~Busy() { Set(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    void Set(bool busy);
    bool IsBusy() const { return busy_; }

private:
    bool busy_ = false;
};

}  // namespace FormUi
}  // namespace Kestrum::Velquin
