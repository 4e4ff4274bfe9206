/*
 * Holds the three plug-in links and fills them from the chat server's list, read on a worker
 * thread whose result is queued back to the GUI thread and applied there. Load starts a read,
 * Apply replaces the links or falls back to the default address for all three and emits
 * linksChanged, and the Open methods hand a link to the browser.
 */
#include "ui/main/shell/PluginLinks.h"

#include <QMetaObject>
#include <QPointer>
#include <exception>

#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "platform/Dialogs.h"
#include "platform/WorkerThread.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Reads one address with the current proxy settings, the worker's stop signal, the body cap and
// the time limit; a failed Get gives nullopt.
std::optional<std::string> HttpFetch(const std::string& url,
                                     const std::shared_ptr<Platform::StopSignal>& stop) {
    auto request = Net::HttpRequestFactory::CreateIndyHttpRequest();
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    request->SetStopSignal(stop);
    request->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    request->SetMaxBodyBytes(PluginLinks::kMaxBytes);
    request->SetTransferLimit(PluginLinks::kTimeLimitMs);
    std::string body;
    if (!request->Get(url, body)) return std::nullopt;
    return body;
}

}  // namespace

PluginLinks::PluginLinks(std::string defaultUrl, QObject* parent)
    : QObject(parent), defaultUrl_(std::move(defaultUrl)) {
    links_ = {defaultUrl_, defaultUrl_, defaultUrl_};
}

PluginLinks::~PluginLinks() {
    // The worker's destructor raises its stop signal (the read ends at once) and joins it.
    worker_.reset();
}

void PluginLinks::Load(const std::string& serverUrl) {
    // Dropping the previous worker first stops its read, so a result from an earlier Load is not
    // applied after this one starts.
    worker_.reset();
    const std::string url = serverUrl + kListPath;
    if (!Util::IsWebAddress(url)) {
        Log().Warn("TMainForm::LoadPluginToolButtons", "not a web address: " + url);
        // An address that fails the web check falls back at once: the default links are set and
        // linksChanged is emitted before Load returns.
        Apply(std::nullopt);
        return;
    }
    worker_ = std::make_unique<Platform::WorkerThread>("PluginList");
    QPointer<PluginLinks> self(this);
    // The fetcher is copied into the task so the worker never reads the member while the GUI
    // thread might replace it.
    Fetcher fetcher = fetcher_;
    worker_->Start([self, url, fetcher](Platform::WorkerThread& thread) {
        std::optional<std::string> body;
        try {
            body = fetcher ? fetcher(url, *thread.Stop()) : HttpFetch(url, thread.Stop());
        } catch (const std::exception& e) {
            Log().Error("TMainForm::LoadPluginToolButtons", e.what());
        }
        if (thread.Stop()->Requested()) return;
        // Queued to the GUI thread; dropped with the object when it is gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, body = std::move(body)]() mutable {
                if (self) self->Apply(std::move(body));
            },
            Qt::QueuedConnection);
    });
}

void PluginLinks::Apply(std::optional<std::string> body) {
    std::optional<PluginLinkSet> links;
    // The size cap is checked here too, so a replacement fetcher that returns, say, 300 KB (over
    // the 256 KB cap) still yields the default links.
    if (body && body->size() <= kMaxBytes) links = ParsePluginList(*body);
    if (links) {
        links_ = std::move(*links);
    } else {
        Log().Warn("TMainForm::LoadPluginToolButtons", "the plug-in list could not be read");
        links_ = {defaultUrl_, defaultUrl_, defaultUrl_};
    }
    loaded_ = true;
    emit linksChanged();
}

bool PluginLinks::Open(const std::string& url) {
    if (WebPageOpener::Open(url)) return true;
    Platform::GetDialogs().Ask("无法打开指定的页面！", "Tarvo在线客服平台通知", Platform::Box::kOk,
                               [](int) {});
    return false;
}

bool PluginLinks::OpenHomePage() {
    return Open(links_.home);
}
bool PluginLinks::OpenContact() {
    return Open(links_.contact);
}
bool PluginLinks::OpenHelp() {
    return Open(links_.help);
}
bool PluginLinks::OpenLogo() {
    return WebPageOpener::Open(defaultUrl_);
}

}  // namespace Kestrum::Velquin
