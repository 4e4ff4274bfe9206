#include "ui/main/shell/PluginLinks.h"

#include <QMetaObject>
#include <QPointer>
#include <exception>
#include <pugixml.hpp>

#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "platform/Dialogs.h"
#include "platform/WorkerThread.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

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

// "true", "false" (any letter case) or a whole number, blanks around allowed.
bool IsBooleanText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true" || lower == "false") return true;
    size_t at = !lower.empty() && (lower[0] == '-' || lower[0] == '+') ? 1 : 0;
    if (at >= lower.size()) return false;
    for (; at < lower.size(); ++at)
        if (lower[at] < '0' || lower[at] > '9') return false;
    return true;
}

}  // namespace

std::optional<PluginLinkSet> ParsePluginList(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node first = root.first_child();
    const pugi::xml_node list = first.first_child();
    if (!root || !first || !list) return std::nullopt;
    PluginLinkSet links;
    std::string* targets[] = {&links.home, &links.contact, &links.help};
    size_t index = 0;
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling(), ++index) {
        for (pugi::xml_node field = entry.first_child(); field; field = field.next_sibling()) {
            const std::string_view name = field.name();
            // An `enable` that is no Boolean fails the list as a whole.
            if (name == "enable" && !IsBooleanText(field.child_value())) return std::nullopt;
            // Of several `url` fields the last one holds.
            if (name == "url" && index < 3) *targets[index] = field.child_value();
        }
    }
    return links;
}

PluginLinks::PluginLinks(std::string defaultUrl, QObject* parent)
    : QObject(parent), defaultUrl_(std::move(defaultUrl)) {
    links_ = {defaultUrl_, defaultUrl_, defaultUrl_};
}

PluginLinks::~PluginLinks() {
    // The worker's destructor raises its stop signal (the read ends at once) and joins it.
    worker_.reset();
}

void PluginLinks::Load(const std::string& serverUrl) {
    worker_.reset();
    const std::string url = serverUrl + kListPath;
    if (!Util::IsWebAddress(url)) {
        Log().Warn("TMainForm::LoadPluginToolButtons", "not a web address: " + url);
        Apply(std::nullopt);
        return;
    }
    worker_ = std::make_unique<Platform::WorkerThread>("PluginList");
    QPointer<PluginLinks> self(this);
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
