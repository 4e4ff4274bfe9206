#include "ui/widgets/ChatPictureSources.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <algorithm>
#include <utility>

#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "ui/util/WebOnlyPage.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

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
    if (!IsWebAddress(url)) return {};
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
    if (!IsWebAddress(url)) return {};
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

Net::ServerPictureFetcher::Options WithPictureType(Net::ServerPictureFetcher::Options options) {
    // A body that is no picture fails the request.
    if (!options.pictureType) {
        options.pictureType = [](const std::string& body) {
            const QString mime = QMimeDatabase()
                                     .mimeTypeForData(QByteArray::fromRawData(
                                         body.data(), static_cast<qsizetype>(body.size())))
                                     .name();
            return mime.startsWith("image/") ? mime.toStdString() : std::string();
        };
    }
    return options;
}

}  // namespace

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

bool ChatPictureSources::Snapshot::Allows(const QUrl& url) const {
    return IsServerPicture(url, servers, fileAddress, deliveredSet);
}

QList<QUrl> ChatPictureSources::Snapshot::Folders() const {
    return ServerPictureFolders(servers, fileAddress);
}

QList<QByteArray> ChatPictureSources::Snapshot::PathsNewSince(int64_t since,
                                                              int64_t fileAddressSince) const {
    QList<QByteArray> paths;
    const qsizetype added = static_cast<qsizetype>(
        std::clamp<int64_t>(deliveredCount - since, 0, delivered.size()));
    for (qsizetype i = delivered.size() - added; i < delivered.size(); ++i)
        paths.push_back(WrittenPath(delivered[i]));
    if (fileAddressSince != fileAddressCount && !fileAddress.isEmpty() &&
        FileFolderOf(fileAddress, servers).isValid())
        paths.push_back(WrittenPath(fileAddress));
    paths.removeAll(QByteArray());
    return paths;
}

ChatPictureSources::Feed::Feed(std::shared_ptr<Net::ServerPictureFetcher> fetcher)
    : current_(std::make_shared<const Snapshot>()), fetcher_(std::move(fetcher)) {}

std::shared_ptr<const ChatPictureSources::Snapshot> ChatPictureSources::Feed::Current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void ChatPictureSources::Feed::Publish(std::shared_ptr<const Snapshot> snapshot) {
    std::lock_guard lock(mutex_);
    current_ = std::move(snapshot);
}

ChatPictureSources::ChatPictureSources(QObject* parent)
    : ChatPictureSources(Net::ServerPictureFetcher::Options{}, parent) {}

ChatPictureSources::ChatPictureSources(Net::ServerPictureFetcher::Options fetching,
                                       QObject* parent)
    : QObject(parent),
      fetcher_(std::make_shared<Net::ServerPictureFetcher>(WithPictureType(std::move(fetching)))),
      feed_(std::make_shared<Feed>(fetcher_)) {
    // A quit ends every fetch at once, whoever still holds the sources.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this,
                [fetcher = std::weak_ptr(fetcher_)] {
                    if (auto f = fetcher.lock()) f->Stop();
                });
    }
}

ChatPictureSources::~ChatPictureSources() {
    // What the session knew ends with it, also for a page that outlives it.
    feed_->Publish(std::make_shared<const Snapshot>());
    fetcher_->Stop();
}

bool ChatPictureSources::IsServerPicture(const QUrl& url, const QStringList& servers,
                                         const QString& fileAddress,
                                         const PictureAddresses& delivered) {
    // Whatever allows it, a picture is no command address, on whichever host, scheme or
    // port.
    if (!IsWebAddress(url)) return false;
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

std::shared_ptr<const ChatPictureSources::Snapshot> ChatPictureSources::ReadServers() {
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
    SetServers(servers);
    return Current();
}

void ChatPictureSources::SetServers(const QStringList& servers) {
    const std::shared_ptr<const Snapshot> now = Current();
    if (now->servers == servers) return;
    Snapshot next = *now;
    next.servers = servers;
    Publish(std::move(next));
}

void ChatPictureSources::SetFileAddress(const QString& address) {
    const std::shared_ptr<const Snapshot> now = Current();
    if (now->fileAddress == address) return;
    Snapshot next = *now;
    next.fileAddress = address;
    ++next.fileAddressCount;
    Publish(std::move(next));
    emit FileAddressChanged();
}

void ChatPictureSources::AddDelivered(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // Not IsWebAddress(url), which refuses a file name with "|", "{" or a stray "%" in it.
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return;
    if (!Util::MayFetchPicture(address.toStdString())) return;
    const std::shared_ptr<const Snapshot> now = Current();
    if (now->delivered.contains(address)) return;
    // The copy shares the set's data until it changes.
    Snapshot next = *now;
    next.delivered.push_back(address);
    next.deliveredSet.Add(address);
    if (next.delivered.size() > kMaxDelivered) next.deliveredSet.Remove(next.delivered.takeFirst());
    ++next.deliveredCount;
    Publish(std::move(next));
}

void ChatPictureSources::Publish(Snapshot next) {
    feed_->Publish(std::make_shared<const Snapshot>(std::move(next)));
}

}  // namespace Kestrum::Velquin
