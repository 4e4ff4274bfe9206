// Wire form of every operator command: code, path and query, method and form fields.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/up/AcceptParticipate.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/ChangePassword.h"
#include "protocol/up/CloseOperator.h"
#include "protocol/up/ClosePhoneVisitorChat.h"
#include "protocol/up/CloseVisitorChat.h"
#include "protocol/up/ConnectivityTest.h"
#include "protocol/up/DelFreUFile.h"
#include "protocol/up/EndCB.h"
#include "protocol/up/ExitParticipate.h"
#include "protocol/up/FreshChaterCount.h"
#include "protocol/up/GetFaqFile.h"
#include "protocol/up/GetMsg.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/GetVisitorInfo.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/HoldUpChatting.h"
#include "protocol/up/INVITEJOINCHAT.h"
#include "protocol/up/InitiatedChat.h"
#include "protocol/up/InsertChatting.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/LMUpMessage.h"
#include "protocol/up/Logout.h"
#include "protocol/up/MonitorOperator.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/Push.h"
#include "protocol/up/RemoteStep.h"
#include "protocol/up/SendCollectInfoTable.h"
#include "protocol/up/SendFreUFile.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendMsgToOperator.h"
#include "protocol/up/SendQuestionary.h"
#include "protocol/up/SendSmsMsg.h"
#include "protocol/up/SetStatus.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/TransferChat.h"
#include "protocol/up/Typing.h"
#include "protocol/up/UpQuery.h"
#include "protocol/up/UploadCannedUrl.h"
#include "protocol/up/UploadFAQ.h"
#include "protocol/up/UploadFavor.h"
#include "protocol/up/UploadPersonFAQ.h"
#include "protocol/up/VisitorInfoUrl.h"

namespace Kestrum::Velquin {
namespace {

using Make = std::function<std::unique_ptr<LMUpMessage>()>;

// One table row: a factory that builds a fresh command each time it is called, plus the code,
// path-and-query text and form that the command must report.
struct Row {
    std::string name;
    Make make;
    int32_t code;
    std::string url;
    UpForm form;
};

// kGet is a GET with no fields. kEmptyPost is a form post with no fields, for commands that post
// without a body.
const UpForm kGet{UpMethod::Get, {}};
const UpForm kEmptyPost{UpMethod::FormPost, {}};
// Builds the single msgContent field that most posting commands send. The value is passed already
// encoded, as it must appear on the wire.
UpForm Body(std::string value) {
    return {UpMethod::FormPost, {{"msgContent", std::move(value)}}};
}

// Takes the concrete type so SetRid is called on it before it is returned as the base pointer the
// table stores.
template <typename T>
std::unique_ptr<LMUpMessage> WithRid(std::unique_ptr<T> cmd, std::string rid) {
    cmd->SetRid(std::move(rid));
    return cmd;
}

template <typename T>
std::unique_ptr<LMUpMessage> WithKindRid(std::unique_ptr<T> cmd, int32_t kind, std::string rid) {
    // Kind is set before rid. In the rows, kind 2 changes the request: SendMsg writes cmd=350, and
    // TransferChat sends skillId instead of operatorID.
    cmd->SetKind(kind);
    cmd->SetRid(std::move(rid));
    return cmd;
}

// The table is rebuilt on every call, and each factory makes a new command, so no two tests share
// a command object.
std::vector<Row> Rows() {
    using std::make_unique;
    // Paths follow the code: 3xx and 3xxx commands go to /OperatorServer, 4xx to
    // /OperatorManagerServer, and 550 and 555 to /CBServer. Values are encoded in different ways.
    // Visitor IDs get the as-is escape, so "v 1&x=2#f%+" becomes "v%201%26x%3D2%23f%25%2B" and 中
    // becomes its GBK bytes %D6%D0. SendMsg's operatorID is form-encoded, so a blank becomes +.
    // msgContent bodies are percent-encoded UTF-8, so 中 becomes %E4%B8%AD, and Push and
    // TransferChat escape XML first.
    return {
        {"Logout", [] { return make_unique<Logout>(); }, 302, "/OperatorServer?cmd=302", kGet},
        {"GetMsgFirstPoll", [] { return make_unique<GetMsg>(-1); }, 303,
         "/OperatorServer?cmd=303&lastMsgTime=-1", kGet},
        {"GetMsgBeyond32Bits", [] { return make_unique<GetMsg>(9007199254740993LL); }, 303,
         "/OperatorServer?cmd=303&lastMsgTime=9007199254740993", kGet},

        // 304: kind 1 carries the operator ID form-encoded; kind 2 goes to 350, code 304.
        {"SendMsgKind1",
         [] { return WithRid(make_unique<SendMsg>("vis1", "a&b=c 中", "op1"), "7"); }, 304,
         "/OperatorServer?cmd=304&visitorID=vis1&rid=7&operatorID=op1",
         Body("a%26b%3Dc%20%E4%B8%AD")},
        {"SendMsgKind2WritesCmd350",
         [] { return WithKindRid(make_unique<SendMsg>("vis1", "x", ""), 2, "7"); }, 304,
         "/OperatorServer?cmd=350&visitorID=vis1&rid=7", Body("x")},
        {"SendMsgEmptyOperatorLeftOutEmptyRidKept",
         [] { return make_unique<SendMsg>("vis1", "", ""); }, 304,
         "/OperatorServer?cmd=304&visitorID=vis1&rid=", Body("")},
        {"SendMsgOperatorFormEncodedGbk",
         [] { return WithRid(make_unique<SendMsg>("vis1", "x", "op 1(@)~&中"), "1"); }, 304,
         "/OperatorServer?cmd=304&visitorID=vis1&rid=1&operatorID=op+1(@)%7E%26%D6%D0", Body("x")},
        {"SendMsgAsIsValuesCannotAddKeys",
         [] { return WithRid(make_unique<SendMsg>("v 1&x=2#f%+", "x", ""), "9&cmd=1"); }, 304,
         "/OperatorServer?cmd=304&visitorID=v%201%26x%3D2%23f%25%2B&rid=9%26cmd%3D1", Body("x")},
        {"SendMsgAsIsControlDelAndNonAscii",
         [] { return make_unique<SendMsg>("a\nb\t\x7F中", "", ""); }, 304,
         "/OperatorServer?cmd=304&visitorID=a%0Ab%09%7F%D6%D0&rid=", Body("")},
        {"SendMsgOrdinaryIdUnchanged",
         [] { return make_unique<SendMsg>("Vis-01_x.y:z/~!*()'@;,$?", "", ""); }, 304,
         "/OperatorServer?cmd=304&visitorID=Vis-01_x.y:z/~!*()'@;,$?&rid=", Body("")},
        {"SendMsgLongValues",
         [] { return make_unique<SendMsg>(std::string(5000, 'v'), std::string(3000, ' '), ""); },
         304, "/OperatorServer?cmd=304&visitorID=" + std::string(5000, 'v') + "&rid=",
         [] {
             // Expected body for 3000 blanks: each blank becomes %20, never +, giving 9000
             // characters.
             std::string body;
             for (int i = 0; i < 3000; ++i) body += "%20";
             return Body(body);
         }()},

        {"SendMsgToOperator",
         [] { return WithRid(make_unique<SendMsgToOperator>("op2", "hi\r\n\"there\""), "12"); },
         305, "/OperatorServer?cmd=305&operatorID=op2&rid=12", Body("hi%0D%0A\"there\"")},
        {"PushXmlEscapedThenPercentEscaped",
         [] { return WithRid(make_unique<Push>("vis1", "http://a/?x=1&y=<2>"), "5"); }, 306,
         "/OperatorServer?cmd=306&visitorID=vis1&rid=5",
         Body("http://a/?x%3D1%26amp;y%3D%26lt;2%26gt;")},
        {"Typing", [] { return make_unique<Typing>("vis1"); }, 307,
         "/OperatorServer?cmd=307&visitorID=vis1", kGet},
        {"TypingEmptyVisitorStillWritten", [] { return make_unique<Typing>(""); }, 307,
         "/OperatorServer?cmd=307&visitorID=", kGet},
        {"PickVisitor", [] { return make_unique<PickVisitor>("vis1"); }, 308,
         "/OperatorServer?cmd=308&visitorID=vis1", kGet},
        {"CloseVisitorChat", [] { return make_unique<CloseVisitorChat>("vis1", 1); }, 309,
         "/OperatorServer?cmd=309&visitorID=vis1&popSurvey=1", kGet},
        {"CloseVisitorChatFlagByte", [] { return make_unique<CloseVisitorChat>("vis1", 255); }, 309,
         "/OperatorServer?cmd=309&visitorID=vis1&popSurvey=255", kGet},
        {"SetViewInstantTypingOn", [] { return make_unique<SetViewInstantTyping>("vis1", true); },
         310, "/OperatorServer?cmd=310&visitorID=vis1&view=1", kGet},
        {"SetViewInstantTypingOff", [] { return make_unique<SetViewInstantTyping>("vis1", false); },
         310, "/OperatorServer?cmd=310&visitorID=vis1&view=0", kGet},
        {"TransferChatToOperator",
         [] { return make_unique<TransferChat>("vis1", "op3", "x<y & z"); }, 311,
         "/OperatorServer?cmd=311&visitorID=vis1&operatorID=op3", Body("x%26lt;y%20%26amp;%20z")},
        {"TransferChatToSkillGroup",
         [] { return WithKindRid(make_unique<TransferChat>("vis1", "9", ""), 2, ""); }, 311,
         "/OperatorServer?cmd=311&visitorID=vis1&skillId=9", Body("")},
        {"AcceptTransfer",
         [] { return make_unique<AcceptTransfer>("op3", "vis1", true, false, "ok \"q\" 'a'"); },
         312, "/OperatorServer?cmd=312&operatorID=op3&visitorID=vis1&accept=1&view=0",
         Body("ok%20\"q\"%20'a'")},
        {"InvitedChatTwoFields",
         [] { return make_unique<InvitedChat>("vis1", "a=1", "你好 &"); },
         314,
         "/OperatorServer?cmd=314&visitorID=vis1",
         {UpMethod::FormPost, {{"settings", "a%3D1"}, {"content", "%E4%BD%A0%E5%A5%BD%20%26"}}}},
        {"InitiatedChat", [] { return make_unique<InitiatedChat>("vis1"); }, 315,
         "/OperatorServer?cmd=315&visitorID=vis1", kGet},
        {"SetStatusNegative", [] { return make_unique<SetStatus>(-1); }, 316,
         "/OperatorServer?cmd=316&status=-1", kGet},
        {"SetStatusZero", [] { return make_unique<SetStatus>(0); }, 316,
         "/OperatorServer?cmd=316&status=0", kGet},
        {"ChangePasswordAmpersand", [] { return make_unique<ChangePassword>("old pw", "a&b"); },
         323, "/OperatorServer?cmd=323&oldPassword=old%20pw&newPassword=a%26b", kGet},
        {"ChangePasswordEscapedTwice", [] { return make_unique<ChangePassword>("50%41", ""); }, 323,
         "/OperatorServer?cmd=323&oldPassword=50%2541&newPassword=", kGet},
        {"GetVisitorInfo", [] { return make_unique<GetVisitorInfo>("vis1"); }, 324,
         "/OperatorServer?cmd=324&visitorID=vis1", kGet},
        {"GetRandomID", [] { return make_unique<GetRandomID>(); }, 325, "/OperatorServer?cmd=325",
         kGet},
        {"ConnectivityTest", [] { return make_unique<ConnectivityTest>(); }, 327,
         "/OperatorServer?cmd=327", kGet},
        {"VisitorInfoUrl", [] { return make_unique<VisitorInfoUrl>(); }, 345,
         "/OperatorServer?cmd=345", kGet},
        {"DelFreUFileSendsStoredText",
         [] {
             auto cmd = make_unique<DelFreUFile>();
             // The stored text is sent as given, so the %20 and %26 already in it are not escaped
             // a second time.
             cmd->SetText("a%20b%26c");
             return cmd;
         },
         346, "/OperatorServer?cmd=346", Body("a%20b%26c")},
        {"SendFreUFile",
         [] { return make_unique<SendFreUFile>("2", "vis1", "f9", "报告 1.doc", 1024); }, 347,
         "/OperatorServer?cmd=347&pid=vis1&ptp=2&fid=f9&fna=%E6%8A%A5%E5%91%8A%201.doc&fsz=1024&"
         "rid=",
         kGet},
        {"SendFreUFileWithRid",
         [] { return make_unique<SendFreUFile>("4", "op2", "f9", "a&b", 0, "33"); }, 347,
         "/OperatorServer?cmd=347&pid=op2&ptp=4&fid=f9&fna=a%26b&fsz=0&rid=33", kGet},
        {"UploadPersonFAQ", [] { return make_unique<UploadPersonFAQ>("<faq>a b</faq>"); }, 348,
         "/OperatorServer?cmd=348", Body("%3Cfaq%3Ea%20b%3C/faq%3E")},
        {"INVITEJOINCHATRepeatsOperatorID",
         [] {
             // Each ID becomes its own operatorID key, in list order, and the reason follows as
             // Reson. The body carries the reason XML-escaped, as the empty-list row shows with &
             // and <y>.
             return make_unique<INVITEJOINCHAT>("vis1", std::vector<std::string>{"a", "b"}, "r");
         },
         349, "/OperatorServer?cmd=349&visitorID=vis1&operatorID=a&operatorID=b&Reson=r",
         Body("r")},
        {"INVITEJOINCHATEmptyList",
         [] { return make_unique<INVITEJOINCHAT>("v 1", std::vector<std::string>{}, "x & <y>"); },
         349, "/OperatorServer?cmd=349&visitorID=v%201&Reson=x%20%26%20%3Cy%3E",
         Body("x%20%26amp;%20%26lt;y%26gt;")},
        {"AcceptParticipateEmptyPost",
         [] { return make_unique<AcceptParticipate>("vis1", "op 2", "1"); }, 352,
         "/OperatorServer?cmd=352&visitorID=vis1&fromOperatorID=op%202&accept=1", kEmptyPost},
        {"ExitParticipateEmptyPost", [] { return make_unique<ExitParticipate>("vis1", 1); }, 353,
         "/OperatorServer?cmd=353&visitorID=vis1&ty=1", kEmptyPost},
        {"InsertChatting", [] { return make_unique<InsertChatting>("vis1", "op2"); }, 356,
         "/OperatorServer?cmd=356&visitorID=vis1&operatorID=op2", kGet},
        {"HoldUpChatting", [] { return make_unique<HoldUpChatting>("vis1", "op2"); }, 357,
         "/OperatorServer?cmd=357&visitorID=vis1&operatorID=op2", kGet},
        {"GetFaqFileTimeStampWithBlank",
         [] { return make_unique<GetFaqFile>("2014-06-10 16:30:00", 2); }, 358,
         "/OperatorServer?cmd=358&faqTimeStamp=2014-06-10%2016:30:00&faqType=2", kGet},
        {"GetFaqFileEmptyTimeStamp", [] { return make_unique<GetFaqFile>("", 0); }, 358,
         "/OperatorServer?cmd=358&faqTimeStamp=&faqType=0", kGet},
        {"SendQuestionary", [] { return make_unique<SendQuestionary>("vis1"); }, 359,
         "/OperatorServer?cmd=359&visitorID=vis1", kGet},
        {"SendCollectInfoTable", [] { return make_unique<SendCollectInfoTable>("vis1"); }, 360,
         "/OperatorServer?cmd=360&visitorID=vis1", kGet},
        {"RemoteStepKeysWithoutEquals", [] { return make_unique<RemoteStep>("vis1", 2, 1, "abc"); },
         361, "/OperatorServer?cmd=361&visitorID=vis1&step2&type1&remotoidYWJj", kGet},
        {"RemoteStepCredentialsText",
         [] {
             // The text starts with & and contains = and //, yet it ends up inside one remotoid
             // value, so it cannot add keys to the query.
             return make_unique<RemoteStep>("vis1", -1, 0, "&server=http://h&port=8080&id=1001");
         },
         361,
         "/OperatorServer?cmd=361&visitorID=vis1&step-1&type0"
         "&remotoidJnNlcnZlcj1odHRwOi8vaCZwb3J0PTgwODAmaWQ9MTAwMQ==",
         kGet},
        {"RemoteStepGbkBytes", [] { return make_unique<RemoteStep>("vis1", 12, 22, "远程 x"); },
         361, "/OperatorServer?cmd=361&visitorID=vis1&step12&type22&remotoid1LazzCB4", kGet},
        {"MonitorOperator", [] { return make_unique<MonitorOperator>("op2", true); }, 401,
         "/OperatorManagerServer?cmd=401&operatorID=op2&monitor=1", kGet},
        {"CloseOperator", [] { return make_unique<CloseOperator>("op2"); }, 402,
         "/OperatorManagerServer?cmd=402&operatorID=op2", kGet},
        {"UploadFAQ", [] { return make_unique<UploadFAQ>("q=1"); }, 406,
         "/OperatorManagerServer?cmd=406", Body("q%3D1")},
        {"UploadCannedUrl", [] { return make_unique<UploadCannedUrl>("u#1"); }, 407,
         "/OperatorManagerServer?cmd=407", Body("u%231")},
        {"UploadFavor", [] { return make_unique<UploadFavor>("f+1"); }, 410,
         "/OperatorManagerServer?cmd=410", Body("f%2B1")},
        {"StartupCBUrlCannotAddKeys",
         [] { return make_unique<StartupCB>("vis1", "http://shop/p?a=1&b=2#top"); }, 550,
         "/CBServer?cmd=550&visitorID=vis1&url=http://shop/p?a%3D1%26b%3D2%23top", kGet},
        {"EndCBSendsOnlyCid", [] { return make_unique<EndCB>("cb7", "vis1"); }, 555,
         "/CBServer?cmd=555&cid=cb7", kGet},
        {"SendSmsMsgEmptyRid", [] { return make_unique<SendSmsMsg>("13800138000", "短信 ok", 1); },
         3001, "/OperatorServer?cmd=3001&ph=13800138000&rid=&ty=1",
         Body("%E7%9F%AD%E4%BF%A1%20ok")},
        {"FreshChaterCount", [] { return make_unique<FreshChaterCount>(); }, 3003,
         "/OperatorServer?cmd=3003", kGet},
        {"ClosePhoneVisitorChatPlusAndBlank",
         [] { return make_unique<ClosePhoneVisitorChat>("+86 138"); }, 3004,
         "/OperatorServer?cmd=3004&ph=%2B86%20138", kGet},
        {"HalvexRemoteHelpForOperator",
         [] { return make_unique<HalvexRemoteHelpForOperator>("S1", "op1", "vis1", "2"); }, 3012,
         "/OperatorServer?cmd=3012&Operator=op1&HttpSession=S1&visitorID=vis1&type=2", kGet},
    };
}

// Test names show the row name instead of a byte dump.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class UpCommandTable : public ::testing::TestWithParam<Row> {};

// One row runs per instance. GetUrl is called twice to show that building the request has no side
// effects, and the last checks rule out a tm key and a trailing separator in every command.
TEST_P(UpCommandTable, CodeUrlAndForm) {
    const Row& row = GetParam();
    std::unique_ptr<LMUpMessage> cmd = row.make();
    EXPECT_EQ(cmd->GetCode(), row.code);
    const std::string first = cmd->GetUrl();
    EXPECT_EQ(first, row.url);
    EXPECT_EQ(cmd->GetUrl(), first) << "GetUrl must give the same text every time";
    const UpForm form = cmd->GetForm();
    EXPECT_EQ(form.method, row.form.method);
    EXPECT_EQ(form.fields, row.form.fields);
    // IsPost is true for both FormPost and RawPost; only Get is not a post.
    EXPECT_EQ(form.IsPost(), row.form.method != UpMethod::Get);
    EXPECT_EQ(first.find("&tm="), std::string::npos);
    EXPECT_NE(first.back(), '&');
}

// Each row name becomes the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllCommands, UpCommandTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// A base command of code 0 builds an empty URL and a default form, with kind 1, an empty rid and
// an empty server URL.
TEST(LMUpMessageTest, BaseGivesEmptyUrlAndPlainGet) {
    const LMUpMessage base(0);
    EXPECT_EQ(base.GetUrl(), "");
    EXPECT_EQ(base.GetForm(), UpForm{});
    EXPECT_EQ(base.GetKind(), 1);
    EXPECT_EQ(base.GetRid(), "");
    EXPECT_EQ(base.GetServerUrl(), "");
}

TEST(LMUpMessageTest, FieldsFilledByTheSendersShowInTheRequest) {
    // The sending thread sets the rid after the session object queued the command.
    SendMsg msg("vis1", "x", "op1");
    msg.SetServerUrl("http://srv:8080");
    // Before SetRid the rid key is already written with an empty value, so the key order stays
    // fixed and only the value changes.
    EXPECT_EQ(msg.GetUrl(), "/OperatorServer?cmd=304&visitorID=vis1&rid=&operatorID=op1");
    msg.SetRid("41");
    EXPECT_EQ(msg.GetUrl(), "/OperatorServer?cmd=304&visitorID=vis1&rid=41&operatorID=op1");
    EXPECT_EQ(msg.GetServerUrl(), "http://srv:8080");
    // The server URL is kept apart from the request, and the query holds only the path and
    // parameters.
    EXPECT_EQ(msg.GetUrl().find("srv"), std::string::npos);

    // SendSmsMsg goes out with an empty rid; the answer is stored afterwards.
    SendSmsMsg sms("138", "t", 0);
    // The rid is stored after the command went out empty; GetRid then returns the stored text.
    sms.SetRid("900");
    EXPECT_EQ(sms.GetRid(), "900");

    GetRandomID id;
    // The ID from the answer is kept on the command, while the 325 request stays bare.
    id.SetId("123");
    EXPECT_EQ(id.GetId(), "123");
    EXPECT_EQ(id.GetUrl(), "/OperatorServer?cmd=325");

    StartupCB cb("vis1", "http://shop/");
    cb.SetCBId("abc");
    EXPECT_EQ(cb.GetCBId(), "abc");
    EXPECT_EQ(cb.GetCBUrl(), "http://shop/") << "the page asked for stays apart from the ID";
    // The accepted IDs use letters, digits, - and _, up to 128 characters. The refused ones show
    // that empty text, blanks, &, / and ;, a % escape, non-ASCII and 129 characters all fail.
    const std::vector<std::string> plain = {"abc", "A-b_9", std::string(128, 'x')};
    for (const std::string& id : plain) EXPECT_TRUE(StartupCB::IsValidCBId(id)) << id;
    const std::vector<std::string> refused = {"",    "a b",  "a&b", "a/b",
                                              "a;b", "a%2F", "é",   std::string(129, 'x')};
    for (const std::string& id : refused) EXPECT_FALSE(StartupCB::IsValidCBId(id)) << id;
}

TEST(LMUpMessageTest, SendMsgKeepsSessionFlagsOutOfTheRequest) {
    // This overload takes two flags, read back through IsKnowledgeBase and IsAutomatic, and
    // neither flag changes the query.
    SendMsg line("vis1", "hello", true, false, "op1");
    EXPECT_TRUE(line.IsKnowledgeBase());
    EXPECT_FALSE(line.IsAutomatic());
    EXPECT_EQ(line.GetUrl(), "/OperatorServer?cmd=304&visitorID=vis1&rid=&operatorID=op1");
}

TEST(LMUpMessageTest, InviteJoinChatKeepsItsOwnCopyOfTheList) {
    auto ids = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
    INVITEJOINCHAT invite("vis1", *ids, "r");
    // The caller's vector grows and is then freed before GetUrl, so the URL only comes out right
    // if the command kept its own list.
    ids->push_back("c");
    ids.reset();
    EXPECT_EQ(invite.GetUrl(),
              "/OperatorServer?cmd=349&visitorID=vis1&operatorID=a&operatorID=b&Reson=r");
}

TEST(UpQueryTest, EscapeAsIsTouchesOnlyStructureBytes) {
    std::string all;
    // 0x21 to 0x7E covers every printable ASCII character except the blank. Of these, only # % & +
    // = are expected to be escaped.
    for (int c = 0x21; c < 0x7F; ++c) all.push_back(static_cast<char>(c));
    std::string expected;
    for (char c : all) {
        switch (c) {
            case '#':
                expected += "%23";
                break;
            case '%':
                expected += "%25";
                break;
            case '&':
                expected += "%26";
                break;
            case '+':
                expected += "%2B";
                break;
            case '=':
                expected += "%3D";
                break;
            default:
                expected.push_back(c);
        }
    }
    EXPECT_EQ(UpQuery::EscapeAsIs(all), expected);
    // The explicit length of 6 keeps the leading NUL. Blank, control, DEL and high bytes all
    // become %XX.
    EXPECT_EQ(UpQuery::EscapeAsIs(std::string("\0 \x1F\x7F\x80\xFF", 6)), "%00%20%1F%7F%80%FF");
    EXPECT_EQ(UpQuery::EscapeAsIs(""), "");
}

// Letters, digits and !$'()*-.@_ pass unchanged and a blank becomes +. Everything else, ~ and /
// included, becomes %XX, as SendMsg's operatorID row shows: "op 1(@)~&中" becomes
// "op+1(@)%7E%26%D6%D0".
TEST(UpQueryTest, FormEncodeGbkKeepsItsSafeSetAndEncodesTheRest) {
    EXPECT_EQ(UpQuery::FormEncodeGbk("azAZ09!$'()*-.@_"), "azAZ09!$'()*-.@_");
    EXPECT_EQ(UpQuery::FormEncodeGbk("a b"), "a+b");
    EXPECT_EQ(UpQuery::FormEncodeGbk("~&=%+#/?\""), "%7E%26%3D%25%2B%23%2F%3F%22");
    EXPECT_EQ(UpQuery::FormEncodeGbk("中"), "%D6%D0");  // the GBK bytes, not UTF-8
    EXPECT_EQ(UpQuery::FormEncodeGbk(""), "");
}

}  // namespace
}  // namespace Kestrum::Velquin
