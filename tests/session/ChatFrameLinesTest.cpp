// The console's lines that frame a visitor chat and name its people (start, end, question
// type, the heading and close of handed-over lines), the notice lines that name them
// (monitoring, files, remote help) and the SMS lines: each line keeps the name it was
// written with, names stand whole, and no name or text turns the direction of what
// follows it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigModule.h"
#include "crm/RecordSessionView.h"
#include "platform/Dialogs.h"
#include "platform/Gbk.h"
#include "platform/RemoteHelpLauncher.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/MonitorOperator.h"
#include "session/BusinessAgent.h"
#include "session/ChatDecisions.h"
#include "session/PhoneVisitor.h"
#include "session/SessionTestSupport.h"

namespace Kestrum::Test {
namespace {

using Velquin::ChattingActivity;
using Velquin::Visitor;

constexpr std::string_view kFsi = "\xE2\x81\xA8";  // U+2068
constexpr std::string_view kPdi = "\xE2\x81\xA9";  // U+2069
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Why `html` lets a direction control act past where it stands: an embedding, override or
// isolate opener other than FSI, or an FSI ... PDI pair out of balance. "" when none.
std::string DirectionLeak(std::string_view html) {
    int open = 0;
    for (std::string_view ch : Platform::Utf8Characters(html)) {
        if (ch.size() != 3 || ch[0] != '\xE2') continue;
        const auto second = static_cast<unsigned char>(ch[1]);
        const auto third = static_cast<unsigned char>(ch[2]);
        if (second == 0x80 && third >= 0xAA && third <= 0xAE) return "embedding or override";
        if (second == 0x81 && (third == 0xA6 || third == 0xA7)) return "LRI or RLI";
        if (ch == kFsi) ++open;
        if (ch == kPdi && --open < 0) return "PDI without FSI";
    }
    return open == 0 ? "" : "FSI left open";
}

std::vector<std::string> Lines(const ChattingActivity* chat) {
    std::vector<std::string> lines;
    if (chat)
        for (const auto& item : chat->Items) lines.push_back(item.Text);
    return lines;
}

class ChatFrameLines : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Velquin::AppConfig::ConfigModule::Load();
        LogIn("me", true);
    }
    void TearDown() override {
        Velquin::AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }
    void Feed(const std::string& xml) { FeedBatch(*agent, xml, kServer); }
    // A chat with me of visitor `vid` under `name`, with a question type and a line.
    void StartChat(const std::string& vid, const std::string& name) {
        Feed(R"(<r><m tp="802" tm="1700000000000" vid=")" + vid + R"(" vtp="2" vna=")" + name +
             R"(" oid="me" stm="1700000000000" mid="r1" q="售后"/>)"
             R"(<m tp="813" tm="1700000005000" fid=")" +
             vid + R"(">hi</m></r>)");
    }
    // `xml` about visitor `vid` instead of "v1".
    static std::string About(std::string xml, const std::string& vid) {
        const std::string quoted = "\"" + vid + "\"";
        for (size_t at = xml.find("\"v1\""); at != std::string::npos;
             at = xml.find("\"v1\"", at + quoted.size()))
            xml.replace(at, 4, quoted);
        return xml;
    }
};

// The lines written at a chat's start keep the name the visitor had then, while the chat
// goes on and however it ends; the end line names the visitor as it is at the end.
TEST_F(ChatFrameLines, AChatsStartLinesKeepTheNameItStartedWith) {
    const std::string start =
        "<font size='3' color='#ff8833'>与访客 李女士 的对话开始于2023-11-15 06:13</font>";
    const std::string question =
        "<font size='3' color='#ff8833'>访客 李女士 的问题类型为：售后</font>";
    struct Case {
        const char* how;
        const char* rename;  // the message that gives the new name ("" the card's name)
        const char* end;     // the message that ends the chat
        const char* endLine;
    };
    const Case cases[] = {
        {"the card's name arrives, the visitor leaves", "",
         R"(<r><m tp="806" tm="1700000060000" id="v1" ptp="2"/></r>)",
         "<font size='3' color='#ff8833'>与访客 张三 的对话结束于2023-11-15 06:14</font>"},
        {"a trusted name arrives, the visitor asks again",
         R"(<r><m tp="844" tm="2" vid="v1" vna="张三" uid="u1"/></r>)",
         R"(<r><m tp="801" tm="1700000060000" vid="v1" vtp="2" vna="张三" etm="1" wtm="1"/></r>)",
         "<font size='3' color='#ff8833'>与访客 张三 的对话结束于2023-11-15 06:14</font>"},
        {"the next chat of the list names the visitor anew", "",
         R"(<r><m tp="802" tm="1700000060000" vid="v1" vtp="2" vna="张三" oid="me" stm="1700000060000" mid="r2"/></r>)",
         "<font size='3' color='#ff8833'>与访客 张三 的对话结束于 2023-11-15 06:14</font>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string vid = "v" + std::to_string(++n);
        StartChat(vid, "李女士");
        Visitor* v = agent->FindVisitor(vid);
        ASSERT_NE(v, nullptr);
        ChattingActivity* chat = v->CurChat;
        ASSERT_NE(chat, nullptr);
        agent->SetCurVisitor(v);
        if (*c.rename) {
            Feed(About(c.rename, vid));
        } else {
            // The visitor's card, read from the record server.
            Velquin::ContactDetail card;
            card.Name = "张三";
            agent->GetRecordView().SetCard(vid, card);
            agent->GetRecordView().VisitorPropertyChanged(vid);
        }
        ASSERT_EQ(v->GetDisplayName(), "张三");
        EXPECT_EQ(Lines(chat)[0], start) << "while the chat goes on";
        EXPECT_EQ(Lines(chat)[1], question);
        Feed(About(c.end, vid));
        ASSERT_FALSE(v->PastChats.empty());
        ASSERT_EQ(v->PastChats.back(), chat);
        const std::vector<std::string> lines = Lines(chat);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], start);
        EXPECT_EQ(lines[1], question);
        EXPECT_EQ(lines[3], c.endLine);
    }
}

// Names of visitors and colleagues in the chat's start line and in the heading and close
// of handed-over lines; the text of an SMS.
TEST_F(ChatFrameLines, NamesAndSmsTextsCannotTurnTheLinesAfterThem) {
    // A long name stands whole (names are cut to 256 characters where they come in).
    const std::string longName(256, 'n');
    const std::string longShown = longName;
    struct Case {
        std::string name;   // as the message carries it
        std::string shown;  // as the line must hold it
    };
    const Case cases[] = {
        {"\xE2\x80\xAE"
         "evil",
         std::string(kReplacement) + "evil"},  // RLO
        {"\xE2\x80\xAB"
         "emb",
         std::string(kReplacement) + "emb"},  // RLE
        {"a\xE2\x81\xA6"
         "b\xE2\x81\xA9",
         "a" + std::string(kReplacement) + "b" + std::string(kReplacement)},  // LRI ... PDI
        {"\xE2\x81\xA9"
         "x",
         std::string(kReplacement) + "x"},    // a stray PDI
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",  // Hebrew: isolated as a whole
         std::string(kFsi) + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" + std::string(kPdi)},
        {longName, longShown},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string vid = "v" + std::to_string(++n);
        const std::string oid = "o" + std::to_string(n);
        MakeOperator(oid, 1)->Name = c.name;
        // The start line of a chat with me.
        Feed(R"(<r><m tp="802" tm="1700000000000" vid=")" + vid + R"(" vtp="2" vna=")" + c.name +
             R"(" oid="me" stm="1700000000000"/></r>)");
        Visitor* v = agent->FindVisitor(vid);
        ASSERT_NE(v, nullptr);
        ASSERT_FALSE(Lines(v->CurChat).empty());
        const std::string startLine = Lines(v->CurChat).front();
        EXPECT_EQ(startLine, "<font size='3' color='#ff8833'>与访客 " + c.shown +
                                 " 的对话开始于2023-11-15 06:13</font>");
        EXPECT_EQ(DirectionLeak(startLine), "");
        // The heading and the close of a colleague's earlier lines, both names hostile.
        agent->SetVisitorState(v, 3);
        Feed(R"(<r><m tp="828" tm="1700000900000" vid=")" + vid + R"(" oid=")" + oid +
             R"("><I tm="1700000000000">hello</I></m></r>)");
        ASSERT_FALSE(v->PastChats.empty());
        const std::vector<std::string> history = Lines(v->PastChats.back());
        ASSERT_EQ(history.size(), 3u);
        EXPECT_EQ(history.front(), "<font size='3' color='#ff8833'>客服 " + c.shown + " 与访客 " +
                                       c.shown + " 的对话开始于23-11-15 06:13</font>");
        EXPECT_EQ(history.back(), "<font size='3' color='#ff8833'>客服 " + c.shown + " 与访客 " +
                                      c.shown + " 的对话结束于23-11-15 06:13</font>");
        for (const std::string& line : history) EXPECT_EQ(DirectionLeak(line), "") << line;
    }
    // An SMS: its controls (typed or as references) go, and its text stands isolated.
    struct Sms {
        const char* text;
        std::string shown;
    };
    const Sms texts[] = {
        {"\xE2\x80\xAE"
         "olleh",
         std::string(kReplacement) + "olleh"},
        {"a&#x202B;b&#8294;c",
         "a" + std::string(kReplacement) + "b" + std::string(kReplacement) + "c"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    };
    for (const Sms& sms : texts) {
        SCOPED_TRACE(sms.text);
        Feed(std::string(
                 R"(<r><m tp="8001" tm="1700000000000" ph="13800000000" ty="0" smsId="s1">)") +
             sms.text + "</m></r>");
        Velquin::PhoneVisitor* phone = agent->FindPhoneVisitor("13800000000");
        ASSERT_NE(phone, nullptr);
        const std::string page = phone->ToHtml(false);
        EXPECT_NE(page.find(" 说:</font><br>" + std::string(kFsi) + sms.shown + std::string(kPdi) +
                            "<br>"),
                  std::string::npos)
            << page;
        EXPECT_EQ(DirectionLeak(page), "");
    }
}

// Names of visitors and colleagues in the notice lines of a chat (a colleague's monitoring
// starting and ending, a visitor's file and its cancelling, a colleague's file, a visitor's
// remote-help offer) and in the question to join a colleague's chat: each stands as the
// shown name, so nothing in it turns what follows, and a file name in such a line loses its
// direction controls too.
TEST_F(ChatFrameLines, NamesInNoticeLinesCannotTurnTheLinesAfterThem) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
    const std::string rlm = "\xE2\x80\x8F";  // RIGHT-TO-LEFT MARK
    struct Case {
        std::string name;   // as the messages carry it
        std::string plain;  // as a question box shows it
        std::string html;   // as a chat line holds it
    };
    const Case cases[] = {
        {"\xE2\x80\xAE"
         "evil",
         std::string(kReplacement) + "evil", std::string(kReplacement) + "evil"},  // RLO
        {"a\xE2\x81\xA6"
         "b\xE2\x81\xA9",
         "a" + std::string(kReplacement) + "b" + std::string(kReplacement),
         "a" + std::string(kReplacement) + "b" + std::string(kReplacement)},  // LRI ... PDI
        {"x\xE2\x81\xA7"
         "y\xE2\x81\xA8",
         "x" + std::string(kReplacement) + "y" + std::string(kReplacement),
         "x" + std::string(kReplacement) + "y" + std::string(kReplacement)},  // RLI, FSI
        {"ab" + rlm, std::string(kFsi) + "ab" + rlm + std::string(kPdi),
         std::string(kFsi) + "ab" + rlm + std::string(kPdi)},  // a mark: isolated
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D<b>",
         std::string(kFsi) + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D<b>" + std::string(kPdi),
         std::string(kFsi) + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D&lt;b&gt;" + std::string(kPdi)},
        {longName, longName, longName},  // whole in a chat line and in a box
    };
    // A file name that would read backwards after its override.
    const std::string file =
        "\xE2\x80\xAE"
        "cod.exe";
    const std::string fileShown = "\"" + std::string(kReplacement) + "cod.exe\"";
    Platform::RecordingRemoteHelpLauncher launcher;
    ScopedRecordingDialogs dialogs;
    clock->now = 1700000000000;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string k = std::to_string(++n);
        Velquin::Operator* colleague = MakeOperator("o" + k, 1);
        colleague->Name = c.name;
        // A chat of the colleague: the first monitored line marks it.
        Feed(R"(<r><m tp="802" tm="1700000000000" vid="w)" + k + R"(" vtp="2" vna=")" + c.name +
             R"(" oid="o)" + k + R"(" stm="1700000000000"/>)" +
             R"(<m tp="814" tm="1700000000000" fid="w)" + k + R"(" ftp="2" tid="o)" + k +
             R"(" ttp="4">first</m></r>)");
        Visitor* watched = agent->FindVisitor("w" + k);
        ASSERT_NE(watched, nullptr);
        const std::string started = "<font size='3' color='#ff8833'>对客服 " + c.html +
                                    " 的监控开始于2023-11-15 06:13</font>";
        ASSERT_FALSE(Lines(watched->CurChat).empty());
        EXPECT_EQ(Lines(watched->CurChat).front(), started);
        // A chat the monitored colleague starts now.
        Feed(R"(<r><m tp="802" tm="1700000000000" vid="x)" + k + R"(" vtp="2" oid="o)" + k +
             R"(" stm="1700000000000"/></r>)");
        Visitor* later = agent->FindVisitor("x" + k);
        ASSERT_NE(later, nullptr);
        ASSERT_FALSE(Lines(later->CurChat).empty());
        EXPECT_EQ(Lines(later->CurChat).front(), started);
        // The end of the monitoring, on the server's answer to my command.
        agent->LMUpResponseHander(std::make_unique<Velquin::LMUpResponse>(
            std::make_unique<Velquin::MonitorOperator>("o" + k, false), 1));
        EXPECT_EQ(Lines(watched->CurChat).back(), "<font size='3' color='#ff8833'>对客服 " +
                                                      c.html +
                                                      " 的监控结束于2023-11-15 06:13</font>");
        // A file from the colleague.
        Feed(R"(<r><m tp="835" tm="1" fsz="10" act="0" ptp="4" pid="o)" + k + R"(" fna=")" + file +
             R"(" furl="http://f/a.zip"/></r>)");
        ASSERT_FALSE(agent->OperatorChat->Items.empty());
        const std::string fromColleague = agent->OperatorChat->Items.back().Text;
        EXPECT_NE(fromColleague.find("<font size='3' color='#999999'>客服" + c.html +
                                     "给您传送了一个文件"),
                  std::string::npos)
            << fromColleague;
        EXPECT_NE(fromColleague.find(fileShown), std::string::npos) << fromColleague;
        // A file from a visitor chatting with me, then cancelled; then its remote-help offer.
        StartChat("v" + k, c.name);
        Visitor* mine = agent->FindVisitor("v" + k);
        ASSERT_NE(mine, nullptr);
        Feed(R"(<r><m tp="835" tm="2" fsz="10" act="0" ptp="2" pid="v)" + k + R"(" fna=")" + file +
             R"(" furl="http://f/a.zip"/></r>)");
        const Velquin::ChattingActivity::ChattingItem& fileLine = mine->CurChat->Items.back();
        EXPECT_EQ(fileLine.Text.rfind(
                      "<font size='3' color='#999999'>访客" + c.html + "给您传送了一个文件", 0),
                  0u)
            << fileLine.Text;
        EXPECT_NE(fileLine.Text.find(fileShown), std::string::npos) << fileLine.Text;
        ASSERT_FALSE(fileLine.Links.empty());
        const std::string token = fileLine.Links.back().Token;
        agent->SetCurVisitor(mine);
        EXPECT_EQ(Velquin::ClickDecisionLink(*agent, token, launcher, folder->Path()),
                  Velquin::DecisionOutcome::Done);
        EXPECT_EQ(Lines(mine->CurChat).back(), "<font size='3' color='#999999'>访客 " + c.html +
                                                   " 给您传送的文件" + fileShown + "已取消</font>");
        agent->ProcessRemoteForOperator("v" + k, 2);
        EXPECT_EQ(
            Lines(mine->CurChat)
                .back()
                .rfind("<font size='3' color='#000000'>访客 " + c.html + " 邀请您连接至其计算机",
                       0),
            0u)
            << Lines(mine->CurChat).back();
        for (Visitor* v : {watched, later, mine})
            for (const std::string& line : Lines(v->CurChat))
                EXPECT_EQ(DirectionLeak(line), "") << line;
        EXPECT_EQ(DirectionLeak(fromColleague), "") << fromColleague;
        // The colleague asks me into its chat.
        Feed(R"(<r><m tp="855" tm="3" vid="v)" + k + R"(" oid="o)" + k + R"("/></r>)");
        ASSERT_FALSE(dialogs->asked.empty());
        EXPECT_EQ(dialogs->asked.back().text, "是否接受 " + c.plain + "的邀请，加入协同对话？");
        dialogs->AnswerNext(Platform::Box::kIdNo);
    }
}

}  // namespace
}  // namespace Kestrum::Test
