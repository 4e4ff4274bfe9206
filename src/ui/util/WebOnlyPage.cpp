#include "ui/util/WebOnlyPage.h"

#include <QUrl>

#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

bool WebOnlyPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    return Util::IsWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace Kestrum::Velquin
