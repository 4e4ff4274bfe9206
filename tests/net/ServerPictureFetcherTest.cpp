// The fetcher of the chat servers' pictures against servers that drip, stall or answer
// with no picture: a slow picture holds up neither the others nor a stop, what was fetched
// comes from memory, and the connections are reused.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetFixture.h"
#include "net/ServerPictureFetcher.h"
#include "sim/RawHttpServer.h"
#include "sim/SimFiles.h"
#include "sim/SimSilentPeer.h"
#include "support/WaitLimit.h"

namespace Kestrum::Net {
namespace {

using Picture = ServerPictureFetcher::Picture;
using Clock = std::chrono::steady_clock;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, 'p');

ServerPictureFetcher::Options TestOptions(int threads) {
    ServerPictureFetcher::Options options;
    options.threads = threads;
    options.pictureType = [](const std::string& body) {
        return body.rfind("\x89PNG", 0) == 0 ? std::string("image/png") : std::string();
    };
    options.proxy = [] { return ProxySettings{}; };
    return options;
}

// One request's answer, and when it came.
struct Answer {
    std::promise<Picture> promise;
    std::future<Picture> future = promise.get_future();
    ServerPictureFetcher::Done Done() {
        return [this](const Picture& picture) { promise.set_value(picture); };
    }
    bool ReadyWithin(int ms) {
        return future.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }
};

class ServerPictureFetcherTest : public Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        for (const char* name : {"a", "b", "c"})
            sim_.Files().Put(std::string("/p/") + name + ".png", kPng, "image/png");
        // Far slower than any test: only a limit or a stop ends it.
        sim_.Files().Put("/p/drip.png", kPng, "image/png");
        sim_.Files().SetFault("/p/drip.png", Sim::FileFault::Drip, -1, 400);
    }
    std::string At(const char* name) const { return sim_.BaseUrl() + "/p/" + name; }
};

// A picture whose bytes drip in takes one thread up to its total limit and then fails; the
// pictures asked for after it come meanwhile on the other threads. The limit is the test's
// own choice, so it grows with the wait scale: the others must come within it however slow
// the build or the machine.
TEST_F(ServerPictureFetcherTest, ADrippingPictureEndsAtItsLimitAndHoldsUpNoOther) {
    ServerPictureFetcher::Options options = TestOptions(2);
    options.totalLimitMs = Kestrum::Test::WaitLimitMs(1500);
    ServerPictureFetcher fetcher(options);
    Answer drip;
    Answer others[3];
    const auto start = Clock::now();
    fetcher.Fetch(At("drip.png"), drip.Done());
    fetcher.Fetch(At("a.png"), others[0].Done());
    fetcher.Fetch(At("b.png"), others[1].Done());
    fetcher.Fetch(At("c.png"), others[2].Done());
    for (Answer& answer : others) {
        ASSERT_TRUE(answer.ReadyWithin(options.totalLimitMs - 300));
        const Picture picture = answer.future.get();
        EXPECT_EQ(picture.type, "image/png");
        EXPECT_EQ(*picture.body, kPng);
    }
    EXPECT_FALSE(drip.ReadyWithin(0)) << "the drip cannot have ended yet";
    ASSERT_TRUE(drip.ReadyWithin(options.totalLimitMs + Kestrum::Test::WaitLimitMs(2500)));
    EXPECT_FALSE(drip.future.get().Ok());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(options.totalLimitMs - 100));
    EXPECT_LT(took, std::chrono::milliseconds(options.totalLimitMs) +
                        Kestrum::Test::WaitLimit(std::chrono::milliseconds(2000)));
}

// A fetch whose every request was cancelled (its pages went) ends at once and frees its
// thread; one request of two cancelled keeps the fetch for the other. Stop ends every fetch
// at once, answers nobody, and later requests fail at once.
TEST_F(ServerPictureFetcherTest, CancelledFetchesAndAStopEndAtOnce) {
    ServerPictureFetcher fetcher(TestOptions(1));
    Answer gone;
    Answer after;
    const uint64_t ticket = fetcher.Fetch(At("drip.png"), gone.Done());
    ASSERT_NE(ticket, 0u);
    fetcher.Fetch(At("a.png"), after.Done());
    ASSERT_TRUE(sim_.WaitForRequests(1, Kestrum::Test::WaitLimitMs(2000)));
    EXPECT_FALSE(after.ReadyWithin(300)) << "the one thread is busy with the drip";
    fetcher.Cancel(ticket);
    ASSERT_TRUE(after.ReadyWithin(Kestrum::Test::WaitLimitMs(1000)));
    EXPECT_TRUE(after.future.get().Ok());
    EXPECT_FALSE(gone.ReadyWithin(0)) << "a cancelled request is not answered";

    // Two requests of one picture share its fetch.
    Answer kept;
    Answer dropped;
    const uint64_t first = fetcher.Fetch(At("b.png"), dropped.Done());
    fetcher.Fetch(At("b.png"), kept.Done());
    fetcher.Cancel(first);
    ASSERT_TRUE(kept.ReadyWithin(Kestrum::Test::WaitLimitMs(1000)));
    EXPECT_TRUE(kept.future.get().Ok());
    EXPECT_EQ(sim_.Files().Hits("/p/b.png"), 1u);

    Answer stalled[2];
    fetcher.Fetch(At("drip.png"), stalled[0].Done());
    fetcher.Fetch(At("c.png"), stalled[1].Done());  // queued behind it
    const auto start = Clock::now();
    while (sim_.Files().Hits("/p/drip.png") < 2 &&
           Clock::now() - start < Kestrum::Test::WaitLimit(std::chrono::seconds(2)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(sim_.Files().Hits("/p/drip.png"), 2u);
    const auto stopping = Clock::now();
    fetcher.Stop();
    // At once, not after a drip or a read time-out (seconds).
    EXPECT_LT(Clock::now() - stopping, Kestrum::Test::WaitLimit(std::chrono::milliseconds(500)));
    EXPECT_FALSE(stalled[0].ReadyWithin(0));
    EXPECT_FALSE(stalled[1].ReadyWithin(0));
    Answer late;
    EXPECT_EQ(fetcher.Fetch(At("a.png"), late.Done()), 0u);
    ASSERT_TRUE(late.ReadyWithin(0));
    EXPECT_FALSE(late.future.get().Ok()) << "not even from memory after a stop";
}

// Pictures that never answer cannot pile up: with the one thread held by such a picture,
// two more fetches wait for it and the rest are answered at once as not found. Those that
// wait are not failed for waiting: each takes the thread once it is free, as long as its
// own total limit allows, and a picture that answers then is fetched. A stop still ends
// it all at once.
TEST_F(ServerPictureFetcherTest, WhatWaitsForAThreadIsBoundedInNumberAndWaitsItsTurn) {
    Sim::SilentPeer silent;
    ASSERT_TRUE(silent.Start());
    ServerPictureFetcher::Options options = TestOptions(1);
    options.maxQueued = 2;
    // A never-answered picture holds the thread for the read time-out; the limit of the
    // fetches is well above it.
    options.readTimeoutMs = 3500;
    options.totalLimitMs = 9000;
    ServerPictureFetcher fetcher(options);
    auto never = [&](int i) { return silent.BaseUrl() + "/p/" + std::to_string(i) + ".png"; };
    Answer held;
    const auto start = Clock::now();
    EXPECT_NE(fetcher.Fetch(never(0), held.Done()), 0u);
    // The thread takes the first picture before the others come.
    while (silent.Accepted() < 1 &&
           Clock::now() - start < Kestrum::Test::WaitLimit(std::chrono::seconds(2)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(silent.Accepted(), 1u);
    Answer waiting[2];
    EXPECT_NE(fetcher.Fetch(At("a.png"), waiting[0].Done()), 0u);
    EXPECT_NE(fetcher.Fetch(never(1), waiting[1].Done()), 0u);
    // A second request of a waiting picture takes no place of its own.
    Answer same;
    EXPECT_NE(fetcher.Fetch(At("a.png"), same.Done()), 0u);
    for (int i = 2; i < 5; ++i) {
        Answer refused;
        EXPECT_EQ(fetcher.Fetch(never(i), refused.Done()), 0u) << i;
        ASSERT_TRUE(refused.ReadyWithin(0)) << i;
        EXPECT_FALSE(refused.future.get().Ok()) << i;
    }
    ASSERT_TRUE(held.ReadyWithin(Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_FALSE(held.future.get().Ok());
    for (Answer* picture : {&waiting[0], &same}) {
        ASSERT_TRUE(picture->ReadyWithin(Kestrum::Test::WaitLimitMs(5000)));
        EXPECT_TRUE(picture->future.get().Ok());
    }
    EXPECT_EQ(sim_.Files().Hits("/p/a.png"), 1u);
    // The next never-answered picture has the thread now, and the queue has room again.
    while (silent.Accepted() < 2 &&
           Clock::now() - start < Kestrum::Test::WaitLimit(std::chrono::seconds(10)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(silent.Accepted(), 2u);
    Answer next;
    EXPECT_NE(fetcher.Fetch(never(5), next.Done()), 0u);
    const auto stopping = Clock::now();
    fetcher.Stop();
    // At once, not after a drip or a read time-out (seconds).
    EXPECT_LT(Clock::now() - stopping, Kestrum::Test::WaitLimit(std::chrono::milliseconds(500)));
    EXPECT_FALSE(waiting[1].ReadyWithin(0)) << "a stop answers nobody";
}

// Redirects are followed as a download follows them: to another place of a web server, up
// to five steps, never to a command address.
TEST_F(ServerPictureFetcherTest, RedirectsAreFollowedUnderTheDownloadsCheck) {
    Sim::SimChatServer other;
    ASSERT_TRUE(other.Start());
    other.Files().Put("/moved/a.png", kPng, "image/png");
    sim_.Files().Redirect("/r/away.png", other.BaseUrl() + "/moved/a.png");
    sim_.Files().Redirect("/r/command.png", other.BaseUrl() + "/OperatorServer?cmd=302");
    for (int i = 0; i < 6; ++i)
        sim_.Files().Redirect("/r/hop" + std::to_string(i) + ".png",
                              sim_.BaseUrl() + "/r/hop" + std::to_string(i + 1) + ".png");
    sim_.Files().Put("/r/hop6.png", kPng, "image/png");
    const struct {
        std::string path;
        bool ok;
    } rows[] = {
        {"/r/away.png", true},     // another server
        {"/r/hop1.png", true},     // five steps
        {"/r/hop0.png", false},    // six steps
        {"/r/command.png", false}, // a command address
    };
    ServerPictureFetcher fetcher(TestOptions(1));
    for (const auto& row : rows) {
        Answer answer;
        fetcher.Fetch(sim_.BaseUrl() + row.path, answer.Done());
        ASSERT_TRUE(answer.ReadyWithin(Kestrum::Test::WaitLimitMs(5000))) << row.path;
        EXPECT_EQ(answer.future.get().Ok(), row.ok) << row.path;
    }
    EXPECT_EQ(other.Files().Hits("/moved/a.png"), 1u);
    for (const auto& request : other.Requests())
        EXPECT_EQ(request.path.find("Server"), std::string::npos) << request.path;
    other.Stop();
}

// The one thread's client asks every server in turn: a session cookie that one server's
// picture answer sets goes back to that server alone. The picture server sets its cookie
// on every answer; the chat server sets its own on a moved picture.
TEST_F(ServerPictureFetcherTest, ASessionCookieOfOneServerReachesNoOther) {
    Sim::RawHttpServer pictures;
    ASSERT_TRUE(pictures.Start());
    const std::string length = "Content-Length: " + std::to_string(kPng.size());
    pictures.SetResponse("HTTP/1.1 200 OK\r\nSet-Cookie: JSESSIONID=PIC-1; Path=/\r\n" + length +
                         "\r\n\r\n" + kPng);
    sim_.Files().Redirect("/p/moved.png", At("c.png"), "JSESSIONID=CHAT-1; Path=/");
    sim_.Files().Put("/p/b2.png", kPng, "image/png");
    ServerPictureFetcher fetcher(TestOptions(1));
    const std::string addresses[] = {
        pictures.BaseUrl() + "/p/x.png",
        At("a.png"),
        At("b.png"),
        At("moved.png"),  // the chat server's cookie, then its own c.png
        pictures.BaseUrl() + "/p/y.png",
        At("b2.png"),
    };
    for (const std::string& address : addresses) {
        Answer answer;
        fetcher.Fetch(address, answer.Done());
        ASSERT_TRUE(answer.ReadyWithin(Kestrum::Test::WaitLimitMs(5000))) << address;
        EXPECT_TRUE(answer.future.get().Ok()) << address;
    }
    const auto raw = pictures.Requests();
    ASSERT_EQ(raw.size(), 2u);
    for (const auto& request : raw)
        EXPECT_EQ(request.head.find("JSESSIONID"), std::string::npos) << request.head;
    std::string chatCookies;
    for (const auto& request : sim_.Requests()) {
        for (const auto& [name, value] : request.headers)
            if (value.find("JSESSIONID") != std::string::npos)
                chatCookies += request.path + " " + name + ": " + value + "|";
    }
    // Only the step of the moved picture carries the cookie its own server set.
    EXPECT_EQ(chatCookies, "/p/c.png Cookie: JSESSIONID=CHAT-1|");
}

// Pictures come over one kept connection and from memory once fetched; answers that are
// no picture (an error status, a page) are fetched again; the oldest picture goes when the
// cache is full.
TEST(ServerPictureFetcherCache, PicturesAreKeptByAddressAndConnectionsReused) {
    Sim::RawHttpServer server;
    ASSERT_TRUE(server.Start());
    const auto answer = [&](const std::string& status, const std::string& body) {
        server.SetResponse("HTTP/1.1 " + status + "\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    ServerPictureFetcher::Options options = TestOptions(1);
    options.cacheBytes = 3 * kPng.size();
    ServerPictureFetcher fetcher(options);
    const auto fetch = [&](const std::string& name) {
        Answer answer;
        fetcher.Fetch(server.BaseUrl() + "/p/" + name, answer.Done());
        EXPECT_TRUE(answer.ReadyWithin(Kestrum::Test::WaitLimitMs(3000))) << name;
        return answer.future.get().Ok();
    };
    const struct {
        const char* status;
        std::string body;
        const char* name;
        bool ok;
        size_t requests;  // seen by the server after the fetch
    } steps[] = {
        {"500 Internal Server Error", kPng, "x.png", false, 1},
        {"200 OK", "<html>busy</html>", "x.png", false, 2},
        {"200 OK", kPng, "x.png", true, 3},
        {"200 OK", kPng, "x.png", true, 3},  // from memory
        {"200 OK", kPng, "y.png", true, 4},
        {"200 OK", kPng, "z.png", true, 5},
        {"200 OK", kPng, "x.png", true, 5},  // used last: kept when w comes
        {"200 OK", kPng, "w.png", true, 6},
        {"200 OK", kPng, "x.png", true, 6},
        {"200 OK", kPng, "y.png", true, 7},  // the oldest went
    };
    for (const auto& step : steps) {
        answer(step.status, step.body);
        EXPECT_EQ(fetch(step.name), step.ok) << step.name << " " << step.status;
        EXPECT_EQ(server.Requests().size(), step.requests) << step.name << " " << step.status;
    }
    EXPECT_EQ(fetcher.CachedBytes(), 3 * kPng.size());
    for (const auto& request : server.Requests()) EXPECT_EQ(request.connection, 0) << request.head;
    fetcher.ClearCache();
    EXPECT_TRUE(fetch("x.png"));
    EXPECT_EQ(server.Requests().size(), 8u);
}

}  // namespace
}  // namespace Kestrum::Net
