/*
 * Tests the download of FAQ library files: DownFaqFile fetches the message's furl from a simulated
 * chat server and writes it to the cache file at localPath. It also reads the library on its own
 * thread and posts a DownloadedLibrary to the message target. Run builds the download, joins it
 * and destroys it, and only then pumps the target, so the handler collects exactly what that
 * download posted. The cases check that a good file replaces the cache and is posted. Failures, a
 * refused scheme or a path outside the cache folder leave the old cache, post nothing and, for the
 * last two, send no request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "knowledge/DownFaqFile.h"
#include "knowledge/FAQ.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "platform/MessageTarget.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::FileFault;

namespace {

const std::string kCompanyFile =
    "<content><msg tp='816' tm='9' ver='7'><faq id='1' ft='新' oid='o'>new</faq></msg></content>";
const std::string kPersonFile =
    "<content><msg tp='848' tm='9' ver='3'><faq id='2' ft='p' oid='o'>mine</faq></msg></content>";
// An empty library with ver 1; the tests compare cache bytes against it to see whether the file
// was replaced.
const std::string kOldCache = "<content><msg tp='816' tm='1' ver='1'/></content>";

class DownFaqFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        ASSERT_TRUE(LibraryCache::MakeFolder());
        sim_.Files().Put("/faq/c1.xml", kCompanyFile);
        sim_.Files().Put("/faq/c1/op1.xml", kPersonFile);
    }
    void TearDown() override { sim_.Stop(); }

    // The restored message carries tm 1234, which stays after furl, ft and localPath are
    // overwritten. That value is the query the server sees.
    FaqFileMsg Message(const std::string& furl, int ft, const std::string& localPath) {
        FaqFileMsg msg;
        msg.Restore("<m><x tp='863' tm='1234' cid='c1' furl='' ft='0'/></m>");
        msg.furl = furl;
        msg.ft = ft;
        msg.localPath = localPath;
        return msg;
    }
    // Runs one download to its end and returns the posted messages.
    std::vector<std::unique_ptr<DownloadedLibrary>> Run(const FaqFileMsg& msg,
                                                        Net::DownloadOptions options = {}) {
        {
            // The inner scope makes the destructor run before Pump, so the pumped messages are all
            // the download will ever post.
            DownFaqFile download(msg, target_, options);
            download.Join();
        }
        target_.Pump();
        return std::move(posted_);
    }
    // Lists the whole cache folder so that a leftover temporary file or a second cache file shows
    // up.
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(LibraryCache::Folder()))
            names.push_back(e.path().filename().string());
        return names;
    }

    Kestrum::Test::TempProgramFolder folder_;
    Sim::SimChatServer sim_;
    std::vector<std::unique_ptr<DownloadedLibrary>> posted_;
    Platform::ManualMessageTarget target_{[this](Platform::Message& m) {
        EXPECT_EQ(m.id, Platform::Msg::kFaqFile);
        // Pins the numeric value of kFaqFile as well as the name.
        EXPECT_EQ(m.id, 1128u);
        posted_.push_back(m.payload.Take<DownloadedLibrary>());
    }};
    // Type 0 gives "c1faq.cache" and type 5 gives "op1-c1PersonFAQ.cache", as the reads of Cache/
    // below expect.
    const std::string companyPath_ = LibraryCache::Path(0, "c1", "op1");
    const std::string personPath_ = LibraryCache::Path(5, "c1", "op1");
};

}  // namespace

TEST_F(DownFaqFileTest, ACompleteFileReplacesTheCacheAndIsPosted) {
    folder_.Write("Cache/c1faq.cache", kOldCache);
    auto posted = Run(Message(sim_.BaseUrl() + "/faq/c1.xml", 0, companyPath_));
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_NE(posted[0]->message, nullptr);
    EXPECT_EQ(posted[0]->message->furl, sim_.BaseUrl() + "/faq/c1.xml");
    // The time comes from the message (1234), not from the file's tm='9'.
    EXPECT_EQ(posted[0]->message->GetTm(), 1234);
    // The file was read on the download's thread: the library comes with the message.
    const auto* library = dynamic_cast<const FAQ*>(posted[0]->library.get());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->ver, "7");
    ASSERT_EQ(library->roots.size(), 1u);
    ASSERT_EQ(library->roots[0]->items.size(), 1u);
    EXPECT_EQ(library->roots[0]->items[0]->ft, "新");
    EXPECT_EQ(library->roots[0]->items[0]->content, "new");
    EXPECT_EQ(folder_.Read("Cache/c1faq.cache"), kCompanyFile);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"c1faq.cache"});
    ASSERT_EQ(sim_.Requests().size(), 1u);
    EXPECT_EQ(sim_.Requests()[0].query, "1234");
}

TEST_F(DownFaqFileTest, ThePersonalFileLandsInThePersonalCache) {
    auto posted = Run(Message(sim_.BaseUrl() + "/faq/c1/op1.xml?v=2", 1, personPath_));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->message->ft, 1);
    const auto* library = dynamic_cast<const PersonFAQ*>(posted[0]->library.get());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->ver, "3");
    EXPECT_EQ(folder_.Read("Cache/op1-c1PersonFAQ.cache"), kPersonFile);
    // The furl already has the query "v=2", so the message time is appended after an ampersand.
    EXPECT_EQ(sim_.Requests().at(0).query, "v=2&1234");
}

TEST_F(DownFaqFileTest, AFailedDownloadKeepsTheOldCache) {
    struct Case {
        const char* name;
        FileFault fault;
        std::string body;  // served when no fault
    };
    const Case cases[] = {
        {"500", FileFault::Status500, kCompanyFile},
        {"reset", FileFault::Reset, kCompanyFile},
        {"html page", FileFault::Html, kCompanyFile},
        {"endless body", FileFault::Endless, kCompanyFile},
        {"stall", FileFault::Stall, kCompanyFile},
        // A byte every 100 ms never trips the read time-out; the whole file would come
        // after 9 s, long past the total limit.
        {"drip", FileFault::Drip, kCompanyFile},
    };
    // The total limit bounds the drip case, and maxBytes bounds the endless body; without them Run
    // would not return.
    Net::DownloadOptions options;
    options.maxBytes = 1024 * 1024;
    options.readTimeoutMs = 300;
    options.totalTimeoutMs = 1000;
    for (const Case& c : cases) {
        // The old cache is written again on each round so that every case starts from the same
        // file.
        folder_.Write("Cache/c1faq.cache", kOldCache);
        sim_.Files().SetFault("/faq/c1.xml", c.fault);
        auto posted = Run(Message(sim_.BaseUrl() + "/faq/c1.xml", 0, companyPath_), options);
        EXPECT_TRUE(posted.empty()) << c.name;
        EXPECT_EQ(folder_.Read("Cache/c1faq.cache"), kOldCache) << c.name;
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{"c1faq.cache"}) << c.name;
    }
    // Both bodies are served with success, but neither reads as a library (the second has a faq
    // without oid), so nothing is posted and the cache is kept.
    for (const std::string& body :
         {std::string("<<\x01garbage"), std::string("<content><msg tp='816' tm='1' ver='2'>"
                                                    "<faq id='1' ft='t'>no oid</faq></msg>"
                                                    "</content>")}) {
        sim_.Files().Put("/faq/bad.xml", body);
        auto posted = Run(Message(sim_.BaseUrl() + "/faq/bad.xml", 0, companyPath_), options);
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(folder_.Read("Cache/c1faq.cache"), kOldCache);
    }
}

TEST_F(DownFaqFileTest, TheSchemeIsKeptAndOnlyHttpIsFetched) {
    // The simulated server speaks plain HTTP: an https address must fail in the TLS
    // handshake, not fall back to a plain request.
    std::string https = sim_.BaseUrl();
    // Uppercasing the scheme checks that it is recognised regardless of case and is kept as https.
    https.replace(0, 4, "HTTPS");
    EXPECT_TRUE(Run(Message(https + "/faq/c1.xml", 0, companyPath_)).empty());
    EXPECT_TRUE(Run(Message("ftp://127.0.0.1/faq/c1.xml", 0, companyPath_)).empty());
    // Neither address reaches the server as a parsed request: the https one fails in the handshake
    // and the ftp one is never fetched.
    EXPECT_TRUE(sim_.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(companyPath_));
}

TEST_F(DownFaqFileTest, APathOutsideTheCacheFolderIsNotWritten) {
    // The path is checked before any request is made, as the empty request list at the end shows.
    auto posted = Run(Message(sim_.BaseUrl() + "/faq/c1.xml", 0, folder_.File("Config.ini")));
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("Config.ini")));
    EXPECT_TRUE(
        Run(Message(sim_.BaseUrl() + "/faq/c1.xml", 0, LibraryCache::Folder() + "../x.cache"))
            .empty());
    EXPECT_TRUE(sim_.Requests().empty());
}

// The download is destroyed while the server holds the transfer; if destruction did not end it,
// the test would hang here.
TEST_F(DownFaqFileTest, DestroyingTheDownloadStopsAStalledTransfer) {
    sim_.Files().SetFault("/faq/c1.xml", FileFault::Stall);
    {
        DownFaqFile download(Message(sim_.BaseUrl() + "/faq/c1.xml", 0, companyPath_), target_);
        ASSERT_TRUE(sim_.WaitForRequests(1, Kestrum::Test::WaitLimitMs(10000)));
    }
    // Nothing was posted and no cache file was created.
    EXPECT_EQ(target_.Pump(), 0u);
    EXPECT_FALSE(std::filesystem::exists(companyPath_));
}

