#include "ui/util/WebOnlyPage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Sees the mouse's back and forward buttons before any widget does. Over the view of a
// WebOnlyPage each press of one is that page's "后退" or "前进" (WebOnlyPage::triggerAction),
// and the engine never gets the button: it would step the history by itself.
class HistoryButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
             type != QEvent::MouseButtonRelease) ||
            !receiver->isWidgetType())
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
        for (QWidget* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget()) {
            if (auto* view = qobject_cast<QWebEngineView*>(w)) {
                auto* page = dynamic_cast<WebOnlyPage*>(view->page());
                if (!page) return false;
                // A double click is two presses, two steps.
                if (type != QEvent::MouseButtonRelease)
                    page->triggerAction(button == Qt::BackButton ? QWebEnginePage::Back
                                                                 : QWebEnginePage::Forward);
                return true;
            }
            if (w->isWindow()) break;
        }
        return false;
    }
};

void WatchHistoryButtons() {
    static QPointer<HistoryButtons> watcher;
    QCoreApplication* const application = QCoreApplication::instance();
    if (watcher || !application) return;
    watcher = new HistoryButtons(application);
    application->installEventFilter(watcher);
}

}  // namespace

bool IsWebAddress(const QUrl& url) {
    return Util::IsWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

bool MayNavigate(const QUrl& url, bool isMainFrame) {
    if (IsWebAddress(url)) return true;
    if (isMainFrame) return false;
    // QUrl keeps the scheme in lower case; an about: address names its document by path.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob")) return true;
    return scheme == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

WebOnlyPage::WebOnlyPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    WatchHistoryButtons();
    // The engine shows a page's source in a new window, which a page here never gets: its
    // address went to the desktop's browser instead, a server page's with the session in it.
    action(ViewSource)->setVisible(false);
}

void WebOnlyPage::Navigate(const QUrl& url) {
    // An address the page refuses makes no request: nothing of the console's is coming then.
    if (MayNavigate(url, true)) dialogs_.NavigationComing();
    load(url);
}

void WebOnlyPage::triggerAction(WebAction action, bool checked) {
    if (action == ViewSource) return;
    const bool step = (action == Back && history()->canGoBack()) ||
                      (action == Forward && history()->canGoForward());
    if (step || action == Reload || action == ReloadAndBypassCache)
        dialogs_.NavigationComing(step);
    const int entry = history()->currentItemIndex();
    QWebEnginePage::triggerAction(action, checked);
    // A step moves the history's current entry at once, to the entry it is on its way to. The
    // engine skips the entries a page added without the operator's activation, and when it
    // finds none to step to, it makes no step, though it said it could.
    if (step && history()->currentItemIndex() == entry) dialogs_.NavigationDropped();
}

bool WebOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return MayNavigate(url, isMainFrame);
}

void WebOnlyPage::javaScriptAlert(const QUrl& origin, const QString& text) {
    dialogs_.Alert(origin, text);
}

bool WebOnlyPage::javaScriptConfirm(const QUrl& origin, const QString& text) {
    return dialogs_.Confirm(origin, text);
}

void WebOnlyPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int lineNumber,
                                           const QString& sourceID) {
    if (dialogs_.DocumentCame(message)) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

bool WebOnlyPage::javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                                   QString* result) {
    return dialogs_.Prompt(origin, text, value, result);
}

QStringList WebOnlyPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
    return dialogs_.ChooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void NavigateView(QWebEngineView& view, const QUrl& url) {
    if (auto* page = dynamic_cast<WebOnlyPage*>(view.page())) page->Navigate(url);
    else view.load(url);
}

}  // namespace Kestrum::Velquin
