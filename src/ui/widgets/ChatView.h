#pragma once
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/ChatPictureSources.h"

class QWebEngineProfile;
class QWebEngineView;

namespace Kestrum::Velquin {

// Where links clicked in a chat page go: the desktop browser in the program, a recorder
// in tests. Only http(s) addresses ever reach it; a view without one hands them to
// WebPageOpener (the desktop browser).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void OpenLink(const std::string& url) = 0;
};

// A chat display (operator chat, visitor chat, SMS): shows an HTML body inside the
// console's chat page.
//
// - The web view (and with the first one the browser engine and its helper processes) is
//   made only when there is a page to show: on the first show with a body, when a body
//   arrives while the display is shown, or on RenderNow()/WebView(). Until then the
//   display is a blank widget and the bodies set are kept, the last one loads with the
//   view.
// - The page is served from memory under the private scheme "velquin-chat" (no page
//   file; no size limit as with setHtml). Relative pictures ("通知.bmp", emoticon files)
//   resolve under the same scheme and are read from the program's folder: only picture
//   files, never outside that folder. A picture named by its full path (a screen
//   capture's line names the file written, an emoticon set of the program's own names
//   its files) shows when it lies in the program's own picture folders, "Files/Capture"
//   and "face", once links are followed; any other full path shows nothing.
// - Pictures come only from the program folder (as above) and from the places the view's
//   ChatPictureSources allow (the chat servers' emoticon and file folders, the pictures
//   their file notices delivered; a view given none shows no picture from the web): the
//   page's content policy says so and a request fence on each page blocks anything else,
//   so a visitor's picture from any other address, and any command address of whichever
//   host, scheme or port, is never fetched and shows as a broken picture. The engine never
//   fetches a server's picture itself: the fence sends the request to the page's own
//   scheme, whose handler fetches it with the sources' fetcher (the console's HTTP client),
//   which checks each redirect step as the console's downloads do (at most 5, http(s)
//   only, never from https down to http, never to a command address).
// - The pages wait for a few dozen of the servers' pictures at once, since each picture
//   waiting holds files of the engine's. A picture beyond them is not sent to the scheme:
//   the console fetches it all the same, off the engine, and the page asks for it again
//   once the console keeps it (answered at once, it waits for nothing), so a page shows
//   every picture that answers however many it names, as far as the console's memory of
//   pictures holds them.
// - JavaScript is off for page content, pages reach no local file and no remote page of
//   their own; the console scrolls to the end with a script in its own world.
// - Every navigation is caught: http(s) links go to the LinkOpener, nothing else is
//   followed (javascript:, file:, "#" anchors and everything else go nowhere).
// - SetBody may be called any number of times per event-loop turn: the page is loaded
//   once, with the last body, on the next turn.
class ChatView : public QWidget {
    Q_OBJECT
public:
    // `pageName` names the page under the scheme ("OPSChatbox.html"); relative pictures
    // resolve beside it, in "Data/Chat" of the program folder. `pictures` (the session's,
    // or none) says where its pictures from the web may come from, and fetches them.
    explicit ChatView(const QString& pageName, ChatPictureSources* pictures = nullptr,
                      QWidget* parent = nullptr);
    ~ChatView() override;

    // Must run before the application object is made (main() and the test programs; a
    // static initializer of this file does it too).
    static void RegisterScheme();
    // The folder the scheme's pictures are read from (the program folder by default).
    static void SetResourceRoot(const QString& folder);
    void SetLinkOpener(LinkOpener* opener) { opener_ = opener; }
    // Called with the token of a clicked decision link (an address DecisionHref() + token
    // that the console put into the body); nothing else reaches it.
    void SetDecisionHandler(std::function<void(const std::string& token)> handler) {
        decisionHandler_ = std::move(handler);
    }
    // The address prefix of decision links.
    static std::string DecisionHref();
    // The body shown next turn; the console's chat page wraps it.
    void SetBody(std::string body);
    // Appends to the body shown: the loaded page gets the HTML added at its end without
    // being loaded again (a script in the console's own world); a page still to load
    // takes it with the rest. What is added to a loaded page starts a block of its own
    // (as does the body): whole lines, ending in a break, show as in one flow.
    void AppendBody(const std::string& html);
    // Loads a pending body now, making the web view if there is none yet.
    void RenderNow();

    // The web view showing the page; the first call makes it (and starts the engine).
    QWebEngineView* WebView();
    bool HasWebView() const { return web_ != nullptr; }

    // Pages loaded so far (each is one render).
    int64_t RenderCount() const { return renders_; }
    // Appends made to a loaded page so far.
    int64_t AppendCount() const { return appends_; }
    // The whole page served, or to be served when the view is made (tests).
    const QByteArray& PageBytes() const { return page_; }
    // The address of the page.
    QUrl PageUrl() const;

signals:
    // A render's page finished loading (ok false when it failed to load).
    void Rendered(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class ChatSchemeHandler;
    friend class ChatPage;
    void Opened(const QUrl& url);
    void Decided(const QUrl& url);
    // The sources' file address changed.
    void FileAddressChanged();
    // The page's fence refused the server picture at `address` for the pictures waiting
    // already: fetched all the same, it is asked for again once kept.
    void PictureRefused(const QString& address);
    // The fetch of a refused picture ended; `ok` when it brought the picture.
    void RefusedPictureFetched(const QString& address, bool ok);
    // The page asks again for the refused pictures kept since.
    void AskAgain();
    // The sources in force (none allow nothing).
    std::shared_ptr<const ChatPictureSources::Snapshot> Pictures() const;
    static QWebEngineProfile* Profile();

    void Schedule();
    // The turn's render: the pending body becomes the page, loaded when there is a view
    // (made now when the display is shown and the page has a body).
    void Flush();
    void Compose();
    // The page's head with its content policy, as of now.
    QByteArray Head();
    // Whether a picture was delivered, or the file address set, since the page's head was
    // made.
    bool PolicyOutdated() const;
    // Whether `html` names a place of pictures that the page's policy does not (a picture
    // delivered since its head was made, the folder of a file address set since).
    bool NamesNewPicture(QByteArrayView html) const;
    void Load();
    bool HasBody() const { return bodyEnd_ > bodyStart_; }

    QString pageName_;
    int64_t id_;
    QPointer<ChatPictureSources> pictures_;
    std::shared_ptr<ChatPictureSources::Feed> feed_;  // its sources, as long as the view lives
    QWebEngineView* web_ = nullptr;
    std::string pending_;
    bool scheduled_ = false;
    bool hasPending_ = false;
    bool loadDue_ = false;  // page_ changed since the view last loaded it
    int64_t renders_ = 0;
    int64_t appends_ = 0;
    bool loaded_ = false;
    QByteArray page_;
    qsizetype bodyStart_ = 0;             // where the body starts in page_
    qsizetype bodyEnd_ = 0;               // where it ends
    int64_t policyCount_ = 0;             // pictures delivered when the page's head was made
    int64_t policyFileAddressCount_ = 0;  // changes of the file address by then

    QHash<QString, uint64_t> refusedFetches_;  // refused pictures being fetched, their tickets
    QSet<QString> askedAgain_;                 // refused pictures the page asked for again
    QStringList toAskAgain_;                   // kept refused pictures, to ask for next turn
    std::function<void(const std::string&)> decisionHandler_;
    LinkOpener* opener_ = nullptr;
};

}  // namespace Kestrum::Velquin
