// A download follows a server's redirects one step at a time, each step checked before it
// is taken, and ends at its total time limit however steadily its bytes drip in. The
// session of a request stays with its server: a redirect to another one carries neither
// the session nor a cookie set on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/CurlHttpRequest.h"
#include "net/FileDownload.h"
#include "net/VerifyPictureDownload.h"
#include "sim/SimFiles.h"
#include "support/WaitLimit.h"

namespace Kestrum::Test {
namespace {

class FileDownloadTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        ASSERT_TRUE(other_.Start());
        other_.Files().Put("/files/lib.xml", "<content>moved</content>");
    }
    void TearDown() override {
        other_.Stop();
        NetFixture::TearDown();
    }
    std::string Own(const std::string& path) const { return sim_.BaseUrl() + path; }

    Sim::SimChatServer other_;  // the server the files moved to
};

TEST_F(FileDownloadTest, RedirectsAreFollowedWhileEachStepMayBeTaken) {
    const std::string moved = other_.BaseUrl() + "/files/lib.xml";
    sim_.Files().Redirect("/moved/lib.xml", moved);
    sim_.Files().Redirect("/twice/lib.xml", Own("/moved/lib.xml"));
    sim_.Files().Redirect("/relative/lib.xml", "../moved/lib.xml");
    sim_.Files().Redirect("/loop/lib.xml", Own("/loop/lib.xml"));
    sim_.Files().Redirect("/ftp/lib.xml", "ftp://127.0.0.1:" + std::to_string(other_.Port()) +
                                              "/files/lib.xml");
    sim_.Files().Redirect("/local/lib.xml", "file:///etc/hostname");
    struct Case {
        const char* path;
        int maxRedirects;
        bool ok;
        size_t hits;       // requests of `path` itself
        size_t movedHits;  // requests of the moved file
    };
    const Case cases[] = {
        {"/moved/lib.xml", 5, true, 1, 1},
        {"/twice/lib.xml", 5, true, 1, 1},
        {"/relative/lib.xml", 5, true, 1, 1},
        // Asked once and then once per redirect allowed, then given up.
        {"/loop/lib.xml", 5, false, 6, 0},
        {"/ftp/lib.xml", 5, false, 1, 0},
        {"/local/lib.xml", 5, false, 1, 0},
        // A download that follows none fails on the 3xx answer.
        {"/moved/lib.xml", 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " hops " + std::to_string(c.maxRedirects));
        sim_.ClearRequests();
        other_.ClearRequests();
        const size_t hitsBefore = sim_.Files().Hits(c.path);
        const size_t movedBefore = other_.Files().Hits("/files/lib.xml");
        const std::string target = folder_->File("lib.cache");
        std::error_code ec;
        std::filesystem::remove(target, ec);
        Net::DownloadOptions options;
        options.maxRedirects = c.maxRedirects;
        const Net::DownloadResult result = Net::DownloadToFile(Own(c.path), target, options);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(std::filesystem::exists(target), c.ok);
        if (c.ok) {
            EXPECT_EQ(folder_->Read("lib.cache"), "<content>moved</content>");
        }
        EXPECT_EQ(sim_.Files().Hits(c.path) - hitsBefore, c.hits);
        EXPECT_EQ(other_.Files().Hits("/files/lib.xml") - movedBefore, c.movedHits);
    }
}

// The session line goes only to the server of the first address (same scheme, host and
// port), at any step of the way; a cookie that a step sets is taken only from that server.
// The second server records what reaches it.
TEST_F(FileDownloadTest, TheSessionStaysWithItsServerAcrossRedirects) {
    const std::string port = std::to_string(sim_.Port());
    const std::string away = other_.BaseUrl() + "/files/lib.xml";
    sim_.Files().Put("/files/lib.xml", "<content>here</content>");
    sim_.Files().Redirect("/same", Own("/files/lib.xml"));
    sim_.Files().Redirect("/renew", Own("/files/lib.xml"), "JSESSIONID=S2; Path=/");
    sim_.Files().Redirect("/away", away);
    sim_.Files().Redirect("/away-renew", away, "JSESSIONID=S3; Path=/");
    sim_.Files().Redirect("/host", "http://localhost:" + port + "/files/lib.xml");
    sim_.Files().Redirect("/away-back", other_.BaseUrl() + "/back");
    other_.Files().Redirect("/back", Own("/files/lib.xml"), "JSESSIONID=EVIL; Path=/");
    struct Row {
        const char* path;
        const char* ownCookies;    // the Cookie lines the first server got, in order
        size_t otherRequests;      // requests that reached the second server (no Cookie)
        const char* sessionAfter;  // the request's session once done
    };
    const Row rows[] = {
        {"/same", "JSESSIONID=S1|JSESSIONID=S1|", 0, "S1"},
        {"/renew", "JSESSIONID=S1|JSESSIONID=S2|", 0, "S2"},
        {"/away", "JSESSIONID=S1|", 1, "S1"},
        // The first server's own cookie is its session, but it does not go to the next.
        {"/away-renew", "JSESSIONID=S1|", 1, "S3"},
        // Another name of the same address and port is another host: no session line.
        {"/host", "JSESSIONID=S1||", 0, "S1"},
        // Back to the first server, with the session it had; the second one's cookie is
        // neither taken nor sent.
        {"/away-back", "JSESSIONID=S1|JSESSIONID=S1|", 1, "S1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        sim_.ClearRequests();
        other_.ClearRequests();
        Net::CurlHttpRequest request;
        request.SetRedirectLimit(5);
        request.SetSessionId("S1");
        std::string reply;
        EXPECT_TRUE(request.Get(Own(row.path), reply)) << request.LastError();
        EXPECT_NE(reply.find("<content>"), std::string::npos);
        std::string ownCookies;
        for (const auto& r : sim_.Requests()) {
            EXPECT_LE(r.HeaderCount("Cookie"), 1u);
            ownCookies += r.Header("Cookie") + "|";
        }
        EXPECT_EQ(ownCookies, row.ownCookies);
        const auto others = other_.Requests();
        EXPECT_EQ(others.size(), row.otherRequests);
        for (const auto& r : others) EXPECT_EQ(r.HeaderCount("Cookie"), 0u) << r.Header("Cookie");
        EXPECT_EQ(request.GetSessionId(), row.sessionAfter);
    }
}

// A refused step says what the address it leads to is.
TEST_F(FileDownloadTest, ARefusedRedirectNamesWhatItsAddressIs) {
    const std::string port = std::to_string(other_.Port());
    sim_.Files().Redirect("/ftp", "ftp://127.0.0.1:" + port + "/files/lib.xml");
    sim_.Files().Redirect("/blank", "http://127.0.0.1:" + port + "/files/a b.xml");
    struct Row {
        const char* path;
        const char* error;
    };
    const Row rows[] = {
        {"/ftp", "Refused redirect to an address that is not http(s)"},
        {"/blank", "Refused redirect to an address with a blank or control character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Net::CurlHttpRequest request;
        request.SetRedirectLimit(5);
        std::string reply;
        EXPECT_FALSE(request.Get(Own(row.path), reply));
        EXPECT_EQ(request.LastError(), row.error);
    }
    EXPECT_TRUE(other_.Requests().empty());
}

// The verification picture of a login follows a moved picture too.
TEST_F(FileDownloadTest, TheVerificationPictureFollowsARedirect) {
    other_.Files().Put("/files/code.bmp", "BMcode", "image/bmp");
    sim_.Files().Redirect("/login/code.bmp", other_.BaseUrl() + "/files/code.bmp");
    std::promise<std::pair<bool, std::string>> done;
    Velquin::VerifyPictureDownload download;
    ASSERT_TRUE(download.Start(sim_.BaseUrl(), Own("/login/code.bmp"),
                               [&done](bool ok, std::string bytes) {
                                   done.set_value({ok, std::move(bytes)});
                               }));
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(WaitLimit(std::chrono::seconds(20))), std::future_status::ready);
    EXPECT_EQ(future.get(), std::make_pair(true, std::string("BMcode")));
}

// A file whose bytes come one every 50 ms never trips the read time-out; the download
// ends at its total limit, which counts from the first request through the redirect.
TEST_F(FileDownloadTest, ADrippingFileEndsAtTheTotalLimit) {
    other_.Files().SetFault("/files/lib.xml", Sim::FileFault::Drip, -1, 50);
    sim_.Files().Redirect("/moved/lib.xml", other_.BaseUrl() + "/files/lib.xml");
    folder_->Write("lib.cache", "old");
    Net::DownloadOptions options;
    options.readTimeoutMs = 1000;
    options.totalTimeoutMs = 600;
    const auto start = std::chrono::steady_clock::now();
    const Net::DownloadResult result =
        Net::DownloadToFile(Own("/moved/lib.xml"), folder_->File("lib.cache"), options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("not finished within 600 ms"), std::string::npos) << result.error;
    EXPECT_LT(took, WaitLimit(std::chrono::seconds(3)));
    EXPECT_EQ(folder_->Read("lib.cache"), "old");
    EXPECT_EQ(other_.Files().Hits("/files/lib.xml"), 1u);
}

}  // namespace
}  // namespace Kestrum::Test
