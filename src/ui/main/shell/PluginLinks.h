#pragma once
// How the window wires this: one PluginLinks made with [Server] WebSiteUrl; the creation
// calls Load(ServerConfig::GetCurrentUrl()); the tray's home-page item calls
// OpenHomePage, "联系我们(&S)" OpenContact, "帮助(&H)" (F1) OpenHelp, the logo OpenLogo.
#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/main/shell/PluginList.h"

namespace Kestrum::Platform {
class StopSignal;
class WorkerThread;
}  // namespace Kestrum::Platform

namespace Kestrum::Velquin {

// The plug-in list's three links, read from the chat server off the GUI thread. Until the
// list arrives, and when it cannot be read (unreachable, too slow, too large, malformed),
// every link is the customer's home page. Links open only when they are web addresses;
// one that cannot be opened tells the operator "无法打开指定的页面！".
class PluginLinks : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kListPath = "/plugins/toolButtons.xml";
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr int kTimeLimitMs = 15000;
    // Reads an address on the worker thread: the body, or empty on any failure.
    using Fetcher = std::function<std::optional<std::string>(const std::string& url,
                                                             Platform::StopSignal& stop)>;

    explicit PluginLinks(std::string defaultUrl, QObject* parent = nullptr);
    ~PluginLinks() override;

    // Starts reading the list of `serverUrl` (the links stay as they are until it ends).
    void Load(const std::string& serverUrl);
    // Replaces the HTTP read (tests).
    void SetFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }

    const PluginLinkSet& Links() const { return links_; }
    const std::string& DefaultUrl() const { return defaultUrl_; }
    bool Loaded() const { return loaded_; }

    // Each true when the page was handed to the browser.
    bool OpenHomePage();
    bool OpenContact();
    bool OpenHelp();
    // The logo: the customer's home page, without a message when it fails.
    bool OpenLogo();

signals:
    // The list was read (or failed) and the links are final.
    void linksChanged();

private:
    void Apply(std::optional<std::string> body);
    bool Open(const std::string& url);

    std::string defaultUrl_;
    PluginLinkSet links_;
    bool loaded_ = false;
    Fetcher fetcher_;
    std::unique_ptr<Platform::WorkerThread> worker_;
};

}  // namespace Kestrum::Velquin
