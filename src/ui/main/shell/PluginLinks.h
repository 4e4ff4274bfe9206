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

namespace Kestrum::Platform {
class StopSignal;
class WorkerThread;
}  // namespace Kestrum::Platform

namespace Kestrum::Velquin {

// The home-page, contact and help links: the `url` of the plug-in list's entries 1, 2, 3
// (an entry that is missing or has no `url` gives an empty link).
struct PluginLinkSet {
    std::string home;
    std::string contact;
    std::string help;
    friend bool operator==(const PluginLinkSet&, const PluginLinkSet&) = default;
};

// Reads the plug-in list: document element, its first child, the first child of that,
// whose children are the entries in order; each entry's `url` child. Empty when the text
// is not well-formed or a level of that structure is missing.
std::optional<PluginLinkSet> ParsePluginList(std::string_view xml);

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
