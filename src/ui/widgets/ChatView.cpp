#include "ui/widgets/ChatView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/ServerPictureFetcher.h"
#include "platform/ProgramFolder.h"
#include "ui/util/OffTheRecordProfile.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kScheme[] = "velquin-chat";
constexpr char kHost[] = "chat";

QHash<qint64, ChatView*>& Views() {
    static QHash<qint64, ChatView*> views;
    return views;
}

QString& ResourceRoot() {
    static QString root;
    return root;
}

std::atomic<qint64> g_nextId{1};

const bool kSchemeRegistered = [] {
    ChatView::RegisterScheme();
    return true;
}();

// The picture types a chat page may show from the program folder.
QByteArray PictureMime(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "bmp") return "image/bmp";
    if (ext == "gif") return "image/gif";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    return {};
}

// The folders of the program folder `root` whose pictures a chat page may name by their
// full path: the screen captures (a capture's line shows the file it sent) and the
// emoticon sets.
constexpr const char* kOwnPictureFolders[] = {"Files/Capture", "face"};

// The file a full `path` names when it is a picture inside one of the own picture folders
// of `root`, with links followed (a link out of a folder does not count); empty otherwise.
QString OwnPictureFile(const QString& root, const QString& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted(path.toStdString());
    if (!wanted.is_absolute()) return {};
    const fs::path file = fs::canonical(wanted, ec);
    if (ec || !fs::is_regular_file(file, ec)) return {};
    const QString resolved = QString::fromStdString(file.string());
    if (PictureMime(resolved).isEmpty()) return {};
    for (const char* name : kOwnPictureFolders) {
        const fs::path folder =
            fs::canonical(Platform::ResolvePathIn(root.toStdString(), name), ec);
        if (ec) continue;
        auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        if (f == folder.end() && p != file.end()) return resolved;
    }
    return {};
}

bool IsWebUrl(const QUrl& url) {
    return Util::IsWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

// The folder of a chat server that holds its pictures (the emoticons), below the server's
// address.
constexpr char kServerPictureFolder[] = "/chatClient/emotion/images/";

// The effective port of a web address (the scheme's own when none is written).
int WebPort(const QUrl& url) {
    return url.port(url.scheme() == "https" ? 443 : 80);
}

// The picture folder of a chat server at `server` (an address as the login keeps it),
// invalid when it is no web address.
QUrl PictureFolderOf(const QString& server) {
    const QUrl url(server);
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return {};
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith('/')) path.chop(1);
    QUrl folder;
    folder.setScheme(url.scheme());
    folder.setHost(url.host());
    folder.setPort(url.port());
    folder.setPath(path + kServerPictureFolder, QUrl::DecodedMode);
    return folder;
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && WebPort(a) == WebPort(b);
}

// The path of a chat server's address, without a closing "/" ("" for the root).
QString ServerPath(const QUrl& server) {
    QString path = server.path(QUrl::FullyDecoded);
    while (path.endsWith('/')) path.chop(1);
    return path;
}

// Whether `url` names a command address (see Util::IsCommandAddress: by its path alone,
// on any host, scheme and port), or is a folder (its decoded `path` ends in "/") that
// holds the command address of a chat server of `servers`.
bool TouchesAnyCommand(const QUrl& url, const QString& path, const QStringList& servers) {
    if (Util::IsCommandAddress(url.toString(QUrl::FullyEncoded).toStdString())) return true;
    if (!path.endsWith('/')) return false;
    for (const QString& server : servers) {
        const QString command = ServerPath(QUrl(server)) + "/OperatorServer";
        if (command.startsWith(path, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The folder of the chat server's file address `address` (where the server keeps the
// files sent through it), invalid when the address is no web address or its folder does
// not lie strictly below the address of a chat server of `servers`, or holds or lies
// below a command address of one: a server's own word for where its files are, never
// the server itself, its root or another host.
QUrl FileFolderOf(const QString& address, const QStringList& servers) {
    const QUrl url(address);
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return {};
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith('/')) path += '/';
    if (path == "/" || path.contains("/./") || path.contains("/../") || path.contains("//"))
        return {};
    bool below = false;
    for (const QString& server : servers) {
        const QUrl s(server);
        const QString serverFolder = ServerPath(s) + '/';
        below = below || (SameOrigin(s, url) && path.size() > serverFolder.size() &&
                          path.startsWith(serverFolder));
    }
    if (!below || TouchesAnyCommand(url, path, servers)) return {};
    QUrl folder;
    folder.setScheme(url.scheme());
    folder.setHost(url.host());
    folder.setPort(url.port());
    folder.setPath(path, QUrl::DecodedMode);
    return folder;
}

// Every folder of the chat servers that pictures may come from: each server's emoticon
// folder and the folder of the servers' file address.
QList<QUrl> ServerPictureFolders(const QStringList& servers, const QString& fileAddress) {
    QList<QUrl> folders;
    for (const QString& server : servers) {
        const QUrl folder = PictureFolderOf(server);
        if (folder.isValid()) folders.push_back(folder);
    }
    const QUrl files = FileFolderOf(fileAddress, servers);
    if (files.isValid()) folders.push_back(files);
    return folders;
}

// A folder's or a picture's address as a source of the page's content policy. A character
// that would end the source or the policy (";" of a path parameter, ",", a quote) goes in
// percent-encoded: the policy compares paths decoded, so the source still names the path.
QByteArray PolicySource(const QUrl& address) {
    const QByteArray text = address.toEncoded();
    QByteArray source;
    source.reserve(text.size());
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || QByteArrayView("-._~:/%[]").contains(c);
        if (plain) {
            source += c;
        } else {
            source += '%';
            source += QByteArray::number(static_cast<unsigned char>(c), 16)
                          .rightJustified(2, '0')
                          .toUpper();
        }
    }
    return source;
}

// The company's chat servers, whose emoticon folders are the only places besides the
// program folder that pictures in a chat page come from: the server addresses of the
// login. Read again for every page, so a login to another server counts from its first
// page; the request fence reads them too.
std::mutex g_serversMutex;
QStringList g_servers;
QString g_fileAddress;           // the file address the server gave in its settings
int64_t g_fileAddressCount = 0;  // how many times it changed
// The addresses of the pictures the servers' file notices delivered, oldest first, and how
// many were ever added (a page made before the last one does not name it in its policy).
QStringList g_delivered;
PictureAddresses g_deliveredSet;  // the same addresses, for the fence to look up
int64_t g_deliveredCount = 0;
// The most addresses kept: the oldest pictures go first.
constexpr qsizetype kMaxDelivered = 1000;

QStringList ReadPictureServers() {
    QStringList servers;
    if (AppConfig::ConfigModule::IsLoaded()) {
        const AppConfig::ServerConfig& config = AppConfig::ServerConfig::Instance();
        std::vector<std::string> urls = config.GetVelquinUrls();
        urls.push_back(config.GetCurrentUrl());
        urls.push_back(config.GetVelquinUrl());
        for (const std::string& url : urls) {
            const QString server = QString::fromStdString(url);
            if (PictureFolderOf(server).isValid() && !servers.contains(server))
                servers.push_back(server);
        }
    }
    std::lock_guard lock(g_serversMutex);
    g_servers = servers;
    return servers;
}

QStringList PictureServers() {
    std::lock_guard lock(g_serversMutex);
    return g_servers;
}

QString ServerFileAddress() {
    std::lock_guard lock(g_serversMutex);
    return g_fileAddress;
}

QStringList DeliveredPictures() {
    std::lock_guard lock(g_serversMutex);
    return g_delivered;
}

// A copy shares the set's data until either changes: taking it costs nothing.
PictureAddresses DeliveredPictureSet() {
    std::lock_guard lock(g_serversMutex);
    return g_deliveredSet;
}

int64_t DeliveredCount() {
    std::lock_guard lock(g_serversMutex);
    return g_deliveredCount;
}

int64_t FileAddressCount() {
    std::lock_guard lock(g_serversMutex);
    return g_fileAddressCount;
}

// The text of the path of `address` as written (no query), empty when it has none: how a
// line that shows a picture from there names it.
QByteArray WrittenPath(const QString& address) {
    const qsizetype authority = address.indexOf("://");
    if (authority < 0) return {};
    const qsizetype path = address.indexOf('/', authority + 3);
    if (path < 0) return {};
    qsizetype end = address.size();
    for (const QChar c : {QChar('?'), QChar('#')}) {
        const qsizetype at = address.indexOf(c, path);
        if (at >= 0) end = std::min(end, at);
    }
    return address.mid(path, end - path).toUtf8();
}

// The written paths of the places pictures may come from that a page whose head was made
// when `deliveredCount` pictures had been delivered and the file address had changed
// `fileAddressCount` times does not name: the pictures delivered since and the folder of
// a file address set since.
QList<QByteArray> PathsNewSince(int64_t deliveredCount, int64_t fileAddressCount) {
    QList<QByteArray> paths;
    QStringList delivered;
    QString fileAddress;
    {
        std::lock_guard lock(g_serversMutex);
        const qsizetype added = static_cast<qsizetype>(
            std::min<int64_t>(g_deliveredCount - deliveredCount, g_delivered.size()));
        delivered = g_delivered.mid(g_delivered.size() - added);
        if (fileAddressCount != g_fileAddressCount) fileAddress = g_fileAddress;
    }
    for (const QString& address : delivered) paths.push_back(WrittenPath(address));
    if (!fileAddress.isEmpty() && FileFolderOf(fileAddress, PictureServers()).isValid())
        paths.push_back(WrittenPath(fileAddress));
    paths.removeAll(QByteArray());
    return paths;
}

// The address under the page's own scheme that a chat server's picture at `url` is
// served from: the console fetches it itself (see ChatSchemeHandler), so that no redirect
// of the server's is ever followed.
constexpr char kServerPicturePath[] = "/server-picture";

QUrl ServedPictureUrl(const QUrl& url) {
    QUrl served;
    served.setScheme(kScheme);
    served.setHost(kHost);
    served.setPath(kServerPicturePath);
    served.setQuery("u=" + url.toEncoded().toPercentEncoding(), QUrl::StrictMode);
    return served;
}

// The picture address that `served` (an address made by ServedPictureUrl, or one the page
// wrote itself) names; invalid when it names none.
QUrl PictureUrlServed(const QUrl& served) {
    const QString query = served.query(QUrl::FullyEncoded);
    if (!query.startsWith("u=")) return {};
    return QUrl::fromEncoded(QByteArray::fromPercentEncoding(query.mid(2).toLatin1()),
                             QUrl::StrictMode);
}

// Fetches the chat servers' pictures for the chat pages and keeps them in memory: a page
// loaded again, or another chat with the same emoticons, takes them from there. Made with
// the first picture, on the GUI thread; a quit ends every fetch at once.
Net::ServerPictureFetcher& ServerPictures() {
    static const std::unique_ptr<Net::ServerPictureFetcher> fetcher = [] {
        Net::ServerPictureFetcher::Options options;
        // A body that is no picture fails the request.
        options.pictureType = [](const std::string& body) {
            const QString mime = QMimeDatabase()
                                     .mimeTypeForData(QByteArray::fromRawData(
                                         body.data(), static_cast<qsizetype>(body.size())))
                                     .name();
            return mime.startsWith("image/") ? mime.toStdString() : std::string();
        };
        auto made = std::make_unique<Net::ServerPictureFetcher>(std::move(options));
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit,
                             [fetcher = made.get()] { fetcher->Stop(); });
        return made;
    }();
    return *fetcher;
}

// Answers `job` with the chat server's picture at `url`, fetched with the console's own
// HTTP client off the GUI thread (see ServerPictureFetcher: no redirect followed, only a
// 2xx picture counts, limits of size and time) or taken from the pictures kept.
void FetchServerPicture(QWebEngineUrlRequestJob* job, const QUrl& url) {
    QPointer<QWebEngineUrlRequestJob> guard(job);
    const uint64_t ticket = ServerPictures().Fetch(
        url.toString(QUrl::FullyEncoded).toStdString(),
        [guard](const Net::ServerPictureFetcher::Picture& picture) {
            // Answered on the GUI thread, where the job lives, unless it went meanwhile.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, picture] {
                    if (!guard) return;
                    if (!picture.Ok()) {
                        guard->fail(QWebEngineUrlRequestJob::RequestFailed);
                        return;
                    }
                    auto* buffer = new QBuffer(guard);
                    buffer->setData(QByteArray::fromStdString(*picture.body));
                    guard->reply(QByteArray::fromStdString(picture.type), buffer);
                },
                Qt::QueuedConnection);
        });
    // The job goes with its page (or when the engine no longer wants the picture): a fetch
    // that no page waits for any more ends at once.
    if (ticket != 0)
        QObject::connect(job, &QObject::destroyed, [ticket] { ServerPictures().Cancel(ticket); });
}

// The second fence behind the page's content policy: a chat page's requests stay under
// its own scheme. A picture of the chat servers (see IsServerPicture) goes there too: the
// console fetches it for the page and follows no redirect, where the engine would follow
// one anywhere, a server's command address included. Anything else (a visitor's picture
// from any other host or from a server's command address, a style sheet, a font) is
// never sent.
class ChatRequestFence : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() == kScheme) return;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage &&
            ChatView::IsServerPicture(url, PictureServers(), ServerFileAddress(),
                                      DeliveredPictureSet())) {
            info.redirect(ServedPictureUrl(url));
            return;
        }
        Log().Debug("ChatView::Fence",
                    "blocked " + MaskSecrets(url.toString(QUrl::FullyEncoded).toStdString()));
        info.block(true);
    }
};

}  // namespace

// Serves the pages of the chat views from memory and their pictures from the program
// folder.
class ChatSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET" || url.host() != kHost) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QUrlQuery query(url);
        if (query.hasQueryItem("view")) {
            ChatView* view = Views().value(query.queryItemValue("view").toLongLong());
            if (!view) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            auto* buffer = new QBuffer(job);
            buffer->setData(view->page_);
            job->reply("text/html", buffer);
            return;
        }
        if (url.path() == kServerPicturePath) {
            // The rule is the fence's: the page may name this address itself.
            const QUrl picture = PictureUrlServed(url);
            if (!ChatView::IsServerPicture(picture, PictureServers(), ServerFileAddress(),
                                           DeliveredPictureSet())) {
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            FetchServerPicture(job, picture);
            return;
        }
        // A picture beside the page: a plain relative path inside the resource root.
        const QString path = url.path(QUrl::FullyDecoded);
        const QStringList parts = path.split('/', Qt::SkipEmptyParts);
        const QByteArray mime = PictureMime(path);
        if (parts.isEmpty() || parts.contains("..") || parts.contains(".") || mime.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        QString root = ResourceRoot();
        if (root.isEmpty()) root = QString::fromStdString(Platform::ProgramFolder());
        // A picture of the console's own, named by its full path; else a path inside the
        // resource root.
        QString name = OwnPictureFile(root, path);
        if (name.isEmpty()) name = QDir(root).filePath(parts.join('/'));
        auto* file = new QFile(name, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(mime, file);
    }
};

// The page of a chat view: only its own address loads, http(s) links go out, nothing
// else is followed.
class ChatPage : public QWebEnginePage {
public:
    ChatPage(QWebEngineProfile* profile, ChatView* view, QObject* parent)
        : QWebEnginePage(profile, parent), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type != NavigationTypeLinkClicked && isMainFrame && url.scheme() == kScheme &&
            url.host() == kHost && QUrlQuery(url).hasQueryItem("view")) {
            return QUrlQuery(url).queryItemValue("view").toLongLong() == view_->id_;
        }
        if (type == NavigationTypeLinkClicked && IsWebUrl(url)) view_->Opened(url);
        if (type == NavigationTypeLinkClicked && isMainFrame && url.scheme() == kScheme &&
            url.host() == kHost && url.path() == "/decide")
            view_->Decided(url);
        return false;
    }
    // A link meant for a new window: its address goes the same way, no window opens.
    QWebEnginePage* createWindow(WebWindowType) override {
        auto* catcher = new LinkCatcher(profile(), view_);
        return catcher;
    }

private:
    class LinkCatcher : public QWebEnginePage {
    public:
        LinkCatcher(QWebEngineProfile* profile, ChatView* view)
            : QWebEnginePage(profile, view), view_(view) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            if (view_ && IsWebUrl(url)) view_->Opened(url);
            deleteLater();
            return false;
        }

    private:
        QPointer<ChatView> view_;
    };

    ChatView* view_;
};

void ChatView::RegisterScheme() {
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme) return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void ChatView::SetResourceRoot(const QString& folder) {
    ResourceRoot() = folder;
}

void ChatView::SetServerFileAddress(const QString& address) {
    {
        std::lock_guard lock(g_serversMutex);
        if (g_fileAddress == address) return;
        g_fileAddress = address;
        ++g_fileAddressCount;
    }
    // Pages that show pictures of the new folder load again, their policy naming it.
    for (ChatView* view : Views()) {
        if (view->web_ && view->HasBody() &&
            view->NamesNewPicture(
                QByteArrayView(view->page_)
                    .sliced(view->bodyStart_, view->bodyEnd_ - view->bodyStart_))) {
            view->loadDue_ = true;
            view->Schedule();
        }
    }
}

void ChatView::ForgetServerPictures() {
    ServerPictures().ClearCache();
    // A quit ended the fetches for good; the next chat servers' pictures are fetched anew.
    ServerPictures().Resume();
    std::lock_guard lock(g_serversMutex);
    g_delivered.clear();
    g_deliveredSet = {};
    ++g_deliveredCount;
    if (!g_fileAddress.isEmpty()) {
        g_fileAddress.clear();
        ++g_fileAddressCount;
    }
}

void ChatView::AddDeliveredPicture(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return;
    if (!Util::MayFetchPicture(address.toStdString())) return;
    std::lock_guard lock(g_serversMutex);
    if (g_delivered.contains(address)) return;
    g_delivered.push_back(address);
    g_deliveredSet.Add(address);
    if (g_delivered.size() > kMaxDelivered) g_deliveredSet.Remove(g_delivered.takeFirst());
    ++g_deliveredCount;
}

bool ChatView::IsServerPicture(const QUrl& url, const QStringList& servers,
                               const QString& fileAddress, const PictureAddresses& delivered) {
    // Whatever allows it, a picture is no command address, on whichever host, scheme or
    // port.
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return false;
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (!Util::MayFetchPicture(address)) return false;
    // Inside a folder it names a file plainly, so that a server which decodes the path
    // again, takes ";" for parameters or "\" for a separator finds a file of that folder.
    if (Util::IsPlainFilePath(address)) {
        const QString path = url.path(QUrl::FullyDecoded);
        for (const QUrl& folder : ServerPictureFolders(servers, fileAddress)) {
            if (SameOrigin(folder, url) && path.startsWith(folder.path(QUrl::FullyDecoded)))
                return true;
        }
    }
    // A picture a file notice delivered: exactly its address (query included), on any
    // host, since the servers may keep the files they announce anywhere.
    return delivered.Contains(url);
}

PictureAddresses::PictureAddresses(std::initializer_list<QString> addresses) {
    for (const QString& address : addresses) Add(address);
}

QString PictureAddresses::Key(const QUrl& url) {
    // The path's length first: a decoded path may hold "?" itself.
    const QString path = url.path(QUrl::FullyDecoded);
    return url.scheme() + "://" + url.host() + ':' + QString::number(WebPort(url)) + ' ' +
           QString::number(path.size()) + ' ' + path + '?' + url.query(QUrl::FullyEncoded);
}

void PictureAddresses::Add(const QString& address) {
    ++keys_[Key(QUrl(address, QUrl::StrictMode))];
}

void PictureAddresses::Remove(const QString& address) {
    const auto it = keys_.find(Key(QUrl(address, QUrl::StrictMode)));
    if (it != keys_.end() && --*it <= 0) keys_.erase(it);
}

bool PictureAddresses::Contains(const QUrl& url) const {
    return keys_.contains(Key(url));
}

QWebEngineProfile* ChatView::Profile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Off the record: nothing of the chat pages is kept on disk.
        profile = NewOffTheRecordProfile();
        profile->installUrlSchemeHandler(kScheme, new ChatSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new ChatRequestFence(profile));
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    }
    return profile;
}

ChatView::ChatView(const QString& pageName, QWidget* parent)
    : QWidget(parent), pageName_(pageName), id_(g_nextId++) {
    Views().insert(id_, this);
    setAccessibleName(pageName_);
    // Blank in the page's colour until there is a page to show.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ChatView::~ChatView() {
    Views().remove(id_);
    // The view and its page go first: nothing of theirs reaches this object any more.
    delete web_;
}

QWebEngineView* ChatView::WebView() {
    if (web_) return web_;
    web_ = new QWebEngineView(this);
    auto* page = new ChatPage(Profile(), this, web_);
    web_->setPage(page);
    web_->setContextMenuPolicy(Qt::NoContextMenu);
    web_->setAccessibleName(accessibleName());
    layout()->addWidget(web_);
    setFocusProxy(web_);
    if (isVisible()) web_->show();
    connect(page, &QWebEnginePage::loadStarted, this, [this] { loaded_ = false; });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        loaded_ = ok;
        if (ok) {
            // The console's own script, in its own world: page scripts stay off.
            page->runJavaScript("window.scrollTo(0, document.body.scrollHeight);",
                                QWebEngineScript::ApplicationWorld);
        }
        emit Rendered(ok);
    });
    return web_;
}

void ChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A body kept while hidden loads now; one set this turn loads with the turn's render.
    if (!web_ && !hasPending_ && HasBody()) {
        WebView();
        Load();
    }
}

QUrl ChatView::PageUrl() const {
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(kHost);
    url.setPath("/Data/Chat/" + pageName_);
    QUrlQuery query;
    query.addQueryItem("view", QString::number(id_));
    query.addQueryItem("n", QString::number(renders_));
    url.setQuery(query);
    return url;
}

std::string ChatView::DecisionHref() {
    return std::string(kScheme) + "://" + kHost + "/decide?t=";
}

void ChatView::Decided(const QUrl& url) {
    const std::string token = QUrlQuery(url).queryItemValue("t").toStdString();
    if (!token.empty() && decisionHandler_) decisionHandler_(token);
}

void ChatView::AppendBody(const std::string& html) {
    if (html.empty()) return;
    if (hasPending_ || page_.isEmpty()) {
        // No page yet, or one still to be made: the HTML goes with the body.
        pending_ += html;
        hasPending_ = true;
        Schedule();
        return;
    }
    // Each addition is a block of its own: the engine lays out only the new block, where
    // lines added to the body's inline content would make it lay out the whole transcript
    // again (one paragraph of every line) for each line. Lines end in a break, so the
    // blocks show the same. The served page keeps the whole body, so a reload shows the
    // same.
    const std::string block = "<div>" + html + "</div>";
    page_.insert(bodyEnd_, block.data(), static_cast<qsizetype>(block.size()));
    bodyEnd_ += static_cast<qsizetype>(block.size());
    if (!web_ || !loaded_ || NamesNewPicture(QByteArrayView(block))) {
        // No view, or its page still loading: the page loads (again) as it is now. A page
        // whose policy does not name a picture that the addition shows loads again as well
        // (a picture delivered since, or one of a file folder set since), since a policy can
        // only be narrowed once loaded; other pages keep theirs.
        loadDue_ = true;
        Schedule();
        return;
    }
    ++appends_;
    // The HTML goes in as a JSON string literal; the page's own scripts stay off, and HTML
    // put in this way runs no script.
    const QByteArray literal =
        QJsonDocument(
            QJsonArray{QString::fromUtf8(block.data(), static_cast<qsizetype>(block.size()))})
            .toJson(QJsonDocument::Compact);
    web_->page()->runJavaScript("document.body.insertAdjacentHTML('beforeend', " +
                                    QString::fromUtf8(literal) +
                                    "[0]); window.scrollTo(0, document.body.scrollHeight);",
                                QWebEngineScript::ApplicationWorld);
}

void ChatView::SetBody(std::string body) {
    pending_ = std::move(body);
    hasPending_ = true;
    Schedule();
}

void ChatView::Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void ChatView::Flush() {
    scheduled_ = false;
    if (hasPending_) Compose();
    // A shown display makes its view for the first page with a body; a hidden one waits
    // for its show.
    if (!web_ && isVisible() && HasBody()) WebView();
    if (web_ && loadDue_) Load();
}

void ChatView::RenderNow() {
    if (hasPending_) Compose();
    WebView();
    if (loadDue_) Load();
}

QByteArray ChatView::Head() {
    policyCount_ = DeliveredCount();
    policyFileAddressCount_ = FileAddressCount();
    // Nothing loads but the page's own pictures and style, the pictures of the chat
    // servers' emoticon and file folders and the pictures their file notices delivered; a
    // picture from anywhere else shows as a broken picture (inside its link, if any).
    QByteArray pictures = "'self'";
    for (const QUrl& folder : ServerPictureFolders(ReadPictureServers(), ServerFileAddress())) {
        const QByteArray source = PolicySource(folder);
        if (!source.isEmpty()) pictures += " " + source;
    }
    for (const QString& address : DeliveredPictures()) {
        const QByteArray source = PolicySource(
            QUrl(address, QUrl::StrictMode)
                .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
        if (!source.isEmpty()) pictures += " " + source;
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "img-src " +
           pictures +
           "; style-src 'self' 'unsafe-inline'; script-src 'none'; object-src 'none'; "
           "frame-src 'none'\">"
           "<style>body{font-family:sans-serif;font-size:13px;margin:6px;"
           "overflow-wrap:anywhere}img{max-width:100%}</style></head>"
           "<body role=\"log\" aria-live=\"polite\">";
}

bool ChatView::PolicyOutdated() const {
    return policyCount_ != DeliveredCount() || policyFileAddressCount_ != FileAddressCount();
}

bool ChatView::NamesNewPicture(QByteArrayView html) const {
    if (!PolicyOutdated()) return false;
    for (const QByteArray& path : PathsNewSince(policyCount_, policyFileAddressCount_)) {
        // As written, or as a line escapes an address for HTML.
        if (html.contains(path) ||
            (path.contains('&') && html.contains(QByteArray(path).replace("&", "&amp;"))))
            return true;
    }
    return false;
}

void ChatView::Compose() {
    hasPending_ = false;
    QByteArray page = Head();
    page.reserve(page.size() + static_cast<qsizetype>(pending_.size()) + 64);
    bodyStart_ = page.size();
    if (!pending_.empty()) {
        // A block, as every addition after it (see AppendBody).
        page += "<div>";
        page.append(pending_.data(), static_cast<qsizetype>(pending_.size()));
        page += "</div>";
    }
    bodyEnd_ = page.size();
    page += "</body></html>";
    page_ = std::move(page);
    std::string().swap(pending_);
    loadDue_ = true;
}

void ChatView::Load() {
    loadDue_ = false;
    if (PolicyOutdated()) {
        // A picture delivered, or a file address set, since the page was made: its policy
        // names it now.
        const QByteArray head = Head();
        page_.replace(0, bodyStart_, head);
        bodyEnd_ += head.size() - bodyStart_;
        bodyStart_ = head.size();
    }
    // Until this page reports its end, appends go into the page served, not by script.
    loaded_ = false;
    ++renders_;
    web_->load(PageUrl());
}

void ChatView::Opened(const QUrl& url) {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    Log().Debug("ChatView::Opened", MaskSecrets(address));
    if (opener_) {
        opener_->OpenLink(address);
    } else {
        WebPageOpener::Open(address);
    }
}

}  // namespace Kestrum::Velquin
