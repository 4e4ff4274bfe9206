/*
 * Exercises the decision links that console chat lines carry, and the renderer that shows a
 * visitor's transcript. SetUp logs in, opens a chat with a visitor whose card name holds markup,
 * and makes that visitor current. Offer then appends lines whose links carry tokens.
 * ClickDecisionLink looks up a token among the current visitor's lines, rewrites that line and
 * posts to the channel. It may also start a program through the passed launcher or the installed
 * remote-help launcher. The renderer tests check that a first render is full and that later
 * renders append only new lines unless a line was rewritten.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "config/ConfigModule.h"
#include "platform/RemoteHelpLauncher.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/RemoteStep.h"
#include "session/ChatDecisions.h"
#include "session/VisitorChatRenderer.h"
#include "util/HtmlSafe.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Base of the href the renderer writes for a decision link: a rendered link is this prefix
// followed by the link's token, as the second render of the transcript test checks.
constexpr char kHref[] = "velquin-chat://chat/decide?t=";

class ChatDecisionsTest : public Kestrum::Test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Loaded after the base fixture so the login and chat below have configuration, and
        // unloaded in TearDown before the base teardown, in reverse order.
        AppConfig::ConfigModule::Load();
        me = LogIn("me", true);
        v1 = MakeVisitor("v1", 2);
        // A card name with markup, so every expected line must show it escaped, as kName does.
        v1->SetCardName("<b>张</b>");
        OpenChat(*v1, me);
        // ClickDecisionLink only looks at the current visitor's chat, so the chat opened here is
        // made current.
        agent->SetCurVisitor(v1);
        // Clearing what the login and chat posted lets each test compare only what its clicks
        // post.
        channel->posted.clear();
    }
    void TearDown() override {
        // Restores the launcher some tests install, and resets the agent before the configuration
        // it may use is unloaded.
        Platform::SetRemoteHelpLauncher(nullptr);
        agent.reset();
        AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }
    // A line with an accept and a refuse link for `step` (or a file line with a cancel).
    std::vector<std::string> Offer(const std::string& step) {
        auto& item = v1->CurChat->AddLine(0, ChattingActivity::kPlain, 0, "offer");
        std::vector<std::string> tokens;
        if (step == "file") {
            agent->AddDecisionLink(item, DecisionLink::Kind::FileCancel, "div0", "v1");
            // A file name with a quote and angle brackets, which the cancelled line must show as
            // entities.
            item.Links.back().FileName = "a'b<c>.txt";
            tokens.push_back(item.Links.back().Token);
        } else {
            // Accept is added before refuse, so tokens[0] is accept and tokens[1] refuse, matching
            // Case::link; the file case yields only index 0.
            for (auto kind : {DecisionLink::Kind::RemoteAccept, DecisionLink::Kind::RemoteRefuse})
                tokens.push_back(agent->AddDecisionLink(item, kind, step, "v1").Token);
        }
        // The text shows only the first link's anchor, while the returned tokens are what a click
        // uses.
        item.Text = "offer " + item.Links[0].Anchor("接受");
        return tokens;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& item : v1->CurChat->Items) out.push_back(item.Text);
        return out;
    }

    // Set in SetUp; the fixture's session makes these objects and this class never deletes them.
    Operator* me = nullptr;
    Visitor* v1 = nullptr;
    // Launcher passed to every click; it records the programs started, such as the remote-view
    // program in the step-22 accept case.
    Platform::RecordingRemoteHelpLauncher launcher;
};

// The visitor as every expected line names it: the card name from SetUp, escaped.
const std::string kName = "访客 &lt;b&gt;张&lt;/b&gt;";
// Wraps text in the black font tag that the remote-help lines use.
std::string Black(const std::string& s) {
    return "<font size='3' color='#000000'>" + s + "</font>";
}

}  // namespace

TEST_F(ChatDecisionsTest, EachRealTokenRewritesItsLineAndTellsTheSession) {
    // The remote-view program exists in the folder, so the step-22 accept can start it rather than
    // report ProgramMissing.
    folder->Write(kRemoteViewProgram, "#!/bin/sh\n");
    // The remote-help program (started by the accept of an offer) is installed.
    folder->Write("Config.ini", "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n");
    // The session keeps the launcher after the move; helper stays a raw pointer so the test can
    // count its starts.
    auto recording = std::make_unique<Platform::RecordingRemoteHelpLauncher>();
    Platform::RecordingRemoteHelpLauncher* helper = recording.get();
    Platform::SetRemoteHelpLauncher(std::move(recording));
    const std::string invitation =
        Black(kName + " 邀请您连接至其计算机进行远程协助，请选择接受或拒绝该邀请。");
    const std::string ready =
        Black(kName + " 接受了您的远程协助邀请，远程协助已就绪，请选择接受或拒绝建立远程协助。");
    // One click per case: the offer step, which link, the rewritten line and an optional note line
    // after it, the posted codes, the step sent and the programs started.
    struct Case {
        std::string step;
        int link;  // 0 accept, 1 refuse
        std::string line, note;
        std::vector<int32_t> codes;
        int stepSent;   // the remote step sent (-1: none)
        size_t starts;  // programs started
    };
    const Case cases[] = {
        {"33",
         0,
         invitation,
         Black("您已经接受远程协助邀请，等待对方回应..."),
         {HalvexRemoteHelpForOperator::kCode},
         -1,
         0},
        {"33",
         1,
         invitation,
         Black("您已拒绝了访客的远程协助邀请."),
         {HalvexRemoteHelpForOperator::kCode},
         -1,
         0},
        {"11",
         0,
         invitation,
         Black("您已经接受远程协助邀请，等待对方回应..."),
         {RemoteStep::kCode},
         11,
         0},
        {"11", 1, invitation, Black("您已拒绝了访客的远程协助邀请."), {RemoteStep::kCode}, 11, 0},
        {"22",
         0,
         ready,
         Black("已发出远程协助邀请，请等待对方回应..."),
         {RemoteStep::kCode},
         22,
         1},
        {"12", 1, ready, Black("您已拒绝了访客的远程协助请求."), {RemoteStep::kCode}, 12, 0},
        {"file",
         0,
         "<font size='3' color='#999999'>" + kName +
             " 给您传送的文件\"a&#39;b&lt;c&gt;.txt\"已取消</font>",
         "",
         {},
         -1,
         0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.step + (t.link ? " refuse" : " accept"));
        // Items, posted messages and both start records are cleared so each case sees only its own
        // click.
        v1->CurChat->Items.clear();
        channel->posted.clear();
        launcher.starts.clear();
        helper->starts.clear();
        const std::vector<std::string> tokens = Offer(t.step);
        // A click must raise the revision, which is how the renderer learns the transcript
        // changed.
        const uint64_t revision = v1->CurChat->Revision;
        EXPECT_EQ(ClickDecisionLink(*agent, tokens[t.link], launcher, folder->Path()),
                  DecisionOutcome::Done);
        std::vector<std::string> want = {t.line};
        if (!t.note.empty()) want.push_back(t.note);
        EXPECT_EQ(Lines(), want);
        // Only accepting step 33 goes through the installed remote-help launcher.
        EXPECT_EQ(helper->starts.size(), t.step == "33" && t.link == 0 ? 1u : 0u);
        EXPECT_GT(v1->CurChat->Revision, revision);
        EXPECT_EQ(channel->PostedCodes(), t.codes);
        // The cast relies on posted[0] being a RemoteStep, which the code check above asserts for
        // every case with a step.
        if (t.stepSent >= 0 && !channel->posted.empty()) {
            const auto& step = static_cast<const RemoteStep&>(*channel->posted[0]);
            EXPECT_EQ(step.GetStep(), t.stepSent);
        }
        // Only accepting step 22 starts the remote-view program, taken from the folder.
        EXPECT_EQ(launcher.starts.size(), t.starts);
        if (t.starts) {
            EXPECT_EQ(launcher.starts[0].program, folder->File(kRemoteViewProgram));
        }
        // The line lost its links: the same token does nothing a second time.
        EXPECT_EQ(ClickDecisionLink(*agent, tokens[t.link], launcher, folder->Path()),
                  DecisionOutcome::Ignored);
    }
}

// Tokens count only for links the console attached to lines of the current visitor's chat.
TEST_F(ChatDecisionsTest, ForgedUnknownAndForeignTokensDoNothing) {
    const std::vector<std::string> tokens = Offer("22");
    // A visitor's line that copies a real anchor's markup is stored sanitized; its
    // token still only counts for the line the console made.
    v1->CurChat->AddPeerLine(0, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                             "<a id='x' name='@Pc@12|22Accept' href='#12'>接受</a>");
    Visitor* v2 = MakeVisitor("v2", 2);
    OpenChat(*v2, me);
    auto& other = v2->CurChat->AddLine(0, ChattingActivity::kPlain, 0, "other");
    const std::string foreign =
        agent->AddDecisionLink(other, DecisionLink::Kind::RemoteAccept, "11", "v2").Token;
    const std::vector<std::string> before = Lines();
    // These are a forged link name, an unknown token, the empty string, another visitor's real
    // token, and a real token with a character added.
    for (const std::string& token : {std::string("@Pc@12|22Accept"), std::string("x"),
                                     std::string(""), foreign, tokens[0] + "0"}) {
        EXPECT_EQ(ClickDecisionLink(*agent, token, launcher, folder->Path()),
                  DecisionOutcome::Ignored)
            << token;
    }
    EXPECT_EQ(Lines(), before);
    EXPECT_TRUE(channel->posted.empty());
    EXPECT_TRUE(launcher.starts.empty());

    // The remote-view program missing: nothing changes, the box is the caller's.
    EXPECT_EQ(ClickDecisionLink(*agent, tokens[0], launcher, folder->Path()),
              DecisionOutcome::ProgramMissing);
    // Nothing was consumed, so the same token still works once the program is installed.
    EXPECT_EQ(Lines(), before);
    EXPECT_TRUE(channel->posted.empty());
    // Without a current visitor nothing is looked at.
    agent->SetCurVisitor(nullptr);
    // tokens[1] is the refuse link, which needs no program, so Ignored here comes only from there
    // being no current visitor.
    EXPECT_EQ(ClickDecisionLink(*agent, tokens[1], launcher, folder->Path()),
              DecisionOutcome::Ignored);
}

// Each step clicks the same accept token. With no install, a download line is added. A failed
// start asks one box and returns Ignored. Only a start that succeeds posts to the visitor and
// rewrites the offer.
TEST_F(ChatDecisionsTest, AnAcceptedOfferIsAnsweredOnlyOnceTheRemoteHelpProgramRuns) {
    // Records question boxes instead of showing them, so the failed start can be counted as one
    // box.
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    // The download line is built from this server URL, as the check at the end of the test shows.
    AppConfig::ServerConfig::Instance().SetCurrentUrl("https://srv.example");
    auto recording = std::make_unique<Platform::RecordingRemoteHelpLauncher>();
    Platform::RecordingRemoteHelpLauncher* helper = recording.get();
    Platform::SetRemoteHelpLauncher(std::move(recording));
    const std::vector<std::string> tokens = Offer("33");
    const std::string offer = v1->CurChat->Items[0].Text;

    // A visitor's line that forges the accept anchor, and the bare link names: nothing starts.
    v1->CurChat->AddPeerLine(0, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                             "<a id='x' name='@Pc@33Accept' href='#33'>接受</a>");
    // An install dir is configured while the forged names are tried, so nothing starting is due to
    // the names alone.
    folder->Write("Config.ini", "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n");
    for (const char* forged : {"@Pc@33Accept", "x", "#33"})
        EXPECT_EQ(ClickDecisionLink(*agent, forged, launcher, folder->Path()),
                  DecisionOutcome::Ignored)
            << forged;
    EXPECT_TRUE(helper->starts.empty());
    EXPECT_TRUE(channel->posted.empty());

    // Steps run in order on one token; the offer survives the first two, so the token is still
    // valid for the third.
    struct Step {
        const char* name;
        const char* config;  // Config.ini
        bool starts;         // the launcher's answer
        DecisionOutcome outcome;
        size_t programStarts, boxes;
        std::vector<int32_t> codes;
        bool offerKept;
    };
    const Step steps[] = {
        {"not installed: the download line, the offer stays",
         "",
         true,
         DecisionOutcome::Done,
         0,
         0,
         {},
         true},
        {"the start fails: a box, the offer stays",
         "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n",
         false,
         DecisionOutcome::Ignored,
         1,
         1,
         {},
         true},
        {"it runs: then the visitor hears",
         "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n",
         true,
         DecisionOutcome::Done,
         1,
         0,
         {HalvexRemoteHelpForOperator::kCode},
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // An empty Config.ini means the program is not installed.
        folder->Write("Config.ini", step.config);
        helper->starts.clear();
        // Sets what the installed launcher reports for the next start.
        helper->started = step.starts;
        dialogs->asked.clear();
        channel->posted.clear();
        EXPECT_EQ(ClickDecisionLink(*agent, tokens[0], launcher, folder->Path()), step.outcome);
        EXPECT_EQ(helper->starts.size(), step.programStarts);
        EXPECT_EQ(dialogs->asked.size(), step.boxes);
        EXPECT_EQ(channel->PostedCodes(), step.codes);
        // The offer line is rewritten only when the program ran; until then it keeps its text and
        // its links.
        EXPECT_EQ(v1->CurChat->Items[0].Text == offer, step.offerKept);
    }
    // The download line named the installer on the chat server.
    bool download = false;
    // The download line is searched among all lines, since the first step added it after the
    // offer.
    for (const std::string& line : Lines())
        download |= line.find(
                        "https://srv.example/chatClient/plugins/halvex/client/"
                        "HalvexSetup_server.exe") != std::string::npos;
    EXPECT_TRUE(download);
    // posted was cleared before the last step, so posted[0] is the message sent when the program
    // ran, and it names this visitor.
    const auto& sent = static_cast<const HalvexRemoteHelpForOperator&>(*channel->posted[0]);
    EXPECT_EQ(sent.GetVisitorID(), "v1");
}

TEST_F(ChatDecisionsTest, TranscriptAppendsNewLinesAndPointsDecisionsAtTheirToken) {
    VisitorChatRenderer renderer(kHref);
    // Earlier chats, then the rule before my own current chat.
    auto* past = OpenChat(*v1, me);
    past->AddLine(0, ChattingActivity::kPlain, 0, "old line");
    v1->PastChats.push_back(past);
    ChattingActivity* chat = v1->CurChat = OpenChat(*v1, me);
    // Visitor text with a script and a copy of a decision anchor: neither may reach the html, and
    // the anchor gets no decision href.
    chat->AddPeerLine(1000, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                      "hi <script>alert(1)</script><a href='#zz' name='@Pc@11Accept'>x</a>");
    auto first = renderer.Render(*v1, me);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->full);
    const std::string sep = "<hr width=\"100%\" align=\"left\" />";
    // The earlier chat's line opens the body, at position 0.
    EXPECT_EQ(first->html.find("old line"), 0u);
    EXPECT_NE(first->html.find("<br>" + sep), std::string::npos) << first->html;
    EXPECT_EQ(first->html.find("<script"), std::string::npos);
    EXPECT_EQ(first->html.find("@Pc@"), std::string::npos);
    EXPECT_EQ(first->html.find(kHref), std::string::npos) << "a peer's anchor is no decision";

    // New lines alone are appended; together they equal a whole rendering.
    const std::vector<std::string> tokens = Offer("11");
    auto second = renderer.Render(*v1, me);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->full);
    EXPECT_NE(second->html.find("href='" + std::string(kHref) + tokens[0] + "'"), std::string::npos)
        << second->html;
    // The first render followed by the second equals the whole body, so an appended render repeats
    // nothing.
    EXPECT_EQ(first->html + second->html, VisitorChatRenderer::Body(*v1, me, kHref));

    // A rewritten line renders the whole body again.
    ClickDecisionLink(*agent, tokens[0], launcher, folder->Path());
    auto third = renderer.Render(*v1, me);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->full);
    EXPECT_EQ(third->html.find(tokens[0]), std::string::npos);

    // A monitored chat of another operator has no rule.
    Operator* op2 = MakeOperator("op2", 1);
    // Body is called directly, so the renderer's remembered state plays no part in this check.
    chat->SetOp(op2);
    EXPECT_EQ(VisitorChatRenderer::Body(*v1, me, kHref).find(sep), std::string::npos);
}

// The display never keeps another visitor's transcript: a visitor without a current chat
// shows its earlier chats (or nothing), once; the same chat again changes nothing.
TEST_F(ChatDecisionsTest, AVisitorWithoutACurrentChatReplacesTheTranscript) {
    VisitorChatRenderer renderer(kHref);
    ChattingActivity* chat = v1->CurChat = OpenChat(*v1, me);
    chat->AddLine(0, ChattingActivity::kPlain, 0, "line of v1");
    // The renderer now remembers drawing v1's transcript.
    ASSERT_TRUE(renderer.Render(*v1, me));
    // v2 has no chat at all, so switching to it must replace v1's transcript with an empty full
    // render.
    Visitor* v2 = MakeVisitor("v2", 0);
    auto other = renderer.Render(*v2, me);
    ASSERT_TRUE(other) << "a visitor with no chat at all blanks the display";
    EXPECT_TRUE(other->full);
    EXPECT_EQ(other->html, "");
    // Render returns nothing when the same visitor's display would not change.
    EXPECT_FALSE(renderer.Render(*v2, me)) << "nothing changed";
    // v1's chat ends: it moves to the earlier chats, which show with their last line.
    chat->AddLine(0, ChattingActivity::kPlain, 0, "end of v1");
    // Moving the chat to PastChats and clearing CurChat is how the test ends it; the next render
    // must be full.
    v1->PastChats.push_back(chat);
    v1->CurChat = nullptr;
    auto ended = renderer.Render(*v1, me);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->full);
    EXPECT_NE(ended->html.find("end of v1"), std::string::npos);
    EXPECT_FALSE(renderer.Render(*v1, me));
    // Invalidate drops what the renderer remembers, so the unchanged visitor renders again.
    renderer.Invalidate();
    EXPECT_TRUE(renderer.Render(*v1, me)) << "a blanked display is drawn again";
}

TEST_F(ChatDecisionsTest, LongAndManyLinesRenderAndAppend) {
    VisitorChatRenderer renderer(kHref);
    ChattingActivity* chat = v1->CurChat;
    // A 1 MiB line followed by 10000 more; the big line also holds a script, an override character
    // and an event handler.
    const std::string huge(1 << 20, 'x');
    chat->AddPeerLine(0, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                      "<script>alert(1)</script>" + huge + "\u202e<b onclick='x()'>b</b>");
    for (int i = 0; i < 10000; ++i)
        chat->AddPeerLine(i, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                          "line " + std::to_string(i));
    auto all = renderer.Render(*v1, me);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->full);
    EXPECT_EQ(all->html.find("<script"), std::string::npos);
    EXPECT_EQ(all->html.find("onclick"), std::string::npos);
    // Peer text is closed with a PDI before its break, as this search for the last line shows.
    EXPECT_NE(all->html.find("line 9999\u2069<br>"), std::string::npos);
    chat->AddPeerLine(0, ChattingActivity::kMessage, ChattingActivity::kFromVisitor, "last");
    auto next = renderer.Render(*v1, me);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->full);
    // Under 400 bytes and not full: only the new line is sent, not the 1 MiB one.
    EXPECT_LT(next->html.size(), 400u) << "only the new line";
}
