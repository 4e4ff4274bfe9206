// What the session hands to its own workers and gets back through the main window: the
// size of a visitor's JPEG picture, a downloaded library file, the chat subjects and card
// categories the server pushes, and the customer-record commands run on this session's
// visitors. The simulated chat server answers, on a free port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/ConfigModule.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "net/ChannelCall.h"
#include "net/LMUpMessage2Base.h"
#include "net/MainWindowLink.h"
#include "net/TFastServerDetector.h"
#include "platform/MessageTarget.h"
#include "session/BusinessAgent.h"
#include "session/PictureFetcher.h"
#include "session/SessionTestSupport.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "sim/SimSilentPeer.h"
#include "support/JpegPicture.h"
#include "support/WaitLimit.h"
#include "util/HtmlSafe.h"

namespace Kestrum::Test {
namespace {

using Velquin::ChattingActivity;
using Velquin::JpegSize;
using Velquin::PictureFetcher;
using Velquin::TCRMManager;
using Velquin::Visitor;

// The temporary folders the picture worker leaves behind.
std::set<std::string> PictureFolders() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
        if (entry.path().filename().string().rfind("velquin-picture-", 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

class SessionWorkers : public SessionFixture {
protected:
    void SetUp() override {
        // Pictures are measured in folders under the temporary folder; one of the test's
        // own keeps other test processes' folders out of its count.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velquin-workers-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tempRoot_ = pattern;
        if (const char* old = std::getenv("TMPDIR")) oldTemp_ = old;
        ::setenv("TMPDIR", tempRoot_.c_str(), 1);
        SessionFixture::SetUp();
        Velquin::AppConfig::ConfigModule::Load();
        ASSERT_TRUE(sim.Start());
        link->Set(window);
        agent->SetMainWindowLink(link);
        LogIn("1001", true);
        agent->SetCompanyId("12:34");
    }
    void TearDown() override {
        agent.reset();  // stops the workers first
        window->Close();
        sim.Stop();
        Velquin::AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
        if (oldTemp_) {
            ::setenv("TMPDIR", oldTemp_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ec;
        if (!tempRoot_.empty()) std::filesystem::remove_all(tempRoot_, ec);
    }
    std::string tempRoot_;
    std::optional<std::string> oldTemp_;
    void Feed(const std::string& xml) { FeedBatch(*agent, xml, kServer); }
    // Plays the main window until `done` holds (at most 20 s, times the wait scale).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + WaitLimit(std::chrono::seconds(20));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            window->PumpFor(20);
        }
        return true;
    }
    // A visitor chatting with me, current.
    Visitor* ChattingVisitor() {
        Visitor* v = MakeVisitor("v1", 2);
        v->SetCardName("Ann");
        OpenChat(*v, agent->GetOwnOperator());
        agent->SetCurVisitor(v);
        return v;
    }
    std::string File(const std::string& path) const { return sim.BaseUrl() + path; }

    Sim::SimChatServer sim;
    std::shared_ptr<Velquin::MainWindowLink> link = std::make_shared<Velquin::MainWindowLink>();
    // The main window: runs the session's calls and hands it its own messages.
    std::shared_ptr<Platform::ManualMessageTarget> window =
        std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (Velquin::RunChannelCall(m)) return;
            EXPECT_TRUE(agent && agent->HandleSessionMessage(m)) << m.id;
        });
};

TEST_F(SessionWorkers, APictureIsShownAtMost380BySideFromItsJpegHeader) {
    EXPECT_EQ(PictureFetcher::ShownSize({1600, 1200}), (JpegSize{200, 150}));
    EXPECT_EQ(PictureFetcher::ShownSize({760, 100}), (JpegSize{380, 50}));
    EXPECT_EQ(PictureFetcher::ShownSize({380, 380}), (JpegSize{380, 380}));
    EXPECT_EQ(PictureFetcher::ShownSize({381, 1}), (JpegSize{190, 0}));
}

// The line comes at once with the fallback size; the JPEG's own size follows from the
// worker. Failures keep the fallback; other pictures are not fetched.
TEST_F(SessionWorkers, ReceivedJpegPicturesAreMeasuredOnAWorker) {
    Visitor* v = ChattingVisitor();
    sim.Files().Put("/pic/big.jpg", GreyJpeg(1600, 1200), "image/jpeg");
    sim.Files().Put("/pic/wide.jpeg", GreyJpeg(760, 100), "image/jpeg");
    sim.Files().Put("/pic/square.jpg", GreyJpeg(380, 380), "image/jpeg");
    sim.Files().Put("/pic/page.jpg", "<html>not a picture</html>", "text/html");
    sim.Files().Put("/pic/a.png", "png", "image/png");
    sim.Files().SetFault("/pic/broken.jpg", Sim::FileFault::Status500);
    const std::set<std::string> foldersBefore = PictureFolders();

    // In delivery order; the workers take them in this order, a few at a time.
    const char* const names[] = {"broken.jpg", "page.jpg", "a.png",
                                 "square.jpg", "big.JPG",  "wide.jpeg"};
    std::string batch = "<r>";
    for (const char* name : names) {
        std::string path = std::string("/pic/") + name;
        if (path == "/pic/big.JPG") path = "/pic/big.jpg";
        batch += R"(<m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna=")" +
                 std::string(name) + R"(" furl=")" + File(path) + R"("/>)";
    }
    EventRecorder events(agent->Events(), {"CurChatChanged"});
    Feed(batch + "</r>");
    auto line = [&](const std::string& path, const std::string& name, int w, int h) {
        const std::string url = File(path);
        return "<font size='3' color='#999999'>访客Ann给您传送了一个图片<a target='_blank' href='" +
               url + "'>\"" + name + "\"</a></font><br/><a href='" + url +
               "' target='_blank'><img src='" + url + "' border='0' width=" + std::to_string(w) +
               " height=" + std::to_string(h) + "/></a>";
    };
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& item : v->CurChat->Items) out.push_back(item.Text);
        return out;
    };
    const std::vector<std::string> atOnce = {line("/pic/broken.jpg", "broken.jpg", 380, 380),
                                             line("/pic/page.jpg", "page.jpg", 380, 380),
                                             line("/pic/a.png", "a.png", 280, 250),
                                             line("/pic/square.jpg", "square.jpg", 380, 380),
                                             line("/pic/big.jpg", "big.JPG", 380, 380),
                                             line("/pic/wide.jpeg", "wide.jpeg", 380, 380)};
    EXPECT_EQ(texts(), atOnce);

    // The visitor is current: each measured line repaints its chat (the six lines' own
    // notices came first).
    ASSERT_TRUE(PumpUntil([&] {
        return texts()[4] == line("/pic/big.jpg", "big.JPG", 200, 150) &&
               texts()[5] == line("/pic/wide.jpeg", "wide.jpeg", 380, 50) &&
               events.calls.size() >= 6u + 3u;
    }));
    window->PumpFor(200);
    std::vector<std::string> measured = atOnce;
    measured[4] = line("/pic/big.jpg", "big.JPG", 200, 150);
    measured[5] = line("/pic/wide.jpeg", "wide.jpeg", 380, 50);
    EXPECT_EQ(texts(), measured);
    EXPECT_EQ(sim.Files().Hits("/pic/a.png"), 0u) << "only JPEG pictures are fetched";
    EXPECT_EQ(sim.Files().Hits("/pic/big.jpg"), 1u);
    EXPECT_EQ(events.calls.size(), 6u + 3u);
    // The private folders are removed, also by the fetches that failed.
    EXPECT_TRUE(PumpUntil([&] { return PictureFolders() == foldersBefore; }));
}

// A line that is no longer where it was when its size arrives is left alone.
TEST_F(SessionWorkers, ASizeForALineThatWentChangesNothing) {
    Visitor* v = ChattingVisitor();
    sim.Files().Put("/pic/big.jpg", GreyJpeg(1600, 1200), "image/jpeg");
    sim.Files().Put("/pic/wide.jpg", GreyJpeg(760, 100), "image/jpeg");
    sim.Files().SetFault("/pic/broken.jpg", Sim::FileFault::Status500);
    auto send = [&](const std::string& name) {
        Feed(R"(<r><m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna=")" + name +
             R"(" furl=")" + File("/pic/" + name) + R"("/></r>)");
    };
    send("big.jpg");
    v->CurChat->Items.clear();  // as a monitored chat shown from its start again
    send("broken.jpg");         // now in the place the first line had; never measured
    send("wide.jpg");
    ASSERT_TRUE(PumpUntil(
        [&] { return v->CurChat->Items[1].Text.find("height=50") != std::string::npos; }));
    // The first picture's size, measured beside the others, too: its fetch has ended once
    // its request has reached the server and its folder is gone, and it is handed over at
    // once.
    ASSERT_TRUE(PumpUntil(
        [&] { return sim.Files().Hits("/pic/big.jpg") == 1 && PictureFolders().empty(); }));
    window->PumpFor(300);
    ASSERT_EQ(v->CurChat->Items.size(), 2u);
    EXPECT_NE(v->CurChat->Items[0].Text.find("broken.jpg' border='0' width=380 height=380"),
              std::string::npos)
        << v->CurChat->Items[0].Text;
}

TEST_F(SessionWorkers, GoingStopsAPictureDownloadUnderWay) {
    ChattingVisitor();
    sim.Files().SetFault("/pic/slow.jpg", Sim::FileFault::Stall);
    Feed(R"(<r><m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna="slow.jpg" furl=")" +
         File("/pic/slow.jpg") + R"("/></r>)");
    for (int i = 0; i < 1000 * kWaitScale && sim.Files().Hits("/pic/slow.jpg") == 0; ++i)
        window->PumpFor(10);
    ASSERT_EQ(sim.Files().Hits("/pic/slow.jpg"), 1u);
    agent.reset();  // returns though the server still holds the answer
    EXPECT_EQ(window->Pump(), 0u);
}

// A picture whose bytes drip in holds neither the next visitor's picture nor the quit.
TEST_F(SessionWorkers, ADrippingPictureHoldsNotTheNextOne) {
    Visitor* v = ChattingVisitor();
    sim.Files().Put("/pic/slow.jpg", GreyJpeg(1600, 1200), "image/jpeg");
    sim.Files().SetFault("/pic/slow.jpg", Sim::FileFault::Drip, -1, 200);
    sim.Files().Put("/pic/wide.jpg", GreyJpeg(760, 100), "image/jpeg");
    for (const char* name : {"slow.jpg", "wide.jpg"})
        Feed(R"(<r><m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna=")" +
             std::string(name) + R"(" furl=")" + File(std::string("/pic/") + name) +
             R"("/></r>)");
    // The next picture may well be measured before the dripping one's request has reached
    // the server; the drip lasts minutes, so it is still under way at the quit below.
    ASSERT_TRUE(PumpUntil([&] { return sim.Files().Hits("/pic/slow.jpg") > 0; }));
    ASSERT_TRUE(PumpUntil([&] {
        return v->CurChat->Items.back().Text.find("width=380 height=50") != std::string::npos;
    }));
    EXPECT_NE(v->CurChat->Items[0].Text.find("width=380 height=380"), std::string::npos);
    EXPECT_EQ(sim.Files().Hits("/pic/slow.jpg"), 1u);
    const auto start = std::chrono::steady_clock::now();
    agent.reset();
    // Not the drip's end (minutes) nor its read time-out (30 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, WaitLimit(std::chrono::seconds(2)));
}

// The check of one picture ends at the download's total limit, however steadily its
// bytes come; the picture keeps its fallback size.
TEST_F(SessionWorkers, APictureCheckEndsAtTheTotalLimit) {
    sim.Files().Put("/pic/slow.jpg", GreyJpeg(1600, 1200), "image/jpeg");
    sim.Files().SetFault("/pic/slow.jpg", Sim::FileFault::Drip, -1, 50);
    std::promise<PictureFetcher::Result> measured;
    Net::DownloadOptions options;
    options.readTimeoutMs = 1000;
    options.totalTimeoutMs = 600;
    PictureFetcher fetcher([&](PictureFetcher::Result result) { measured.set_value(result); },
                           options);
    const auto start = std::chrono::steady_clock::now();
    fetcher.Fetch(7, File("/pic/slow.jpg"), ".jpg");
    auto future = measured.get_future();
    ASSERT_EQ(future.wait_for(WaitLimit(std::chrono::seconds(5))), std::future_status::ready);
    // Not the drip's end (half a minute and more).
    EXPECT_LT(std::chrono::steady_clock::now() - start, WaitLimit(std::chrono::seconds(3)));
    EXPECT_EQ(future.get(), (PictureFetcher::Result{7, std::nullopt}));
}

// A visitor's JPEG is measured from the address its notice delivered, on whichever host,
// but never from a command address (another port or scheme of the chat server's host, any
// letter case or encoding) and never through a redirect: neither server receives one.
TEST_F(SessionWorkers, AVisitorsPictureIsNeverMeasuredFromACommandAddress) {
    Visitor* v = ChattingVisitor();
    Sim::SimChatServer other;  // another port of the chat server's host
    ASSERT_TRUE(other.Start());
    const std::string own = sim.BaseUrl();
    const std::string https = "https://127.0.0.1:" + std::to_string(sim.Port());
    other.Files().Put("/pic/wide.jpg", GreyJpeg(760, 100), "image/jpeg");
    sim.Files().Redirect("/pic/moved.jpg", other.BaseUrl() + "/OperatorServer?cmd=302");
    const std::vector<std::string> addresses = {
        own + "/OperatorServer?cmd=302&vid=v1",
        other.BaseUrl() + "/OperatorServer?cmd=302",
        https + "/OperatorServer?cmd=302",
        own + "/operatorserver/a.jpg",
        own + "/%4FperatorServer?cmd=302",
        own + "/pic/..%2FOperatorManagerServer?cmd=403",
        own + "/pic/moved.jpg",
        // Delivered on another host: measured.
        "http://localhost:" + std::to_string(other.Port()) + "/pic/wide.jpg",
    };
    sim.ClearRequests();
    std::string batch = "<r>";
    for (const std::string& url : addresses)
        batch += R"(<m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna="p.jpg" furl=")" +
                 Velquin::HtmlEscape(url) + R"("/>)";
    Feed(batch + "</r>");
    ASSERT_TRUE(PumpUntil([&] {
        return v->CurChat->Items.back().Text.find("width=380 height=50") != std::string::npos &&
               sim.Files().Hits("/pic/moved.jpg") == 1;
    }));
    window->PumpFor(200);  // a redirect followed would reach the other server now
    for (const Sim::SimChatServer* server : {&sim, &other}) {
        for (const auto& request : server->Requests()) {
            std::string path = request.path;
            for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(path.find("server"), std::string::npos)
                << request.method << " " << request.path << "?" << request.query;
        }
    }
    EXPECT_EQ(sim.Files().Hits("/pic/moved.jpg"), 1u);
    EXPECT_EQ(other.Files().Hits("/pic/wide.jpg"), 1u);
    for (size_t i = 0; i + 1 < addresses.size(); ++i)
        EXPECT_NE(v->CurChat->Items[i].Text.find("width=380 height=380"), std::string::npos)
            << addresses[i];
    other.Stop();
}

// A visitor's JPEG whose address redirects is measured where the redirects lead, as a
// download follows them: to another server, up to five steps; a sixth step is not taken and
// the picture keeps its fallback size.
TEST_F(SessionWorkers, AVisitorsPictureIsMeasuredThroughItsRedirects) {
    Visitor* v = ChattingVisitor();
    Sim::SimChatServer other;
    ASSERT_TRUE(other.Start());
    other.Files().Put("/pic/wide.jpg", GreyJpeg(760, 100), "image/jpeg");
    sim.Files().Redirect("/pic/away.jpg", other.BaseUrl() + "/pic/wide.jpg");
    for (int i = 0; i < 6; ++i)
        sim.Files().Redirect("/pic/hop" + std::to_string(i) + ".jpg",
                             i < 5 ? File("/pic/hop" + std::to_string(i + 1) + ".jpg")
                                   : other.BaseUrl() + "/pic/wide.jpg");
    const std::vector<std::string> addresses = {File("/pic/away.jpg"), File("/pic/hop1.jpg"),
                                                File("/pic/hop0.jpg")};
    std::string batch = "<r>";
    for (const std::string& url : addresses)
        batch += R"(<m tp="835" tm="1" fsz="1" act="0" ptp="2" pid="v1" fna="p.jpg" furl=")" +
                 Velquin::HtmlEscape(url) + R"("/>)";
    Feed(batch + "</r>");
    // The last hop is asked for from both chains of hops: its redirect is the fifth step from
    // the second address, and from the third the sixth, which is not taken.
    ASSERT_TRUE(PumpUntil([&] {
        return other.Files().Hits("/pic/wide.jpg") >= 2 && sim.Files().Hits("/pic/hop5.jpg") == 2 &&
               v->CurChat->Items[0].Text.find("width=380 height=50") != std::string::npos &&
               v->CurChat->Items[1].Text.find("width=380 height=50") != std::string::npos;
    }));
    window->PumpFor(500);
    ASSERT_EQ(v->CurChat->Items.size(), addresses.size());
    EXPECT_NE(v->CurChat->Items[0].Text.find("width=380 height=50"), std::string::npos);
    EXPECT_NE(v->CurChat->Items[1].Text.find("width=380 height=50"), std::string::npos);
    EXPECT_NE(v->CurChat->Items[2].Text.find("width=380 height=380"), std::string::npos);
    EXPECT_EQ(other.Files().Hits("/pic/wide.jpg"), 2u);
    other.Stop();
}

// A library file announced by the server lands in its cache file; the main window's
// message about it swaps in the library the download read.
TEST_F(SessionWorkers, ALibraryFileIsDownloadedAndReadAgain) {
    sim.Files().Put("/faq/c.xml",
                    "<content><msg tp='816' tm='9' ver='7'><faq id='1' ft='新' "
                    "oid='o'>new</faq></msg></content>");
    sim.Files().Put("/faq/p.xml",
                    "<content><msg tp='848' tm='9' ver='3'><faq id='2' ft='p' "
                    "oid='o'>mine</faq></msg></content>");
    struct Case {
        int ft;
        const char* path;
        const char* file;
        const char* event;
        const std::string* version;
        const char* expectedVersion;
    };
    // The company's file moved to another server and the old address redirects there.
    Sim::SimChatServer moved;
    ASSERT_TRUE(moved.Start());
    moved.Files().Put("/files/c.xml",
                      "<content><msg tp='816' tm='9' ver='8'><faq id='1' ft='新' "
                      "oid='o'>moved</faq></msg></content>");
    sim.Files().Redirect("/faq/moved.xml", moved.BaseUrl() + "/files/c.xml");
    const Case cases[] = {
        {1, "/faq/p.xml", "1001-12_34PersonFAQ.cache", "PersonFAQChanged", &agent->PersonFAQVersion,
         "3"},
        {0, "/faq/c.xml", "12_34faq.cache", "FAQChanged", &agent->FAQVersion, "7"},
        {0, "/faq/moved.xml", "12_34faq.cache", "FAQChanged", &agent->FAQVersion, "8"},
    };
    for (const Case& c : cases) {
        EventRecorder events(agent->Events(), {c.event});
        Feed(R"(<r><m tp="863" tm="1" cid="12:34" ft=")" + std::to_string(c.ft) + R"(" furl=")" +
             File(c.path) + R"("/></r>)");
        EXPECT_TRUE(events.calls.empty()) << "the dispatch does not wait for the file";
        ASSERT_TRUE(PumpUntil([&] { return !events.calls.empty(); })) << c.file;
        EXPECT_EQ(*c.version, c.expectedVersion);
        const std::string cache = Velquin::LibraryCache::Folder() + c.file;
        EXPECT_TRUE(std::filesystem::exists(cache)) << cache;
    }
    ASSERT_NE(agent->PersonFAQLibrary, nullptr);
    ASSERT_NE(agent->FAQLibrary, nullptr);
    EXPECT_EQ(moved.Files().Hits("/files/c.xml"), 1u);
    moved.Stop();
}

// Library notices whose files never answer hold one connection per library at most: a
// newer notice replaces the download of its library still under way, a file that answers
// then arrives as usual, and the logout stops what still runs.
TEST_F(SessionWorkers, EachLibraryHasOneDownloadAtATime) {
    Sim::SilentPeer silent;
    ASSERT_TRUE(silent.Start());
    auto notice = [&](int ft, const std::string& url) {
        Feed(R"(<r><m tp="863" tm="1" cid="12:34" ft=")" + std::to_string(ft) + R"(" furl=")" +
             url + R"("/></r>)");
    };
    size_t sent = 0;
    for (int round = 0; round < 4; ++round) {
        for (int ft : {0, 1}) {
            notice(ft, silent.BaseUrl() + "/faq/" + std::to_string(ft) + "-" +
                           std::to_string(round) + ".xml");
            ++sent;
            ASSERT_TRUE(PumpUntil([&] { return silent.Accepted() == sent; })) << sent;
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return silent.Open() == 2; })) << silent.Open() << " open";
    window->PumpFor(300);
    EXPECT_EQ(silent.Open(), 2u);

    sim.Files().Put("/faq/c.xml",
                    "<content><msg tp='816' tm='9' ver='7'><faq id='1' ft='新' "
                    "oid='o'>new</faq></msg></content>");
    EventRecorder events(agent->Events(), {"FAQChanged"});
    notice(0, File("/faq/c.xml"));
    ASSERT_TRUE(PumpUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(agent->FAQVersion, "7");
    EXPECT_TRUE(PumpUntil([&] { return silent.Open() == 1; })) << silent.Open() << " open";

    agent->ActionLogout();
    EXPECT_TRUE(PumpUntil([&] { return silent.Open() == 0; })) << silent.Open() << " open";
}

// The chat subjects and the card categories the server pushes reach the record manager.
TEST_F(SessionWorkers, PushedSubjectsAndCategoriesReachTheRecordManager) {
    TCRMManager& records = TCRMManager::GetInstance();
    int subjectsArrived = 0;
    Util::EventBinding binding;
    binding.Bind(records.OnGetChatSubjectDown, [&] { ++subjectsArrived; });
    Feed(R"(<r><m tp="836" tm="7"><dir na="售前"><subject id="12" oid="1">价格</subject></dir>)"
         R"(<subject id="13" oid="2">其它</subject></m>)"
         R"(<m tp="837" tm="8"><c>一般用户</c><c> </c><c>VIP</c></m></r>)");
    EXPECT_EQ(subjectsArrived, 1);
    EXPECT_NE(records.SubjectXml.find("<dir na='售前' ><subject id='12' ft='' oid='1' >价格"),
              std::string::npos)
        << records.SubjectXml;
    EXPECT_EQ(records.CardCategories, (std::vector<std::string>{"一般用户", "VIP"}));
}

// The record code reads and changes the live visitor of an ID, and nothing for any other.
TEST_F(SessionWorkers, TheRecordViewWorksOnTheLiveVisitor) {
    using View = Velquin::RecordSessionView;
    Visitor* v = MakeVisitor("v1", 2);
    v->Ckid = "ck1";
    v->Kind = 1;
    v->SetUserID("u1");
    v->SetRecordID("R1");
    v->SetCardName("Ann");
    View& view = agent->GetRecordView();
    EXPECT_EQ(view.FindVisitor("v1"),
              (View::VisitorInfo{"v1", 1, "ck1", "u1", kServer, "R1", v->Card()}));
    EXPECT_EQ(view.FindVisitor("v9"), std::nullopt);
    EXPECT_EQ(view.SessionIdForServer(kServer), "S");
    EXPECT_EQ(view.SessionIdForServer("http://other.example"), std::nullopt);
    EXPECT_EQ(view.MainSessionId(), "S");
    EXPECT_EQ(view.CachePrefix(), "12_34");
    EXPECT_EQ(view.CurrentVisitorId(), std::nullopt);
    agent->SetCurVisitor(v);
    EXPECT_EQ(view.CurrentVisitorId(), "v1");

    Velquin::ChatDesc entry;
    entry.ChatId = "R7";
    view.SetChats("v1", {entry});
    EXPECT_EQ(view.GetChats("v1"), std::vector<Velquin::ChatDesc>{entry});
    EXPECT_EQ(view.FindVisitorByChatId("R7"), "v1") << "a stored chat";
    EXPECT_EQ(view.FindVisitorByChatId("R1"), "v1") << "the current chat";
    EXPECT_EQ(view.FindVisitorByChatId("R8"), std::nullopt);

    Velquin::ChatDetail record;
    record.ChatId = "R7";
    record.Subject = "s";
    view.SetChatRecord("v1", record);
    EXPECT_EQ(view.FindChatRecord("v1", "R7"), record);
    view.EraseChatRecord("v1", "R7");
    EXPECT_EQ(view.FindChatRecord("v1", "R7"), std::nullopt);
    view.SetChatRecord("v1", record);
    view.ClearChatRecords("v1");
    EXPECT_TRUE(v->Details().ChatDetails.empty());

    view.SetCurrentChatEvaluation("v1", "subject", "memo", 3);
    view.SetChatPaging("v1", 25, 3, 2);
    EXPECT_EQ(std::make_tuple(v->Details().ChatSubject, v->Details().ChatMemo, v->ChatGrade),
              std::make_tuple(std::string("subject"), std::string("memo"), 3));
    EXPECT_EQ(std::make_tuple(v->Details().ChatDescTotal, v->Details().ChatDescPageCount,
                              v->Details().ChatDescPage),
              std::make_tuple(25, 3, 2));

    Velquin::ContactDetail card;
    card.Name = "Bea";
    EventRecorder events(agent->Events(), {"VisitorPropertyChanged"});
    for (const char* id : {"v9", "v1"}) {
        view.SetCard(id, card);
        view.SetChats(id, {});
        view.SetChatPaging(id, 1, 1, 1);
        view.VisitorPropertyChanged(id);
    }
    EXPECT_EQ(v->CardName(), "Bea");
    EXPECT_EQ(events.calls, std::vector<std::string>{"VisitorPropertyChanged(v1)"});
}

// Record commands resolve this session's visitors and servers, and their results come back
// through the main window onto the visitor.
TEST_F(SessionWorkers, RecordCommandsWorkOnTheSessionsVisitors) {
    Velquin::TFastServerDetector::GetInstance().SetFastUrl(sim.BaseUrl());
    AddFakeChannel(*agent, sim.BaseUrl())->SetSessionId("S1");
    Visitor* v = MakeVisitor("v1", 2);
    v->ServerUrl = sim.BaseUrl();
    v->Ckid = "ck1";
    EXPECT_EQ(Velquin::LMUpMessage2Base::GetSessionId(), "S");
    EventRecorder events(agent->Events(), {"VisitorPropertyChanged"});
    TCRMManager::GetInstance().GetVisitorContact("v1", "ck1");
    ASSERT_TRUE(PumpUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(v->Card().ContactId, "sim-card-1");
    EXPECT_EQ(events.calls, std::vector<std::string>{"VisitorPropertyChanged(v1)"});
    const auto requests = sim.RequestsFor(334);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Cookie"), "JSESSIONID=S1");

    // Once the session is gone the commands find no session.
    agent.reset();
    EXPECT_EQ(Velquin::LMUpMessage2Base::GetSessionId(), "");
    EXPECT_FALSE(TCRMManager::GetInstance().Session().FindVisitor("v1"));
}

}  // namespace
}  // namespace Kestrum::Test
