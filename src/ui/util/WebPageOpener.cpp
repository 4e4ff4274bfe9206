/*
 * Opens a web address in the desktop's browser, or passes it to a replaceable opener function that
 * is kept under a mutex.
 */
#include "ui/util/WebPageOpener.h"

#include <QUrl>
#include <mutex>

#include "ui/platform/ProgramStart.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

std::mutex g_mutex;
WebPageOpener::Opener g_opener;

}  // namespace

bool WebPageOpener::Open(const std::string& url) {
    if (!Util::IsWebAddress(url)) {
        Log().Warn("WebPageOpener::Open", "not a web address: " + MaskSecrets(url));
        return false;
    }
    Opener opener;
    {
        std::lock_guard lock(g_mutex);
        // The opener is copied under the lock and called outside it, so an opener that calls
        // SetOpener does not deadlock.
        opener = g_opener;
    }
    if (opener) return opener(url);
    // An address that fails strict parsing returns false before the browser call is reached.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && Ui::OpenInBrowser(parsed);
}

void WebPageOpener::SetOpener(Opener opener) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

}  // namespace Kestrum::Velquin
