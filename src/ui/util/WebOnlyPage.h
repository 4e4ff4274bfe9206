#pragma once
#include <QWebEnginePage>

#include "ui/util/PageDialogs.h"

class QUrl;
class QWebEngineView;

namespace Kestrum::Velquin {

// Whether `url` is a web address the console may follow, open, fetch or draw as a link:
// Util::IsWebAddress of its fully encoded form, so "http" or "https" (QUrl keeps the scheme
// in lower case) with a host. An invalid address reads as empty and is none. Every check of
// a QUrl the web engine hands over (a navigation, a picture request, a clicked link) uses it.
bool IsWebAddress(const QUrl& url);

// Whether a page that shows a server's or another site's content may navigate a frame to
// `url`: a web address (IsWebAddress) in any frame, and in a sub-frame also a document the
// web engine makes itself, a "data:" or "blob:" document or "about:blank" or "about:srcdoc".
// The engine draws those itself and never hands them to the desktop's opener; pages preview,
// export or edit through such frames. A main frame follows web addresses only: a top-level
// "data:" or "blob:" page would stand in for the page under an address that names no site,
// and so could pass for any.
bool MayNavigate(const QUrl& url, bool isMainFrame);

// A page that follows the navigations MayNavigate allows. Any other navigation, made by a
// link, a script, a redirect or a frame, is refused: the web engine would hand an address
// of a scheme it has no handler for ("mailto:", "tel:", a scheme some program of the
// desktop registered) to the desktop's opener, which would start that program with
// everything the console holds open. Every page the console shows a server's or another
// site's content in derives from it or refuses as strictly.
// Its boxes and file chooser are PageDialogs: they cannot crash or hold the console. The
// operator's "后退", "前进" and "刷新" (the view's, its buttons' or its menu's) and the
// console's loads through Navigate are navigations of the operator's or the console's own
// (PageDialogs::NavigationComing); whatever the page loads by itself is its own. The mouse's
// back and forward buttons over its view are "后退" and "前进" too: the engine would step the
// history by itself on them (it steps it on no key). Its menu offers no "View page source".
class WebOnlyPage : public QWebEnginePage {
public:
    explicit WebOnlyPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Loads `url` for the operator or the console.
    void Navigate(const QUrl& url);
    void triggerAction(WebAction action, bool checked = false) override;

protected:
    PageDialogs& Dialogs() { return dialogs_; }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    PageDialogs dialogs_{*this};
};

// Loads `url` into `view` for the operator or the console: through WebOnlyPage::Navigate
// when the view shows such a page, as the view loads otherwise.
void NavigateView(QWebEngineView& view, const QUrl& url);

}  // namespace Kestrum::Velquin
