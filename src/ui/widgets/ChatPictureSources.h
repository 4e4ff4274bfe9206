#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "net/ServerPictureFetcher.h"

namespace Kestrum::Velquin {

// Addresses of pictures, each found in one step by the address a page asks for, however
// the page spells it: the same scheme, host (in any letter case) and port (the scheme's own
// written or not), the same decoded path and the same query.
class PictureAddresses {
public:
    PictureAddresses() = default;
    PictureAddresses(std::initializer_list<QString> addresses);
    void Add(const QString& address);
    // Takes back one Add of `address`.
    void Remove(const QString& address);
    bool Contains(const QUrl& url) const;

private:
    static QString Key(const QUrl& url);
    QHash<QString, int> keys_;  // how many addresses added have each key
};

// Where the chat pages of one logged-in session may show pictures from the web, and the
// fetcher that brings them: the emoticon folders of the company's chat servers (the server
// addresses of the login + "/chatClient/emotion/images/"), the folder of the servers' file
// address (the files sent through them) and the exact addresses of the pictures the
// servers' file notices delivered (on any host). The main window makes one per session and
// hands it to every chat view; what it knows ends with it.
//
// The pages' request fence and scheme handler read it through a Feed: the snapshot in
// force (a value that never changes once made, behind a shared_ptr, so any thread may read
// it) and the fetcher. A feed outlives its sources while held; once the sources are gone
// it allows no picture and its fetcher answers every request as failed. Every other call:
// GUI thread only.
class ChatPictureSources : public QObject {
    Q_OBJECT
public:
    // The sources at one moment.
    struct Snapshot {
        QStringList servers;             // the chat servers' addresses as the login keeps them
        QString fileAddress;             // the file address the servers' settings gave
        int64_t fileAddressCount = 0;    // how many times it changed
        QStringList delivered;           // the pictures delivered, oldest first
        PictureAddresses deliveredSet;   // the same addresses, to look up
        int64_t deliveredCount = 0;      // how many were ever delivered
        // Whether a picture at `url` may show (IsServerPicture over these sources).
        bool Allows(const QUrl& url) const;
        // The servers' folders pictures may come from: each emoticon folder, the folder of
        // the file address.
        QList<QUrl> Folders() const;
        // The written paths of the places pictures may come from that a page made when
        // `deliveredCount` pictures had been delivered and the file address had changed
        // `fileAddressCount` times does not name: the pictures delivered since, the folder
        // of a file address set since.
        QList<QByteArray> PathsNewSince(int64_t deliveredCount, int64_t fileAddressCount) const;
    };

    class Feed {
    public:
        explicit Feed(std::shared_ptr<Net::ServerPictureFetcher> fetcher);
        std::shared_ptr<const Snapshot> Current() const;
        Net::ServerPictureFetcher& Fetcher() const { return *fetcher_; }
        // The fetcher, for a reader that must reach it later (a cancel when a page goes).
        std::weak_ptr<Net::ServerPictureFetcher> WeakFetcher() const { return fetcher_; }

    private:
        friend class ChatPictureSources;
        void Publish(std::shared_ptr<const Snapshot> snapshot);
        mutable std::mutex mutex_;
        std::shared_ptr<const Snapshot> current_;
        const std::shared_ptr<Net::ServerPictureFetcher> fetcher_;
    };

    // The most delivered addresses kept: the oldest go first.
    static constexpr qsizetype kMaxDelivered = 1000;

    // Fetches with the fetcher's usual limits; `fetching` sets them (its pictureType, when
    // unset, accepts any body whose content is a picture).
    explicit ChatPictureSources(QObject* parent = nullptr);
    explicit ChatPictureSources(Net::ServerPictureFetcher::Options fetching,
                                QObject* parent = nullptr);
    // Stops every fetch; held feeds allow nothing from now on.
    ~ChatPictureSources() override;

    // The rule of the pages' fence for a picture from the web. It never allows a command
    // address (Util::IsCommandAddress: by its path, in any letter case, on any host, scheme
    // and port). A picture counts when it lies in the emoticon folder of one of the chat
    // servers at `servers` (server addresses as the login keeps them, with their scheme,
    // port and path). The folder of `fileAddress` (the servers' file address, where they
    // keep the files sent through them) counts as well when it lies strictly below the
    // address of one of the servers and neither is nor holds a command address. Inside a
    // folder the address must name a file plainly (Util::IsPlainFilePath: no empty, "." or
    // ".." step, no "\", ";" or "%" once decoded), so that no server reads it as a path
    // outside the folder. Each address of `delivered` (pictures the servers' file notices
    // named) counts exactly as it stands (query included), on whichever host it names.
    static bool IsServerPicture(const QUrl& url, const QStringList& servers,
                                const QString& fileAddress = {},
                                const PictureAddresses& delivered = {});

    // Reads the chat servers of the login again from the settings (the server list, the
    // current and the first server), so that a login to another server counts from the next
    // page on; returns the snapshot then in force.
    std::shared_ptr<const Snapshot> ReadServers();
    // Sets the chat servers directly (a session without settings).
    void SetServers(const QStringList& servers);
    std::shared_ptr<const Snapshot> Current() const { return feed_->Current(); }
    const std::shared_ptr<Feed>& SharedFeed() const { return feed_; }

    // The file address of the chat servers' settings, whose folder pictures may come from;
    // raises FileAddressChanged when it changed.
    void SetFileAddress(const QString& address);
    // A picture's address that a server's file notice delivered: chat pages may show it
    // from now on, on whichever host it lies. Only web addresses that a picture may be
    // fetched from count (Util::MayFetchPicture: never a command address); the latest
    // kMaxDelivered are kept.
    void AddDelivered(const QString& address);

signals:
    // The file address changed: pages that show a picture of its folder load again.
    void FileAddressChanged();

private:
    // Publishes `next` as the snapshot in force.
    void Publish(Snapshot next);

    std::shared_ptr<Net::ServerPictureFetcher> fetcher_;
    std::shared_ptr<Feed> feed_;
};

}  // namespace Kestrum::Velquin
