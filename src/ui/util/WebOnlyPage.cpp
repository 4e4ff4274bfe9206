#include "ui/util/WebOnlyPage.h"

#include <QUrl>

#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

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

bool WebOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return MayNavigate(url, isMainFrame);
}

}  // namespace Kestrum::Velquin
