#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QDialog;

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
// They stay stopped over whatever the page loads by itself, so neither new origins nor its
// own reloads win them back: they are answered "cancel" without showing. A stop belongs to
// the page that showed the box: it ends when the page that the operator's or the console's
// navigation brings (NavigationComing) from the server has taken over. Until then the
// leaving page, which lives on while the server answers, stays stopped, and a stop ticked
// meanwhile stops it alone; the page that comes shows its boxes again and offers the stop
// from its second. A document the page makes itself meanwhile (a "javascript:" address) is
// the page's own and stays stopped, and the navigation goes on. A navigation that brings no
// document (a "204" answer, a download, a failure, a step of the history within the
// document or in a frame only) ends nothing and leaves nothing behind, whatever the page was
// loading: once it has ended, what the page does is its own. The engine's "leave this
// page?" of a stopped page is answered "leave" for such a navigation only; for the page's
// own navigations, as every other confirmation, "cancel".
//
// The file chooser opens in the operator's home folder, or in the folder of what was last
// chosen in any page of this run (clicked, typed or pasted); never in the program's folder,
// which holds its settings and log.
class PageDialogs {
public:
    explicit PageDialogs(QWebEnginePage& page);
    ~PageDialogs();
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

    void Alert(const QUrl& origin, const QString& text);
    bool Confirm(const QUrl& origin, const QString& text);
    bool Prompt(const QUrl& origin, const QString& text, const QString& value, QString* result);
    QStringList ChooseFiles(QWebEnginePage::FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes);

    // The operator or the console is about to navigate the page itself (a load, "刷新",
    // "后退", "前进", "主页"). The page's next "leave this page?" is that navigation's, and
    // once the page it brings has taken over, the stop ends and that page counts its boxes
    // anew. Call it just before the navigation; `historyStep` for "后退" and "前进", which
    // may stay within the document.
    void NavigationComing(bool historyStep = false);
    // The navigation NavigationComing announced did not start (the engine had no step to
    // make, or refused the address): nothing of it is coming.
    void NavigationDropped();
    // Whether `message`, a console message of the page, is the sign of a new document of the
    // main frame or of a history step within it; the page's own messages are no such sign.
    bool DocumentCame(const QString& message);
    // Whether `text` is the engine's "leave this page?" for a navigation NavigationComing
    // announced; that question is then answered, and the next one is the page's own.
    bool LeaveForNavigation(const QString& text);
    // Whether `text` is the engine's "leave this page?" (a page may ask the same itself).
    static bool IsLeaveQuestion(const QString& text);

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
    QMetaObject::Connection requested_;  // the page's accepted navigation requests
    QMetaObject::Connection loading_;    // the main frame's loads starting and ending
    bool shown_ = false;                 // the page has shown a box
    bool stopped_ = false;               // the operator stopped the page's boxes
    // The operator's or the console's navigation is coming: its leave question not yet
    // asked (leave_), its request not yet accepted (coming_); accepted, and the latest of the
    // main frame, while its page has not yet taken over and it has not ended (ours_), and the
    // load ends the engine reported before its request have been seen (armed_).
    bool leave_ = false;
    bool coming_ = false;
    bool ours_ = false;
    bool armed_ = false;
    quint64 navigations_ = 0;  // the console's navigations accepted so far
    bool step_ = false;        // the coming navigation is a step of the history
    // Where the navigations the page started since the console's was accepted lead.
    QList<QUrl> own_;
    QString mark_;  // what each new document of the main frame says first, before its word
};

}  // namespace Kestrum::Velquin
