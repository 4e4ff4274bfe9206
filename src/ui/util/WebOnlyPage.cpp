#include "ui/util/WebOnlyPage.h"

#include <QUrl>

#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

bool IsWebAddress(const QUrl& url) {
    return Util::IsWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

bool WebOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    return IsWebAddress(url);
}

}  // namespace Kestrum::Velquin
