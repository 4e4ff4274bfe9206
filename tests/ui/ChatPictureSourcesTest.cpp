#include "ui/widgets/ChatPictureSources.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <future>
#include <string>

// The chat pages' rule for pictures from the web and the session's sources, without a web
// engine: each test makes its own sources.
namespace Kestrum::Velquin {
namespace {

// The fence's rule for the chat servers' pictures: only files below a server's emoticon
// folder, however the address is spelt; never its command address nor any other path,
// nor another host, scheme or port.
TEST(ChatPictureSourcesRule, ChatServerPicturesComeOnlyFromTheEmoticonFolder) {
    const QStringList servers = {"http://chat.example/chat", "https://s2.example:8443",
                                 "http://127.0.0.1:8080/"};
    const struct {
        const char* url;
        bool allowed;
    } rows[] = {
        {"http://chat.example/chat/chatClient/emotion/images/1.gif", true},
        {"http://CHAT.example:80/chat/chatClient/emotion/images/1.gif?t=123", true},
        {"http://chat.example/chat/chatClient/emotion/images/sub/%E5%BE%AE%E7%AC%91.gif", true},
        {"https://s2.example:8443/chatClient/emotion/images/2.png", true},
        {"http://127.0.0.1:8080/chatClient/emotion/images/3.png", true},
        // The command address, spelt in every way a server may read it.
        {"http://chat.example/chat/OperatorServer?cmd=302&vid=v1", false},
        {"http://chat.example/chat/operatorserver?cmd=302", false},
        {"http://chat.example/chat/%4FperatorServer?cmd=302", false},
        {"http://chat.example/chat//OperatorServer?cmd=302", false},
        {"http://chat.example/chat/chatClient/emotion/images/../../../OperatorServer?cmd=302",
         false},
        {"http://chat.example/chat/chatClient/emotion/images/%2e%2e/%2E%2E/%2e./OperatorServer",
         false},
        {"http://chat.example/chat/chatClient/emotion/images/..%2f..%2f..%2fOperatorServer", false},
        {"http://chat.example/chat/chatClient/emotion/images/..;/..;/..;/OperatorServer", false},
        {"http://chat.example/chat/chatClient/emotion/images/..%5c..%5c..%5cOperatorServer", false},
        {"http://chat.example/chat/chatClient/emotion/images/%252e%252e/OperatorServer", false},
        {"http://chat.example/chat/chatClient/emotion/images/./1.gif", false},
        {"http://chat.example/chat/chatClient/emotion/images//1.gif", false},
        {"http://chat.example/chat/chatClient/emotion/images/", false},
        {"http://127.0.0.1:8080/OperatorServer?cmd=302", false},
        // Other paths of a chat server.
        {"http://chat.example/chat/OperatorManagerServer?cmd=403", false},
        {"http://chat.example/chat/CBServer?cmd=550", false},
        {"http://chat.example/chat/chatClient/invite/selector.jsp", false},
        {"http://chat.example/chat/chatclient/emotion/images/1.gif", false},
        {"http://chat.example/chatClient/emotion/images/1.gif", false},
        // Other hosts, schemes and ports.
        {"https://chat.example/chat/chatClient/emotion/images/1.gif", false},
        {"http://chat.example:8080/chat/chatClient/emotion/images/1.gif", false},
        {"http://s2.example:8443/chatClient/emotion/images/2.png", false},
        {"http://evil.example/chat/chatClient/emotion/images/1.gif", false},
        {"http://chat.example.evil.example/chat/chatClient/emotion/images/1.gif", false},
        {"file:///chat/chatClient/emotion/images/1.gif", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChatPictureSources::IsServerPicture(QUrl(row.url), servers), row.allowed) << row.url;
    }
    EXPECT_FALSE(ChatPictureSources::IsServerPicture(
        QUrl("http://chat.example/chat/chatClient/emotion/images/1.gif"), {}));
    // A server address the URL parser refuses (its port out of range) has no folder, not
    // one on the scheme's own port.
    EXPECT_FALSE(ChatPictureSources::IsServerPicture(
        QUrl("http://chat.example/chat/chatClient/emotion/images/1.gif"),
        {"http://chat.example:99999/chat"}));
}

// The servers' file address (their settings' "furl") adds its folder, but only as a folder
// below the root of a chat server: never the whole server, never another host.
TEST(ChatPictureSourcesRule, TheServersFileFolderCountsOnAChatServerOnly) {
    const QStringList servers = {"http://chat.example/chat"};
    const struct {
        const char* fileAddress;
        const char* url;
        bool allowed;
    } rows[] = {
        {"http://chat.example/chat/upload/", "http://chat.example/chat/upload/f1.png", true},
        {"http://chat.example/chat/upload", "http://chat.example/chat/upload/a/f1.png", true},
        {"http://chat.example/chat/upload/", "http://chat.example/chat/uploads/f1.png", false},
        {"http://chat.example/chat/upload/", "http://chat.example/chat/OperatorServer?cmd=302",
         false},
        {"http://chat.example/chat/upload/",
         "http://chat.example/chat/upload/../OperatorServer?cmd=302", false},
        // A file address at the command address itself opens no way to it.
        {"http://chat.example/chat/OperatorServer", "http://chat.example/chat/OperatorServer?cmd=302",
         false},
        // The server's root is no folder of files.
        {"http://chat.example/", "http://chat.example/chat/OperatorServer?cmd=302", false},
        {"http://chat.example", "http://chat.example/x.png", false},
        // Another host or port is no chat server.
        {"http://files.example/f/", "http://files.example/f/1.png", false},
        {"http://chat.example:8080/f/", "http://chat.example:8080/f/1.png", false},
        {"", "http://chat.example/chat/upload/f1.png", false},
        // A file address the URL parser refuses (its port out of range) names no folder.
        {"http://chat.example:99999/chat/upload/", "http://chat.example/chat/upload/f1.png", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChatPictureSources::IsServerPicture(QUrl(row.url), servers, row.fileAddress), row.allowed)
            << row.fileAddress << " " << row.url;
    }
}

// A file address counts only as a folder strictly below a chat server's address that
// neither holds nor lies below one of its command addresses: never the server's own
// address or anything above it, another path of its host, or a command's folder.
TEST(ChatPictureSourcesRule, AFileFolderLiesStrictlyBelowAServerAndHoldsNoCommandAddress) {
    const QStringList servers = {"http://chat.example/chat", "http://chat.example:8080/",
                                 "http://chat.example/chat/sub"};
    const struct {
        const char* fileAddress;
        const char* url;
        bool allowed;
    } rows[] = {
        {"http://chat.example/chat/upload/", "http://chat.example/chat/upload/f1.png", true},
        {"http://chat.example:8080/upload/", "http://chat.example:8080/upload/f1.png", true},
        // At the server's address or above it.
        {"http://chat.example/chat/", "http://chat.example/chat/OperatorServer?cmd=302", false},
        {"http://chat.example/chat/", "http://chat.example/chat/upload/f1.png", false},
        {"http://chat.example/chat", "http://chat.example/chat/OperatorServer?cmd=302", false},
        {"http://chat.example:8080/", "http://chat.example:8080/OperatorServer?cmd=302", false},
        // Beside the server's address on its host.
        {"http://chat.example/files/", "http://chat.example/files/f1.png", false},
        {"http://chat.example/chatfiles/", "http://chat.example/chatfiles/f1.png", false},
        {"http://chat.example/ch/", "http://chat.example/ch/f1.png", false},
        // Below a server's address but holding another server's command address.
        {"http://chat.example/chat/sub/", "http://chat.example/chat/sub/OperatorServer?cmd=302",
         false},
        // A command address's own folder, in any letter case.
        {"http://chat.example/chat/OperatorServer/",
         "http://chat.example/chat/OperatorServer/f.png", false},
        {"http://chat.example/chat/operatormanagerserver/x/",
         "http://chat.example/chat/operatormanagerserver/x/f.png", false},
        {"http://chat.example/chat/CBServer", "http://chat.example/chat/CBServer/f.png", false},
        {"http://chat.example:8080/OperatorServer/",
         "http://chat.example:8080/OperatorServer/f.png", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChatPictureSources::IsServerPicture(QUrl(row.url), servers, row.fileAddress), row.allowed)
            << row.fileAddress << " " << row.url;
    }
}

// A picture a file notice delivered counts by its exact address, on any host, whatever its
// path holds, and never when it names a command address, on whichever host, scheme or
// port. Inside the file folder only plain file paths count.
TEST(ChatPictureSourcesRule, APictureAFileNoticeDeliveredCountsByItsExactAddress) {
    const QStringList servers = {"http://chat.example/chat", "https://s2.example"};
    const QString fileAddress = "http://chat.example/chat/upload/";
    const PictureAddresses delivered = {"http://chat.example/received/2026/a.png",
                                        "http://chat.example/get?fid=12&n=b.png",
                                        "http://files.example/c.png",
                                        "https://cdn.example:8443/u/f.jpg?sig=AbC",
                                        "http://chat.example/chat/OperatorServer?cmd=302",
                                        "http://chat.example/chat/operatorserver/d.png",
                                        "http://chat.example/x/../OperatorServer",
                                        "http://chat.example/r/e%253B.png",
                                        "http://chat.example:8080/chat/OperatorServer?cmd=302",
                                        "http://chat.example:8080/OperatorServer?cmd=302",
                                        "http://s2.example/OperatorServer?cmd=302",
                                        "http://files.example/CBServer/g.png",
                                        "http://files.example/%4FperatorManagerServer?cmd=403",
                                        "http://files.example/d/..%2FOperatorServer",
                                        "http://files.example/app/f.jpg;jsessionid=0A1B2C",
                                        "http://files.example//2026/g.png",
                                        "http://chat.example/faq/acme/CBServer01.png",
                                        "http://chat.example/chat/upload/h.png;v=1"};
    const struct {
        const char* url;
        bool allowed;
    } rows[] = {
        {"http://chat.example/received/2026/a.png", true},
        {"http://CHAT.example:80/received/2026/a.png", true},
        {"http://chat.example/get?fid=12&n=b.png", true},
        {"http://chat.example/chat/upload/f1.png", true},
        // Delivered on a host that is no chat server's.
        {"http://files.example/c.png", true},
        {"https://cdn.example:8443/u/f.jpg?sig=AbC", true},
        {"https://cdn.example:8443/u/f.jpg?sig=abc", false},
        {"http://cdn.example:8443/u/f.jpg?sig=AbC", false},
        // Anything but the address delivered.
        {"http://chat.example/received/2026/b.png", false},
        {"http://chat.example/received/2026/a.png?x=1", false},
        {"http://chat.example/received/2026/", false},
        {"http://chat.example/get?fid=13&n=b.png", false},
        {"http://chat.example/get", false},
        {"https://chat.example/received/2026/a.png", false},
        {"http://chat.example:8080/received/2026/a.png", false},
        // Delivered with a path parameter, an escape or an empty step, or a command's name
        // within a step.
        {"http://chat.example/r/e%253B.png", true},
        {"http://files.example/app/f.jpg;jsessionid=0A1B2C", true},
        {"http://files.example//2026/g.png", true},
        {"http://chat.example/faq/acme/CBServer01.png", true},
        {"http://chat.example/chat/upload/h.png;v=1", true},
        {"http://files.example/app/f.jpg;jsessionid=0A1B2D", false},
        {"http://files.example/2026/g.png", false},
        // In the file folder, but no plain file path.
        {"http://chat.example/chat/upload/h.png;v=2", false},
        {"http://chat.example/chat/upload//h.png", false},
        {"http://chat.example/chat/upload/%2e%2e/h.png", false},
        // Delivered, but a command address.
        {"http://chat.example/chat/OperatorServer?cmd=302", false},
        {"http://chat.example/chat/operatorserver/d.png", false},
        {"http://chat.example/x/../OperatorServer", false},
        // Delivered command addresses on another port or scheme of a server's host, or
        // on any other host, in any letter case or encoding.
        {"http://chat.example:8080/chat/OperatorServer?cmd=302", false},
        {"http://chat.example:8080/OperatorServer?cmd=302", false},
        {"http://s2.example/OperatorServer?cmd=302", false},
        {"http://files.example/CBServer/g.png", false},
        {"http://files.example/%4FperatorManagerServer?cmd=403", false},
        {"http://files.example/d/..%2FOperatorServer", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChatPictureSources::IsServerPicture(QUrl(row.url), servers, fileAddress, delivered),
                  row.allowed)
            << row.url;
    }
}

// The delivered pictures are kept by address (bench_chat_page times the lookup against a
// thousand of them): the last of a thousand is found, a near miss is not, and an address
// delivered twice stays until it is taken back twice.
TEST(ChatPictureSourcesRule, DeliveredPicturesAreFoundAmongManyAndTakenBackOneByOne) {
    const QStringList servers = {"http://chat.example/chat"};
    const QString fileAddress = "http://chat.example/chat/upload/";
    PictureAddresses few;
    PictureAddresses many;
    for (int i = 0; i < 1000; ++i) {
        const QString address = QString("http://files.example/received/%1/a.png?sig=%1").arg(i);
        if (i < 10) few.Add(address);
        many.Add(address);
    }
    EXPECT_TRUE(ChatPictureSources::IsServerPicture(QUrl("http://files.example/received/999/a.png?sig=999"),
                                          servers, fileAddress, many));
    EXPECT_FALSE(ChatPictureSources::IsServerPicture(QUrl("http://files.example/received/999/a.png?sig=9"),
                                           servers, fileAddress, many));
    EXPECT_FALSE(ChatPictureSources::IsServerPicture(QUrl("http://visitor.example/pictures/1.png"), servers,
                                           fileAddress, many));

    // An address delivered twice and taken back once is still there.
    PictureAddresses delivered = few;
    const QString twice = "http://files.example/received/1/a.png?sig=1";
    delivered.Add(twice);
    delivered.Remove(twice);
    EXPECT_TRUE(ChatPictureSources::IsServerPicture(QUrl(twice), servers, fileAddress, delivered));
    delivered.Remove(twice);
    EXPECT_FALSE(ChatPictureSources::IsServerPicture(QUrl(twice), servers, fileAddress, delivered));
    EXPECT_TRUE(ChatPictureSources::IsServerPicture(QUrl(twice), servers, fileAddress, few));
}

// What the session learns (its servers, file address and delivered pictures) goes into
// snapshots that never change once made: a reader keeps the one it took while the sources
// move on, and only pictures that may be fetched count, the latest thousand of them.
TEST(ChatPictureSources, DeliveredPicturesAndTheFileAddressGoIntoNewSnapshots) {
    ChatPictureSources sources;
    sources.SetServers({"http://chat.example/chat"});
    QSignalSpy fileAddressChanged(&sources, &ChatPictureSources::FileAddressChanged);
    const auto before = sources.Current();

    sources.AddDelivered("http://files.example/received/1/a.png?sig=1");
    sources.AddDelivered("http://files.example/received/1/a.png?sig=1");  // again: once
    sources.AddDelivered("http://chat.example/chat/OperatorServer?cmd=302");
    sources.AddDelivered("ftp://files.example/b.png");
    sources.AddDelivered("not an address");
    sources.SetFileAddress("http://chat.example/chat/upload/");
    sources.SetFileAddress("http://chat.example/chat/upload/");
    const auto after = sources.Current();

    EXPECT_FALSE(before->Allows(QUrl("http://files.example/received/1/a.png?sig=1")));
    EXPECT_FALSE(before->Allows(QUrl("http://chat.example/chat/upload/f.png")));
    EXPECT_TRUE(after->Allows(QUrl("http://files.example/received/1/a.png?sig=1")));
    EXPECT_TRUE(after->Allows(QUrl("http://chat.example/chat/upload/f.png")));
    EXPECT_EQ(after->delivered, QStringList{"http://files.example/received/1/a.png?sig=1"});
    EXPECT_EQ(after->deliveredCount, 1);
    EXPECT_EQ(fileAddressChanged.count(), 1);
    // What a page made before does not name: the picture and the file folder.
    EXPECT_EQ(after->PathsNewSince(before->deliveredCount, before->fileAddressCount),
              (QList<QByteArray>{"/received/1/a.png", "/chat/upload/"}));
    EXPECT_EQ(after->PathsNewSince(after->deliveredCount, after->fileAddressCount),
              QList<QByteArray>{});

    for (int i = 2; i <= ChatPictureSources::kMaxDelivered + 1; ++i)
        sources.AddDelivered(QString("http://files.example/received/%1/a.png").arg(i));
    const auto full = sources.Current();
    EXPECT_EQ(full->delivered.size(), ChatPictureSources::kMaxDelivered);
    EXPECT_FALSE(full->Allows(QUrl("http://files.example/received/1/a.png?sig=1")));
    EXPECT_TRUE(full->Allows(QUrl("http://files.example/received/2/a.png")));
    EXPECT_TRUE(after->Allows(QUrl("http://files.example/received/1/a.png?sig=1")));
}

// A delivered address counts as the server wrote it, also when its file name holds what the
// strict URL parser refuses: the web engine asks for the picture under that same address.
TEST(ChatPictureSources, ADeliveredFileNameMayHoldWhatTheStrictParserRefuses) {
    ChatPictureSources sources;
    for (const char* name : {"a|b.png", "a{1}.png", "a^b.png", "50%.png"}) {
        const QString address = QString("http://files.example/received/") + name;
        sources.AddDelivered(address);
        EXPECT_TRUE(sources.Current()->Allows(QUrl(address))) << name;
    }
}

// What the sources knew ends with them, also for a page's fence or handler that still holds
// their feed: no picture counts any more and the fetcher answers at once, as not found.
TEST(ChatPictureSources, WhatTheSessionKnewEndsWithIt) {
    std::shared_ptr<ChatPictureSources::Feed> feed;
    const QUrl delivered("http://files.example/received/1/a.png");
    {
        ChatPictureSources sources;
        sources.SetServers({"http://chat.example/chat"});
        sources.AddDelivered(delivered.toString());
        feed = sources.SharedFeed();
        ASSERT_TRUE(feed->Current()->Allows(delivered));
    }
    EXPECT_FALSE(feed->Current()->Allows(delivered));
    EXPECT_FALSE(
        feed->Current()->Allows(QUrl("http://chat.example/chat/chatClient/emotion/images/1.gif")));
    std::promise<bool> answered;
    EXPECT_EQ(feed->Fetcher().Fetch(delivered.toString().toStdString(),
                                    [&](const Net::ServerPictureFetcher::Picture& picture) {
                                        answered.set_value(picture.Ok());
                                    }),
              0u);
    auto result = answered.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

}  // namespace
}  // namespace Kestrum::Velquin
