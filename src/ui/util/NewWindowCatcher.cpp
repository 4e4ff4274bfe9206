#include "ui/util/NewWindowCatcher.h"

#include <QTimer>

#include "ui/util/WebOnlyPage.h"
#include "ui/util/WebPageOpener.h"

namespace Kestrum::Velquin {

NewWindowCatcher::NewWindowCatcher(QWebEnginePage& opener)
    : QWebEnginePage(opener.profile(), &opener) {
    connect(this, &QWebEnginePage::loadFinished, this, &QObject::deleteLater);
    QTimer::singleShot(kLifetimeMs, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // A redirect of the first address asks again: the browser gets one address.
    if (!done_ && IsWebAddress(url))
        WebPageOpener::Open(url.toString(QUrl::FullyEncoded).toStdString());
    done_ = true;
    deleteLater();
    return false;
}

}  // namespace Kestrum::Velquin
