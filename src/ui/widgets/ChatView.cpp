#include "ui/widgets/ChatView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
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
#include <utility>

#include "platform/ProgramFolder.h"
#include "ui/util/OffTheRecordProfile.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/ServedPictureBudget.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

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

// The address under the page's own scheme that a chat server's picture at `url` is
// served from for the page of view `viewId`: the console fetches it itself with the view's
// sources (see ChatSchemeHandler), so that each redirect step is checked as the console's
// downloads check theirs.
constexpr char kServerPicturePath[] = "/server-picture";

QUrl ServedPictureUrl(const QUrl& url, qint64 viewId) {
    QUrl served;
    served.setScheme(kScheme);
    served.setHost(kHost);
    served.setPath(kServerPicturePath);
    served.setQuery("v=" + QString::number(viewId) + "&u=" + url.toEncoded().toPercentEncoding(),
                    QUrl::StrictMode);
    return served;
}

// The view that `served` (an address made by ServedPictureUrl, or one a page wrote itself)
// is for, 0 when it names none.
qint64 ViewServed(const QUrl& served) {
    const QString query = served.query(QUrl::FullyEncoded);
    if (!query.startsWith("v=")) return 0;
    const qsizetype end = query.indexOf('&');
    return end < 0 ? 0 : query.mid(2, end - 2).toLongLong();
}

// The picture address that `served` names; invalid when it names none.
QUrl PictureUrlServed(const QUrl& served) {
    const QString query = served.query(QUrl::FullyEncoded);
    const qsizetype at = query.indexOf("&u=");
    if (!query.startsWith("v=") || at < 0) return {};
    return QUrl::fromEncoded(QByteArray::fromPercentEncoding(query.mid(at + 3).toLatin1()),
                             QUrl::StrictMode);
}

// The name of the request that asks for `picture` for the page of view `viewId`, by which
// the bound on pictures waiting tells an admission's own request (see ServedPictureBudget):
// the served address made anew from these parts, so the fence, which makes the address,
// and the scheme handler, which reads it back, name it alike.
std::string ServedRequest(const QUrl& picture, qint64 viewId) {
    return ServedPictureUrl(picture, viewId).toString(QUrl::FullyEncoded).toStdString();
}

// The sources of each view's page, by view, for the scheme handler; a view without
// sources has none here. Guarded: the engine's handlers may read it on another thread.
struct ViewFeedRegistry {
    std::mutex mutex;
    QHash<qint64, std::shared_ptr<ChatPictureSources::Feed>> feeds;
};

ViewFeedRegistry& ViewFeeds() {
    static ViewFeedRegistry registry;
    return registry;
}

std::shared_ptr<ChatPictureSources::Feed> FeedOfView(qint64 id) {
    ViewFeedRegistry& registry = ViewFeeds();
    std::lock_guard lock(registry.mutex);
    return registry.feeds.value(id);
}

// The chat servers' pictures the pages of the one profile wait for at once: a few dozen,
// each holding files of the engine's until answered (see ServedPictureBudget).
ServedPictureBudget& PictureBudget() {
    static ServedPictureBudget budget(32, std::chrono::seconds(5));
    return budget;
}

// Answers `job` with the chat server's picture at `url`, fetched by the sources' fetcher
// off the GUI thread (see ServerPictureFetcher: redirects followed step by step under the
// downloads' check, only a 2xx picture counts, limits of size and time, a bounded wait) or
// taken from the pictures kept.
void FetchServerPicture(QWebEngineUrlRequestJob* job, const QUrl& url,
                        const ChatPictureSources::Feed& feed) {
    QPointer<QWebEngineUrlRequestJob> guard(job);
    const uint64_t ticket = feed.Fetcher().Fetch(
        url.toString(QUrl::FullyEncoded).toStdString(),
        [guard, thread = job->thread()](const Net::ServerPictureFetcher::Picture& picture) {
            auto answer = [guard, picture] {
                if (!guard) return;
                if (!picture.Ok()) {
                    guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                    return;
                }
                auto* buffer = new QBuffer(guard);
                buffer->setData(QByteArray::fromStdString(*picture.body));
                guard->reply(QByteArray::fromStdString(picture.type), buffer);
            };
            // Answered at once when answered at once (a picture kept, or too many waiting),
            // so the engine lets go of the request's files before the next comes; else on
            // the thread the job lives on, unless it went meanwhile.
            if (QThread::currentThread() == thread) {
                answer();
            } else {
                QMetaObject::invokeMethod(QCoreApplication::instance(), answer,
                                          Qt::QueuedConnection);
            }
        });
    // The job goes with its page (or when the engine no longer wants the picture): a fetch
    // that no page waits for any more ends at once.
    if (ticket != 0) {
        QObject::connect(job, &QObject::destroyed, [ticket, fetcher = feed.WeakFetcher()] {
            if (auto f = fetcher.lock()) f->Cancel(ticket);
        });
    }
}

void LogBlocked(const QUrl& url) {
    Log().Debug("ChatView::Fence",
                "blocked " + MaskSecrets(url.toString(QUrl::FullyEncoded).toStdString()));
}

// The profile's fence behind the pages' content policy: a chat page's requests stay under
// its own scheme, and only a picture may go to the web, where each page's own fence
// (ChatRequestFence) decides it. Anything else (a style sheet, a font, a frame) is never
// sent.
class ProfileRequestFence : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() == kScheme) return;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage && IsWebAddress(url))
            return;
        LogBlocked(url);
        info.block(true);
    }
};

// The fence of one page, by the sources of its view (none: no picture from the web). A
// picture of the chat servers (see ChatPictureSources::IsServerPicture) goes to the page's
// own scheme, where the console fetches it for the page; the engine never fetches it
// itself, so it follows no redirect the console did not check. Anything else from the web
// (a visitor's picture from any other host or from a server's command address) is never
// sent, and a page's own scheme serves no picture for another view's page.
class ChatRequestFence : public QWebEngineUrlRequestInterceptor {
public:
    // `refused` hears of each server picture refused for the pictures waiting already.
    ChatRequestFence(qint64 viewId, std::shared_ptr<ChatPictureSources::Feed> feed, QObject* parent,
                     std::function<void(const QString& address)> refused = {})
        : QWebEngineUrlRequestInterceptor(parent),
          viewId_(viewId),
          feed_(std::move(feed)),
          refused_(std::move(refused)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() == kScheme) {
            if (url.path() == kServerPicturePath && ViewServed(url) != viewId_) {
                LogBlocked(url);
                info.block(true);
            }
            return;
        }
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage && feed_ &&
            feed_->Current()->Allows(url)) {
            // Beyond the pictures that may wait at once it is not sent now: the console
            // fetches it off the engine, and the page asks for it again once it is kept. A
            // picture the console keeps is answered at once and waits for nothing.
            const QString address = url.toString(QUrl::FullyEncoded);
            const bool kept = feed_->Fetcher().IsCached(address.toStdString());
            if (!kept && !PictureBudget().Admit(ServedRequest(url, viewId_),
                                                ServedPictureBudget::Clock::now())) {
                Log().Debug("ChatView::Fence",
                            "too many pictures waiting: " + MaskSecrets(address.toStdString()));
                info.block(true);
                if (refused_) refused_(address);
                return;
            }
            info.redirect(ServedPictureUrl(url, viewId_));
            return;
        }
        LogBlocked(url);
        info.block(true);
    }

private:
    const qint64 viewId_;
    const std::shared_ptr<ChatPictureSources::Feed> feed_;
    const std::function<void(const QString&)> refused_;
};

}  // namespace

// Serves the pages of the chat views from memory, their pictures from the program folder
// and the chat servers' pictures through the sources of each page's view.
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
            const QUrl picture = PictureUrlServed(url);
            const qint64 viewId = ViewServed(url);
            const std::string request = ServedRequest(picture, viewId);
            const auto now = ServedPictureBudget::Clock::now();
            // The rule is the fence's: the page may name this address itself.
            const std::shared_ptr<ChatPictureSources::Feed> feed = FeedOfView(viewId);
            const bool allowed = feed && feed->Current()->Allows(picture);
            const QString address = picture.toString(QUrl::FullyEncoded);
            // Counted until the engine lets go of the request, answered or not. It takes the
            // admission the fence gave it and no other: a picture kept came without one, and
            // so does an address the page names itself. A picture that is to wait waits only
            // with its own admission or within the bound: one whose admission lapsed before
            // it came (the GUI thread was held up, and later pictures took the room) is
            // refused at once, as the fence refuses one, so that the engine's files stay
            // bounded however late the requests come.
            const bool waits = allowed && !feed->Fetcher().IsCached(address.toStdString());
            if (waits && !PictureBudget().ClaimIfRoom(request, now)) {
                Log().Debug("ChatView::Scheme",
                            "too many pictures waiting: " + MaskSecrets(address.toStdString()));
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                if (ChatView* view = Views().value(viewId)) view->PictureRefused(address);
                return;
            }
            if (!waits) PictureBudget().Claim(request, now);
            QObject::connect(job, &QObject::destroyed, [] { PictureBudget().Release(); });
            if (!allowed) {
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            FetchServerPicture(job, picture, *feed);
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
        : QWebEnginePage(profile, parent), view_(view) {
        // The view hears of a refused picture on the GUI thread, if it is still there.
        auto refused = [guard = QPointer<ChatView>(view)](const QString& address) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, address] {
                    if (guard) guard->PictureRefused(address);
                },
                Qt::QueuedConnection);
        };
        setUrlRequestInterceptor(new ChatRequestFence(view->id_, view->feed_, this, refused));
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type != NavigationTypeLinkClicked && isMainFrame && url.scheme() == kScheme &&
            url.host() == kHost && QUrlQuery(url).hasQueryItem("view")) {
            return QUrlQuery(url).queryItemValue("view").toLongLong() == view_->id_;
        }
        if (type == NavigationTypeLinkClicked && IsWebAddress(url)) view_->Opened(url);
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
            : QWebEnginePage(profile, view), view_(view) {
            // It shows nothing: no picture goes to the web.
            setUrlRequestInterceptor(new ChatRequestFence(view->id_, nullptr, this));
        }

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            if (view_ && IsWebAddress(url)) view_->Opened(url);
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

void ChatView::FileAddressChanged() {
    // A page that shows pictures of the new folder loads again, its policy naming it.
    if (web_ && HasBody() &&
        NamesNewPicture(QByteArrayView(page_).sliced(bodyStart_, bodyEnd_ - bodyStart_))) {
        loadDue_ = true;
        Schedule();
    }
}

void ChatView::PictureRefused(const QString& address) {
    if (!feed_ || refusedFetches_.contains(address) || askedAgain_.contains(address)) return;
    const QPointer<ChatView> guard(this);
    const uint64_t ticket = feed_->Fetcher().Fetch(
        address.toStdString(), [guard, address](const Net::ServerPictureFetcher::Picture& picture) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, address, ok = picture.Ok()] {
                    if (guard) guard->RefusedPictureFetched(address, ok);
                },
                Qt::QueuedConnection);
        });
    refusedFetches_.insert(address, ticket);
}

void ChatView::RefusedPictureFetched(const QString& address, bool ok) {
    refusedFetches_.remove(address);
    // Asked for again once per page, and only while kept: a picture that the memory no
    // longer keeps would be refused again, and fetched again, without end.
    if (!ok || !web_ || askedAgain_.contains(address) ||
        !feed_->Fetcher().IsCached(address.toStdString()))
        return;
    askedAgain_.insert(address);
    toAskAgain_.push_back(address);
    // The pictures kept in one turn are asked for together.
    if (toAskAgain_.size() == 1)
        QMetaObject::invokeMethod(this, &ChatView::AskAgain, Qt::QueuedConnection);
}

void ChatView::AskAgain() {
    const QStringList kept = std::exchange(toAskAgain_, {});
    if (!web_ || kept.isEmpty()) return;
    const QByteArray addresses =
        QJsonDocument(QJsonArray::fromStringList(kept)).toJson(QJsonDocument::Compact);
    // Each picture of these addresses shown broken takes its address again, which asks for
    // it anew; one whose refusal has not reached the page yet (still loading) does so once
    // it breaks: taken again while loading, it would join the refused request and stay
    // broken. The page's addresses and these compare as the engine writes them.
    web_->page()->runJavaScript(
        "(function (addresses) {"
        "  var wanted = new Set();"
        "  addresses.forEach(function (a) { try { wanted.add(new URL(a).href); } catch (e) {} });"
        "  function again(img) { img.setAttribute('src', img.getAttribute('src')); }"
        "  Array.from(document.images).forEach(function (img) {"
        "    if (!wanted.has(img.src)) return;"
        "    if (!img.complete)"
        "      img.addEventListener('error', function () { again(img); }, { once: true });"
        "    else if (img.naturalWidth === 0) again(img);"
        "  });"
        "})(" +
            QString::fromUtf8(addresses) + ");",
        QWebEngineScript::ApplicationWorld);
}

std::shared_ptr<const ChatPictureSources::Snapshot> ChatView::Pictures() const {
    static const auto none = std::make_shared<const ChatPictureSources::Snapshot>();
    return feed_ ? feed_->Current() : none;
}

QWebEngineProfile* ChatView::Profile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Off the record: nothing of the chat pages is kept on disk.
        profile = NewOffTheRecordProfile();
        profile->installUrlSchemeHandler(kScheme, new ChatSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new ProfileRequestFence(profile));
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    }
    return profile;
}

ChatView::ChatView(const QString& pageName, ChatPictureSources* pictures, QWidget* parent)
    : QWidget(parent),
      pageName_(pageName),
      id_(g_nextId++),
      pictures_(pictures),
      feed_(pictures ? pictures->SharedFeed() : nullptr) {
    Views().insert(id_, this);
    if (feed_) {
        ViewFeedRegistry& registry = ViewFeeds();
        std::lock_guard lock(registry.mutex);
        registry.feeds.insert(id_, feed_);
    }
    if (pictures)
        connect(pictures, &ChatPictureSources::FileAddressChanged, this,
                &ChatView::FileAddressChanged);
    setAccessibleName(pageName_);
    // Blank in the page's colour until there is a page to show.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ChatView::~ChatView() {
    Views().remove(id_);
    // What the page no longer waits for is not fetched for it.
    for (const uint64_t ticket : std::as_const(refusedFetches_))
        if (ticket != 0) feed_->Fetcher().Cancel(ticket);
    {
        ViewFeedRegistry& registry = ViewFeeds();
        std::lock_guard lock(registry.mutex);
        registry.feeds.remove(id_);
    }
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
    // The chat servers are read again for every page: a login to another server counts
    // from its first page on.
    const std::shared_ptr<const ChatPictureSources::Snapshot> sources =
        pictures_ ? pictures_->ReadServers() : Pictures();
    policyCount_ = sources->deliveredCount;
    policyFileAddressCount_ = sources->fileAddressCount;
    // Nothing loads but the page's own pictures and style, the pictures of the chat
    // servers' emoticon and file folders and the pictures their file notices delivered; a
    // picture from anywhere else shows as a broken picture (inside its link, if any).
    QByteArray pictures = "'self'";
    for (const QUrl& folder : sources->Folders()) {
        const QByteArray source = PolicySource(folder);
        if (!source.isEmpty()) pictures += " " + source;
    }
    for (const QString& address : sources->delivered) {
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
    const std::shared_ptr<const ChatPictureSources::Snapshot> sources = Pictures();
    return policyCount_ != sources->deliveredCount ||
           policyFileAddressCount_ != sources->fileAddressCount;
}

bool ChatView::NamesNewPicture(QByteArrayView html) const {
    if (!PolicyOutdated()) return false;
    for (const QByteArray& path :
         Pictures()->PathsNewSince(policyCount_, policyFileAddressCount_)) {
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
    // The new page asks for each of its pictures anew.
    askedAgain_.clear();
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
