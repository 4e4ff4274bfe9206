// Stored chats shaped by the server's stylesheet: the text a chat page gets, what a hostile
// stylesheet can reach (nothing), and the fetch of the stylesheet through the command thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crm/ChatTranscript.h"
#include "crm/CrmTestSupport.h"
#include "net/TFastServerDetector.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "sim/SimRecords.h"
#include "support/LogText.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

namespace Kestrum::Velquin {
namespace {

std::string Xsl(const std::string& templates, const std::string& version = "1.0") {
    return "<?xml version=\"1.0\"?><xsl:stylesheet version=\"" + version +
           "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>" +
           templates + "</xsl:stylesheet>";
}

const TranscriptStylesheet& SimSheet() {
    static const auto sheet = TranscriptStylesheet::Compile(Sim::SimRecords::Stylesheet());
    return *sheet;
}

TEST(ChatTranscript, TheServersStylesheetShapesTheChatAndLinesStayText) {
    struct Case {
        const char* name;
        std::string chat;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"two lines", "<chat><l who='visitor'>你好</l><l who='op1'>您好&nbsp;请讲</l></chat>",
         "<p><font color=\"#0066cc\"><b>visitor</b></font><br>你好</p>\n<p><font "
         "color=\"#0066cc\"><b>op1</b></font><br>您好&nbsp;请讲</p>"},
        {"markup in a line",
         "<chat><l who='&lt;i&gt;x'>&lt;script&gt;alert(1)&lt;/script&gt;&lt;b&gt;hi&lt;/b&gt;</l>"
         "</chat>",
         "<p><font color=\"#0066cc\"><b>&lt;i&gt;x</b></font><br>&lt;script&gt;alert(1)&lt;/"
         "script&gt;&lt;b&gt;hi&lt;/b&gt;</p>"},
        {"no lines", "<chat/>", ""},
        {"blank", "  ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderTranscript(&SimSheet(), c.chat), c.body) << c.name;
}

TEST(ChatTranscript, MarkupTheStylesheetLetsThroughIsSanitized) {
    const auto sheet = TranscriptStylesheet::Compile(
        Xsl("<xsl:template match=\"/\"><div><xsl:value-of select=\"chat/l\" "
            "disable-output-escaping=\"yes\"/><a href=\"javascript:alert(1)\">x</a><img "
            "src=\"file:///etc/passwd\" onerror=\"alert(2)\"/></div></xsl:template>"));
    ASSERT_TRUE(sheet);
    const std::string body = RenderTranscript(
        sheet.get(),
        "<chat><l>&lt;script&gt;alert(3)&lt;/script&gt;&lt;b&gt;ok&lt;/b&gt;</l></chat>");
    EXPECT_EQ(body, "<b>ok</b><a>x</a><img>");
}

TEST(ChatTranscript, WithoutAUsableStylesheetTheChatShowsAsEscapedText) {
    struct Case {
        const char* name;
        const TranscriptStylesheet* sheet;
        std::string chat;
        std::string body;
    };
    const auto failing = TranscriptStylesheet::Compile(
        Xsl("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">no</xsl:message>"
            "</xsl:template>"));
    ASSERT_TRUE(failing);
    const std::vector<Case> cases = {
        {"no stylesheet", nullptr, "<chat><l who='v'>你好 &lt;b&gt;</l><l>再见</l></chat>",
         "你好 &lt;b&gt;<br>再见<br>"},
        {"a transform that fails", failing.get(), "<chat><l>a</l></chat>", "a<br>"},
        {"a chat that is not XML", &SimSheet(), "<chat><l>a<b>&",
         "&lt;chat&gt;&lt;l&gt;a&lt;b&gt;&amp;"},
        {"an unknown entity", &SimSheet(), "<chat><l>&x;</l></chat>",
         "&lt;chat&gt;&lt;l&gt;&amp;x;&lt;/l&gt;&lt;/chat&gt;"},
        {"text alone", nullptr, "<chat>只有文字</chat>", "只有文字"},
        {"a chat declaring an entity of its own", &SimSheet(),
         "<!DOCTYPE c [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><c>&e;</c>",
         "&lt;!DOCTYPE c [&lt;!ENTITY e SYSTEM "
         "&#39;file:///etc/hostname&#39;&gt;]&gt;&lt;c&gt;&amp;"
         "e;&lt;/c&gt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderTranscript(c.sheet, c.chat), c.body) << c.name;
}

TEST(ChatTranscript, StylesheetsThatAreMissingHugeOrNotXsltAreRefused) {
    EXPECT_FALSE(TranscriptStylesheet::Compile(""));
    EXPECT_FALSE(TranscriptStylesheet::Compile("<html><body>404</body></html>"));
    EXPECT_FALSE(TranscriptStylesheet::Compile("not xml at all"));
    EXPECT_FALSE(TranscriptStylesheet::Compile(
        Xsl("<xsl:template match=\"/\"><p/></xsl:template><!--" +
            std::string(TranscriptStylesheet::kMaxBytes, 'x') + "-->")));
    EXPECT_TRUE(
        TranscriptStylesheet::Compile(Xsl("<xsl:template match=\"/\"><p/></xsl:template>")));
}

// A stored chat of `lines` lines as the server keeps it.
std::string LongChat(int lines) {
    std::string chat = "<chat>";
    for (int i = 0; i < lines; ++i)
        chat += "<l who='v'>line " + std::to_string(i) + " of a long chat</l>";
    return chat + "</chat>";
}

// `depth` xsl:for-each over every line, one inside the other, around `body`.
std::string NestedLoops(int depth, const std::string& body) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<xsl:for-each select=\"/chat/l\">";
        close += "</xsl:for-each>";
    }
    return Xsl("<xsl:template match=\"/\"><div>" + open + body + close + "</div></xsl:template>");
}

// A stylesheet that would run for a minute, make megabytes or recurse without end is stopped
// by a limit; the chat then shows as plain text and the log says which limit stopped it.
TEST(ChatTranscript, AStylesheetBeyondItsLimitsFallsBackToThePlainChat) {
    struct Case {
        const char* name;
        std::string xsl;
        std::string limit;  // named in the log line
    };
    const std::vector<Case> cases = {
        {"three nested loops over every line", NestedLoops(3, "<xsl:value-of select=\".\"/>"),
         "limit of "},
        {"an output bomb", NestedLoops(3, "<p>" + std::string(200, 'x') + "</p>"), "limit of "},
        {"endless recursion",
         Xsl("<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
             "<xsl:template name=\"r\"><p/><xsl:call-template name=\"r\"/></xsl:template>"),
         "limit of template depth"},
    };
    const std::string chat = LongChat(400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = TranscriptStylesheet::Compile(c.xsl);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(Kestrum::Test::StartLogAnew());
        const std::string body = RenderTranscript(sheet.get(), chat);
        EXPECT_EQ(body.rfind("line 0 of a long chat<br>line 1 of a long chat<br>", 0), 0u);
        EXPECT_NE(body.find("line 399 of a long chat<br>"), std::string::npos);
        const std::string log = Kestrum::Test::LogText();
        EXPECT_NE(log.find("the server's stylesheet was stopped by its " + c.limit),
                  std::string::npos)
            << log;
    }
    // The same chat through the server's own stylesheet is shaped, not stopped.
    const std::string shaped = RenderTranscript(&SimSheet(), chat);
    EXPECT_EQ(shaped.rfind("<p><font color=\"#0066cc\"><b>v</b></font><br>line 0 of", 0), 0u);
}

TEST(ChatTranscript, EachLimitStopsTheTransformItBounds) {
    struct Case {
        const char* name;
        TranscriptLimits limits;
        std::string stoppedBy;
    };
    auto only = [](auto set) {
        TranscriptLimits l;
        l.time = std::chrono::hours(1);
        l.workBytes = size_t{1} << 40;
        l.outputBytes = size_t{1} << 40;
        l.xpathSteps = 0;
        set(l);
        return l;
    };
    const std::vector<Case> cases = {
        {"time", only([](TranscriptLimits& l) { l.time = std::chrono::milliseconds(200); }),
         "time"},
        {"memory", only([](TranscriptLimits& l) { l.workBytes = size_t{4} << 20; }), "memory"},
        {"XPath steps", only([](TranscriptLimits& l) { l.xpathSteps = 100000; }), "XPath steps"},
    };
    // Four loops deep: far longer than any case's limit.
    const auto sheet = TranscriptStylesheet::Compile(NestedLoops(4, "<b>x</b>"));
    ASSERT_TRUE(sheet);
    const std::string chat = LongChat(400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stoppedBy;
        EXPECT_FALSE(sheet->Transform(chat, c.limits, &stoppedBy));
        EXPECT_EQ(stoppedBy, c.stoppedBy);
    }
    // The output limit applies to the text the result makes.
    const auto small = TranscriptStylesheet::Compile(NestedLoops(1, "<b>x</b>"));
    std::string stoppedBy;
    EXPECT_FALSE(small->Transform(chat, only([](TranscriptLimits& l) { l.outputBytes = 1000; }),
                                  &stoppedBy));
    EXPECT_EQ(stoppedBy, "output");
    EXPECT_TRUE(small->Transform(chat, only([](TranscriptLimits& l) { l.outputBytes = 10000; })));
}

// The renderer works on its own thread: a request returns before its transform ends, and a
// newer request stops the running one, whose result never arrives.
TEST(ChatTranscript, TheRendererRunsOffTheCallersThreadAndTheNewestRequestWins) {
    std::shared_ptr<const TranscriptStylesheet> endless =
        TranscriptStylesheet::Compile(NestedLoops(4, "<xsl:value-of select=\".\"/>"));
    std::shared_ptr<const TranscriptStylesheet> sim =
        TranscriptStylesheet::Compile(Sim::SimRecords::Stylesheet());
    ASSERT_TRUE(endless && sim);
    TranscriptLimits unlimited;
    unlimited.time = std::chrono::hours(1);
    unlimited.workBytes = size_t{1} << 40;
    unlimited.outputBytes = size_t{1} << 40;
    unlimited.xpathSteps = 0;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> bodies;
    auto keep = [&](std::string tag) {
        return [&, tag](std::string body) {
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(tag + ":" + body);
            arrived.notify_all();
        };
    };
    {
        // The cancelled transform ends soon after the newer request came; the newer one waits
        // for it (however slow the machine) and runs the stylesheet.
        TranscriptRenderer renderer(
            unlimited, std::make_shared<TranscriptTransformGate>(std::chrono::hours(1)));
        renderer.Render(endless, LongChat(400), keep("endless"));
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(bodies.empty()) << "the request waited for its transform";
        }
        renderer.Render(sim, "<chat><l who='v'>hi</l></chat>", keep("sim"));
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, Kestrum::Test::WaitLimit(std::chrono::seconds(60)),
                                     [&] { return !bodies.empty(); }));
        EXPECT_EQ(bodies, std::vector<std::string>{
                              "sim:<p><font color=\"#0066cc\"><b>v</b></font><br>hi</p>"});
        lock.unlock();
        // A transform still running when the renderer goes is stopped, not waited for.
        renderer.Render(endless, LongChat(400), keep("endless"));
    }
    EXPECT_EQ(bodies.size(), 1u);
}

// A transform that spends half a minute inside libxml2 without allocating, where neither a
// limit nor a cancel reaches it: contains() of a long text that nearly matches at every
// place of a longer one.
std::shared_ptr<const TranscriptStylesheet> SlowSheet() {
    return TranscriptStylesheet::Compile(
        Xsl("<xsl:template match=\"/\"><p><xsl:value-of "
            "select=\"contains(chat/l[1], chat/l[2])\"/></p></xsl:template>"));
}
std::string SlowChat() {
    return "<chat><l>" + std::string(300000, 'a') + "</l><l>" + std::string(110000, 'a') +
           "b</l></chat>";
}
// A bound that only a wait for the slow transform comes near.
constexpr auto kNoWait = std::chrono::seconds(10);

// Waits until a transform has taken `gate`.
bool TransformBegins(const TranscriptTransformGate& gate) {
    const auto deadline =
        std::chrono::steady_clock::now() + Kestrum::Test::WaitLimit(std::chrono::seconds(60));
    while (!gate.Busy()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Neither a newer request nor the renderer's end waits for a transform the cancel cannot
// reach: the newer request is shown plain once the grace has passed, and the renderer goes
// at once.
TEST(ChatTranscript, ATransformBeyondTheCancelHoldsNeitherANewerRequestNorTheRenderersEnd) {
    const auto slow = SlowSheet();
    const std::shared_ptr<const TranscriptStylesheet> sim =
        TranscriptStylesheet::Compile(Sim::SimRecords::Stylesheet());
    ASSERT_TRUE(slow && sim);
    const std::string slowChat = SlowChat();
    ASSERT_LE(slowChat.size(), TranscriptStylesheet::kMaxChatBytes);

    auto bodies = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    auto arrived = std::make_shared<std::condition_variable>();
    // Shared, not captured by reference: a left transform may outlive this test.
    auto keep = [&](std::string tag) {
        return [bodies, mutex, arrived, tag](std::string body) {
            std::lock_guard<std::mutex> lock(*mutex);
            bodies->push_back(tag + ":" + body);
            arrived->notify_all();
        };
    };
    {
        SCOPED_TRACE("a newer request");
        auto gate = std::make_shared<TranscriptTransformGate>(std::chrono::milliseconds(100));
        TranscriptRenderer renderer({}, gate);
        renderer.Render(slow, slowChat, keep("slow"));
        ASSERT_TRUE(TransformBegins(*gate));
        const std::string chat = "<chat><l who='v'>hi</l></chat>";
        renderer.Render(sim, chat, keep("sim"));
        std::unique_lock<std::mutex> lock(*mutex);
        EXPECT_TRUE(arrived->wait_for(lock, kNoWait, [&] { return !bodies->empty(); }));
        EXPECT_EQ(*bodies, std::vector<std::string>{"sim:" + RenderTranscript(nullptr, chat)});
    }
    {
        SCOPED_TRACE("the renderer's end");
        auto gate = std::make_shared<TranscriptTransformGate>();
        auto renderer = std::make_unique<TranscriptRenderer>(TranscriptLimits{}, gate);
        renderer->Render(slow, slowChat, keep("slow"));
        ASSERT_TRUE(TransformBegins(*gate));
        auto gone = std::async(std::launch::async, [&renderer] { renderer.reset(); });
        EXPECT_EQ(gone.wait_for(kNoWait), std::future_status::ready);
    }
    std::lock_guard<std::mutex> lock(*mutex);
    EXPECT_EQ(bodies->size(), 1u) << "a left transform delivered its result";
}

// The threads of this process.
size_t ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    return 0;
}

// Reopening a chat whose transform the cancel cannot reach leaves that transform running,
// but never more than one such: every reopening meanwhile shows the chat plain instead of
// starting the stylesheet again, and the threads of the closed renderers end.
TEST(ChatTranscript, ReopeningAChatWithATransformBeyondTheCancelLeavesOneTransformAtMost) {
    const std::shared_ptr<const TranscriptStylesheet> slow = SlowSheet();
    ASSERT_TRUE(slow);
    const std::string slowChat = SlowChat();
    const std::string plain = RenderTranscript(nullptr, slowChat);
    auto gate = std::make_shared<TranscriptTransformGate>(std::chrono::milliseconds(50));
    const size_t threadsBefore = ThreadCount();

    auto bodies = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    auto arrived = std::make_shared<std::condition_variable>();
    const auto keep = [&] {
        return [bodies, mutex, arrived](std::string body) {
            std::lock_guard<std::mutex> lock(*mutex);
            bodies->push_back(std::move(body));
            arrived->notify_all();
        };
    };
    const auto wait = Kestrum::Test::WaitLimit(std::chrono::seconds(60));
    // The first opening runs the stylesheet; it is closed while the transform runs.
    auto renderer = std::make_unique<TranscriptRenderer>(TranscriptLimits{}, gate);
    renderer->Render(slow, slowChat, keep());
    ASSERT_TRUE(TransformBegins(*gate));
    for (int reopening = 1; reopening <= 4; ++reopening) {
        SCOPED_TRACE(reopening);
        renderer = std::make_unique<TranscriptRenderer>(TranscriptLimits{}, gate);
        renderer->Render(slow, slowChat, keep());
        std::unique_lock<std::mutex> lock(*mutex);
        ASSERT_TRUE(arrived->wait_for(lock, wait, [&] {
            return bodies->size() == static_cast<size_t>(reopening);
        })) << "the reopened chat is shown meanwhile";
        EXPECT_EQ(bodies->back(), plain);
    }
    renderer.reset();
    // The threads of the closed renderers end; the first transform, left running, is the
    // one thread that stays.
    const auto settled =
        std::chrono::steady_clock::now() + Kestrum::Test::WaitLimit(std::chrono::seconds(10));
    while (ThreadCount() > threadsBefore + 1 && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(ThreadCount(), threadsBefore + 1);
}

// A chat above the size limit is shown plain without running the stylesheet; up to the
// limit the stylesheet shapes it.
TEST(ChatTranscript, AChatAboveTheSizeLimitIsShownPlainWithoutTheStylesheet) {
    struct Case {
        const char* name;
        size_t bytes;
        bool shaped;
    };
    const std::vector<Case> cases = {
        {"at the limit", TranscriptStylesheet::kMaxChatBytes, true},
        {"one byte above", TranscriptStylesheet::kMaxChatBytes + 1, false},
    };
    const std::string head = "<chat><l who='v'>", tail = "</l></chat>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.bytes - head.size() - tail.size(), 'x');
        const std::string chat = head + text + tail;
        ASSERT_EQ(chat.size(), c.bytes);
        ASSERT_TRUE(Kestrum::Test::StartLogAnew());
        const std::string body = RenderTranscript(&SimSheet(), chat);
        EXPECT_EQ(body, c.shaped ? "<p><font color=\"#0066cc\"><b>v</b></font><br>" + text + "</p>"
                                 : text + "<br>");
        const bool toldTooLarge = Kestrum::Test::LogText().find(
                                      "too large for the server's stylesheet") != std::string::npos;
        EXPECT_EQ(toldTooLarge, !c.shaped);
    }
}

// A stylesheet reaches no file and no host: document(), imports, external entities and
// written output all come to nothing.
TEST(ChatTranscript, AStylesheetReachesNoFileAndNoHost) {
    Kestrum::Test::TempProgramFolder dir;
    const std::string secret = dir.File("secret.xml");
    dir.Write("secret.xml", "<s>TOP-SECRET</s>");
    const std::string written = dir.File("written.html");
    Sim::SimChatServer sim;
    ASSERT_TRUE(sim.Start());
    const std::string host = sim.BaseUrl() + "/other.xml";
    sim.ServeFile("/other.xml", "text/xml", "<s>FROM-OTHER-HOST</s>");

    const std::vector<std::pair<const char*, std::string>> sheets = {
        {"document() of a file",
         Xsl("<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" + secret +
             "')\"/><xsl:value-of select=\"document('file://" + secret +
             "')\"/>ok</p></xsl:template>")},
        {"document() of another host",
         Xsl("<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" + host +
             "')\"/>ok</p></xsl:template>")},
        {"an import", Xsl("<xsl:import href=\"" + secret +
                          "\"/><xsl:template match=\"/\"><p>ok</p>"
                          "</xsl:template>")},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"file://" + secret +
             "\">]><xsl:stylesheet version=\"1.0\" "
             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
             "match=\"/\"><p>&s;ok</p></xsl:template></xsl:stylesheet>"},
        {"a written document", Xsl("<xsl:template match=\"/\"><xsl:document href=\"" + written +
                                       "\"><p>WRITTEN</p></xsl:document><p>ok</p></xsl:template>",
                                   "1.1")},
    };
    for (const auto& [name, xsl] : sheets) {
        const auto sheet = TranscriptStylesheet::Compile(xsl);
        const std::string body = RenderTranscript(sheet.get(), "<chat><l>line</l></chat>");
        EXPECT_EQ(body.find("TOP-SECRET"), std::string::npos) << name;
        EXPECT_EQ(body.find("FROM-OTHER-HOST"), std::string::npos) << name;
        EXPECT_FALSE(std::filesystem::exists(written)) << name;
        EXPECT_TRUE(body == "<p>ok</p>" || body == "line<br>") << name << ": " << body;
    }
    EXPECT_TRUE(sim.Requests().empty());
    sim.Stop();
}

class TranscriptFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        TFastServerDetector::GetInstance().SetFastUrl(sim.BaseUrl());
    }
    void TearDown() override { sim.Stop(); }

    // Asks for the stylesheet and pumps until it is ready or failed.
    const TranscriptStylesheet* Fetch() {
        bool done = false;
        const TranscriptStylesheet* sheet = nullptr;
        h.manager.RequestTranscriptStylesheet([&](std::shared_ptr<const TranscriptStylesheet> s) {
            done = true;
            sheet = s.get();
        });
        while (!done && h.window.PumpFor(Kestrum::Test::WaitLimitMs(10000)) > 0) {
        }
        EXPECT_TRUE(done);
        return sheet;
    }
    size_t Fetches() { return sim.Files().Hits(Sim::SimRecords::kStylesheetPath); }

    Sim::SimChatServer sim;
    CrmTest::Harness h;
};

TEST_F(TranscriptFetchTest, TheStylesheetIsFetchedOncePerServerAndShapesItsChats) {
    // The fake server of the harness answers the record commands; the stylesheet is a real
    // request to the simulated server.
    LMUpMessage2::SetRequestFactory({});
    const TranscriptStylesheet* sheet = Fetch();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Fetch(), sheet);
    EXPECT_EQ(Fetches(), 1u);
    EXPECT_EQ(RenderTranscript(sheet, "<chat><l who='v'>你好</l></chat>"),
              "<p><font color=\"#0066cc\"><b>v</b></font><br>你好</p>");
    EXPECT_EQ(h.manager.Stylesheets.StateOf(sim.BaseUrl()), TranscriptStylesheets::State::Ready);
}

TEST_F(TranscriptFetchTest, AMissingOrHugeStylesheetFailsAndIsAskedForAgainLater) {
    LMUpMessage2::SetRequestFactory({});
    sim.Files().SetFault(Sim::SimRecords::kStylesheetPath, Sim::FileFault::Status500);
    EXPECT_EQ(Fetch(), nullptr);
    EXPECT_EQ(h.manager.Stylesheets.StateOf(sim.BaseUrl()), TranscriptStylesheets::State::Failed);
    sim.Files().Put(Sim::SimRecords::kStylesheetPath,
                    Xsl("<xsl:template match=\"/\"/><!--" +
                        std::string(TranscriptStylesheet::kMaxBytes + 10, 'x') + "-->"));
    EXPECT_EQ(Fetch(), nullptr);
    sim.Files().Put(Sim::SimRecords::kStylesheetPath, Sim::SimRecords::Stylesheet());
    EXPECT_NE(Fetch(), nullptr);
    EXPECT_EQ(Fetches(), 3u);
}

TEST_F(TranscriptFetchTest, OnlyWebServersAreAskedForAStylesheet) {
    LMUpMessage2::SetRequestFactory({});
    TFastServerDetector::GetInstance().SetFastUrl("file:///etc");
    EXPECT_EQ(Fetch(), nullptr);
    TFastServerDetector::GetInstance().SetFastUrl(sim.BaseUrl());
}

}  // namespace
}  // namespace Kestrum::Velquin
