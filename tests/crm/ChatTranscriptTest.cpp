// Stored chats shaped by the server's stylesheet: the text a chat page gets, what a hostile
// stylesheet can reach (nothing), and the fetch of the stylesheet through the command thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crm/ChatTranscript.h"
#include "crm/CrmTestSupport.h"
#include "net/TFastServerDetector.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "sim/SimRecords.h"
#include "support/TestSupport.h"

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
        h.manager.RequestTranscriptStylesheet([&](const TranscriptStylesheet* s) {
            done = true;
            sheet = s;
        });
        while (!done && h.window.PumpFor(10000) > 0) {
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
