/*
 * Tests the update check in two layers: table-driven checks of the pure parsers (control file,
 * version numbers, prompt per version type), then whole checks fetched from a local raw HTTP
 * server that replies with a canned response. The fetch fixture starts that server for each test
 * and builds an UpdateCheck with default proxy settings and a running version of 6.6.0.0. Each
 * fetch test then compares the result, the control file the check kept, and the requests the
 * server recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/UpdateCheck.h"
#include "platform/Dialogs.h"
#include "platform/Gbk.h"
#include "sim/RawHttpServer.h"

using namespace Kestrum;
using Kestrum::Velquin::UpdateCheck;
namespace Box = Kestrum::Platform::Box;

namespace {

// Wraps a body in a minimal 200 response whose Content-Length is the body's byte count, so the raw
// server can send the whole string as it stands.
std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

const char* kNewer =
    "; update control file\r\n"
    "[update]\r\n"
    "version=6.7.0.0\r\n"
    "newversiontype=Release \r\n"
    "note=other keys are ignored\r\n";

}  // namespace

TEST(UpdateControlFile, ReadsOurFormatAndRefusesAnythingElse) {
    struct Row {
        const char* name;
        std::string text;
        bool valid;
        // Only valid rows need the expected version and type, so both default to empty.
        const char* version = "";
        const char* type = "";
    };
    // The "too long" row puts kMaxControlFileBytes filler bytes after a good body, so only its
    // length can reject it. In the "another section" row the update section exists but is empty.
    const std::vector<Row> rows = {
        {"complete", kNewer, true, "6.7.0.0", "Release"},
        {"names ignore case, comments and LF", "# c\n[UPDATE]\nVersion = 7\nNewVersionType=\n",
         true, "7", ""},
        {"byte order mark", "\xEF\xBB\xBF[update]\nversion=6.8\nnewversiontype=beta\n", true, "6.8",
         "beta"},
        {"first key wins", "[update]\nversion=6.8\nversion=9.9\nnewversiontype=beta\n", true, "6.8",
         "beta"},
        {"keys of another section do not count",
         "[other]\nversion=6.8\nnewversiontype=beta\n[update]\n", false},
        {"no version type", "[update]\nversion=6.8\n", false},
        {"no version", "[update]\nnewversiontype=beta\n", false},
        {"version that is no version", "[update]\nversion=6.x\nnewversiontype=beta\n", false},
        {"HTML error page", "<html><body>Not here</body></html>", false},
        {"binary garbage", std::string("\x00\xFF\x01[upd\x02", 9), false},
        {"empty", "", false},
        {"too long",
         "[update]\nversion=7\nnewversiontype=beta\n;" +
             std::string(UpdateCheck::kMaxControlFileBytes, 'x'),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = UpdateCheck::ParseControlFile(row.text);
        // ASSERT ends the loop on a mismatch, because the dereferences below would be invalid on
        // an empty result.
        ASSERT_EQ(file.has_value(), row.valid);
        if (!row.valid) continue;
        EXPECT_EQ(file->version, row.version);
        EXPECT_EQ(file->newVersionType, row.type);
    }
    // A file saved in GBK reads as well.
    auto gbk = UpdateCheck::ParseControlFile(
        Platform::Utf8ToGbk("[update]\nversion=7\nnewversiontype=beta\n;说明\n"));
    // The GBK text carries a non-ASCII comment line and must still parse.
    ASSERT_TRUE(gbk);
    EXPECT_EQ(gbk->version, "7");
}

TEST(UpdateControlFile, ComparesVersionsNumerically) {
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"6.6", "6.6.0.0", 0}, {"6.7", "6.6.9.9", 1}, {"10.0", "9.9", 1},
        {"6.6.0.1", "6.6", 1}, {" 6.5 ", "6.6", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        auto a = UpdateCheck::ParseVersion(row.a);
        auto b = UpdateCheck::ParseVersion(row.b);
        ASSERT_TRUE(a && b);
        int c = UpdateCheck::CompareVersions(*a, *b);
        // Reduces any sign to -1, 0 or 1, so the test does not depend on the size of the returned
        // difference.
        EXPECT_EQ((c > 0) - (c < 0), row.order);
    }
    // Rejected forms: empty, five parts, an empty part, a trailing dot, a leading letter, a
    // negative part, and a single ten-digit part.
    for (const char* bad : {"", "1.2.3.4.5", "6..1", "6.", "v6", "6.-1", "1234567890"})
        EXPECT_FALSE(UpdateCheck::ParseVersion(bad)) << bad;
}

// The type is matched ignoring case and surrounding spaces ("Release ", " PAUSE"). Asking types
// use a yes/no question box with allow false, and forcing types an OK information box with allow
// true. Unknown and empty types get the release text with a plain OK box, and pause shows nothing.
TEST(UpdateControlFile, VersionTypeSelectsThePrompt) {
    constexpr int kAsk = Box::kYesNo | Box::kIconQuestion;
    constexpr int kForce = Box::kOk | Box::kIconInformation;
    const char* kRelease = "现在有最新的Tarvo在线客服平台正式版，您必须下载升级后才能登录！";
    struct Row {
        const char* type;
        bool show;
        const char* text;
        int boxType;
        bool ask;
        bool allow;
    };
    const Row rows[] = {
        {"alpha", true, "现在有最新的Tarvo在线客服平台内部测试版，是否下载？", kAsk, true, false},
        {"beta", true, "现在有最新的Tarvo在线客服平台测试版，是否下载？", kAsk, true, false},
        {"debug", true, "现在有最新的Tarvo在线客服平台调试版，是否下载？", kAsk, true, false},
        {"prerelease", true, "现在有最新的Tarvo在线客服平台正式版，是否升级？", kAsk, true, false},
        {"Release ", true, kRelease, kForce, false, true},
        {"prepatch", true, "现在有最新的Tarvo在线客服平台升级补丁，是否下载？", kAsk, true, false},
        {"patch", true, "现在有最新的Tarvo在线客服平台升级补丁，您必须下载升级后才能登录！", kForce,
         false, true},
        {" PAUSE", false, "", 0, false, false},
        {"gamma", true, kRelease, Box::kOk, false, true},
        {"", true, kRelease, Box::kOk, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        UpdateCheck::Prompt p = UpdateCheck::PromptFor(row.type);
        EXPECT_EQ(p.show, row.show);
        EXPECT_EQ(p.text, row.text);
        EXPECT_EQ(p.boxType, row.boxType);
        EXPECT_EQ(p.ask, row.ask);
        EXPECT_EQ(p.allow, row.allow);
    }
    // The key name matches ignoring case and spaces, but a shorter prefix of it does not.
    EXPECT_TRUE(UpdateCheck::IsVersionTypeMessage(" NewVersionType "));
    EXPECT_FALSE(UpdateCheck::IsVersionTypeMessage("newversion"));
}

class UpdateCheckFetch : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Asserting here stops the test before any fetch if the raw server cannot start.
        ASSERT_TRUE(raw_.Start());
    }
    std::string Url() const { return raw_.BaseUrl() + "/product/VelquinUpdate/VelquinUpdate.inf"; }
    // The default running version sits below kNewer's, so a fetch of kNewer reports a new version.
    UpdateCheck Make(const std::string& url, const char* running = "6.6.0.0") {
        return UpdateCheck(url, Net::ProxySettings{}, running);
    }

    Sim::RawHttpServer raw_;
};

TEST_F(UpdateCheckFetch, NewerVersionIsReportedWithItsFile) {
    raw_.SetResponse(Ok(kNewer));
    UpdateCheck check = Make(Url());
    EXPECT_EQ(check.Check(), UpdateCheck::Result::NewVersion);
    EXPECT_EQ(check.GetControlFile().version, "6.7.0.0");
    EXPECT_EQ(check.GetControlFile().newVersionType, "Release");
    ASSERT_EQ(raw_.Requests().size(), 1u);
    // rfind from position 0 equals 0 only when the request head starts with this request line.
    EXPECT_EQ(
        raw_.Requests()[0].head.rfind("GET /product/VelquinUpdate/VelquinUpdate.inf HTTP/1.1", 0),
        0u);
    EXPECT_NE(raw_.Requests()[0].head.find("\r\nUser-Agent: TWebUpdate\r\n"), std::string::npos)
        << raw_.Requests()[0].head;
}

TEST_F(UpdateCheckFetch, SameOrOlderVersionIsUpToDate) {
    raw_.SetResponse(Ok("[update]\nversion=6.6\nnewversiontype=release\n"));
    EXPECT_EQ(Make(Url()).Check(), UpdateCheck::Result::UpToDate);
    raw_.SetResponse(Ok("[update]\nversion=6.5.9\nnewversiontype=release\n"));
    // The bool form must agree with Check for an older version.
    EXPECT_FALSE(Make(Url()).NewVersionAvailable());
}

// A 404 and an oversized body both give Unreachable, so the size limit acts like a failed fetch. A
// body that fetches but does not parse gives Invalid. After every failure the kept version stays
// empty.
TEST_F(UpdateCheckFetch, FailuresNeverAnnounceAVersion) {
    struct Row {
        const char* name;
        std::string response;
        UpdateCheck::Result result;
    };
    const std::vector<Row> rows = {
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!",
         UpdateCheck::Result::Unreachable},
        {"garbage", Ok("\x01\x02<<garbage>>"), UpdateCheck::Result::Invalid},
        {"HTML page", Ok("<html>moved</html>"), UpdateCheck::Result::Invalid},
        {"longer than a control file may be",
         Ok("[update]\nversion=9\nnewversiontype=release\n;" +
            std::string(UpdateCheck::kMaxControlFileBytes, 'x')),
         UpdateCheck::Result::Unreachable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        raw_.SetResponse(row.response);
        UpdateCheck check = Make(Url());
        EXPECT_EQ(check.Check(), row.result);
        EXPECT_EQ(check.GetControlFile().version, "");
    }
    // A refused connection on a closed local port also ends as Unreachable.
    EXPECT_EQ(
        Make("http://127.0.0.1:" + std::to_string(Kestrum::Test::ClosedPort()) + "/x.inf").Check(),
        UpdateCheck::Result::Unreachable);
}

// Non-web schemes and an empty address are refused as Invalid before any request; the raw server
// must record none.
TEST_F(UpdateCheckFetch, OnlyWebAddressesAreFetched) {
    raw_.SetResponse(Ok(kNewer));
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x.inf", ""})
        EXPECT_EQ(Make(url).Check(), UpdateCheck::Result::Invalid) << url;
    EXPECT_TRUE(raw_.Requests().empty());
}
