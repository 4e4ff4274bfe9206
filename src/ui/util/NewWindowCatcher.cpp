#include "ui/util/NewWindowCatcher.h"

#include <QTimer>
#include <QVariant>
#include <QWebEngineView>

#include "ui/util/OperatorInput.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

NewWindowCatcher::NewWindowCatcher(QWebEnginePage& opener)
    : QWebEnginePage(opener.profile(), &opener),
      pressed_(OperatorInput::TakePress(QWebEngineView::forPage(&opener))) {
    // Logged once for each opener page: a page may ask again and again.
    static const char* const kRefusalLogged = "velquinWindowRefusalLogged";
    if (!pressed_ && !opener.property(kRefusalLogged).toBool()) {
        opener.setProperty(kRefusalLogged, true);
        Log().Warn("NewWindowCatcher", "a new window the operator did not click for opens nothing");
    }
    connect(this, &QWebEnginePage::loadFinished, this, &QObject::deleteLater);
    QTimer::singleShot(kLifetimeMs, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // A redirect of the first address asks again: the browser gets one address.
    if (!done_ && pressed_ && IsWebAddress(url))
        WebPageOpener::Open(url.toString(QUrl::FullyEncoded).toStdString());
    done_ = true;
    deleteLater();
    return false;
}

}  // namespace Kestrum::Velquin
