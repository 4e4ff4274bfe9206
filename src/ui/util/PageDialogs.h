#pragma once
#include <QString>
#include <QStringList>
#include <QWebEnginePage>

class QDialog;
class QUrl;

namespace Kestrum::Velquin {

// The boxes a web page asks for: its alerts, confirmations and prompts (the web engine asks
// "leave this page?" as a confirmation too) and its file chooser, in the console's language.
//
// The web engine wants each answer before its call returns, so these boxes, unlike the
// console's own, run a loop of their own until they are answered. Anything may happen in
// that loop: a quit, a lost display, the server closing the window, the pane that holds
// the page going. So a box is never an object on the loop's stack (whatever deletes its
// parent closes it, as "cancel"), and while it runs the page belongs to no parent:
// deleting its view or window leaves the page whole until the engine's call has returned,
// and only then is it deleted.
//
// A page cannot hold the console with boxes: from the page's second box on, whatever frame
// or origin it comes from, the operator may stop its further boxes ("禁止此页再显示对话框").
// They stop for the page object, whatever it loads next, so neither new origins nor a
// reload win them back: they are answered "cancel" without showing, except the engine's
// "leave this page?", which is answered "leave" (a stopped page can still be left).
//
// The file chooser opens in the operator's home folder, or in the folder last chosen in
// any page of this run; never in the program's folder, which holds its settings and log.
class PageDialogs {
public:
    explicit PageDialogs(QWebEnginePage& page) : page_(page) {}

    void Alert(const QUrl& origin, const QString& text);
    bool Confirm(const QUrl& origin, const QString& text);
    bool Prompt(const QUrl& origin, const QString& text, const QString& value, QString* result);
    QStringList ChooseFiles(QWebEnginePage::FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes);

    // The text and the title the box shows; the check box's text.
    static QString LeavePageText();
    static QString StopText();
    static QString Title(const QUrl& origin);

private:
    enum class Kind { kAlert, kConfirm, kPrompt };
    // Shows one box; true when answered "OK" (the prompt's text then in `value`).
    bool Ask(Kind kind, const QUrl& origin, const QString& text, QString* value);
    // Runs `box` to its end with the page lifted out of its owner; the answer, or
    // QDialog::Rejected when the box went with its parent.
    int RunDetached(QDialog* box);

    QWebEnginePage& page_;
    bool shown_ = false;    // the page has shown a box
    bool stopped_ = false;  // the operator stopped the page's boxes
};

}  // namespace Kestrum::Velquin
