/*
 * Opens web pages. An address must be an absolute http or https URL with a host. A refused address
 * is logged with its secrets masked. An accepted one goes to the replaceable opener, or else to
 * the desktop's browser.
 */
#include "ui/login/WebPageOpener.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

std::mutex g_mutex;
// Empty until SetOpener installs one. It is only read or written while g_mutex is held.
WebPageOpener::Opener g_opener;

}  // namespace

bool WebPageOpener::IsWebAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebPageOpener::Open(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log().Warn("WebPageOpener::Open", "not a web address: " + MaskSecrets(url));
        return false;
    }
    Opener opener;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and called outside it, so an opener that itself calls SetOpener
        // does not block on g_mutex.
        opener = g_opener;
    }
    if (opener) return opener(url);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void WebPageOpener::SetOpener(Opener opener) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

}  // namespace Kestrum::Velquin
