// Multi-party chat, file, co-browse and remote-assistance messages (604, 828, 835, 853, 854,
// 855, 860, 861, 863, 866, 8015).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "protocol/down/ChaterRefuseFileMsg.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/EndCoBrowser.h"
#include "protocol/down/FaqFileMsg.h"
#include "protocol/down/HaveReceivedAFile.h"
#include "protocol/down/InfoChaterAction.h"
#include "protocol/down/InviteJoinMsg.h"
#include "protocol/down/JOINEDMSG_CHATERTOOPERATOR.h"
#include "protocol/down/JOINEDMSG_OPERATORTOCHATER_FOROPERATOR.h"
#include "protocol/down/RemoteForOperatorMsg.h"
#include "protocol/down/RemoteOperatingStep.h"
#include "protocol/down/TransferHistoryMsg.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;
using History = TransferHistoryMsg::HistoryMsgContent;

// The fixture decodes as one batch without error, and the codes arrive in the listed order; every
// index passed to As below relies on that order, so adding a message to the fixture shifts the
// indexes that follow it.
TEST(MultipartyMessages, FixtureBatchGivesEveryField) {
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("multiparty.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{604, 828, 835, 853, 854, 855, 860, 861, 863, 866, 8015}));

    EXPECT_EQ(As<ChaterRefuseFileMsg>(*batch, 0).vid, "v2");
    EXPECT_EQ(As<ChaterRefuseFileMsg>(*batch, 0).fna, "a.txt");
    EXPECT_TRUE(As<ChaterRefuseFileMsg>(*batch, 0).accepted);

    const auto& history = As<TransferHistoryMsg>(*batch, 1);
    EXPECT_EQ(history.vid, "v1");
    EXPECT_EQ(history.oid, "op1");
    ASSERT_EQ(history.items.size(), 5u);
    EXPECT_EQ(history.items[0].speaker, History::kOperator);
    EXPECT_EQ(history.items[0].tm, 1700000000001);
    EXPECT_EQ(history.items[0].content, "hi <b>there</b>");
    // na is empty for the operator item and is filled only on the joined item checked below.
    EXPECT_EQ(history.items[0].na, "");
    EXPECT_EQ(history.items[1].speaker, History::kVisitor);
    EXPECT_EQ(history.items[1].content, "question &amp; more");
    EXPECT_EQ(history.items[2].speaker, History::kJoined);
    EXPECT_EQ(history.items[2].na, "Joiner");
    EXPECT_EQ(history.items[3].speaker, History::kUnknown) << "names are compared with case";
    EXPECT_EQ(history.items[3].content, "unknown speaker");
    // The fifth item has an empty body and is still appended, which is why items holds five
    // entries.
    EXPECT_EQ(history.items[4].content, "");

    const auto& file = As<HaveReceivedAFile>(*batch, 2);
    EXPECT_EQ(file.ptp, 2);
    EXPECT_EQ(file.pid, "v3");
    EXPECT_EQ(file.fid, "f1");
    EXPECT_EQ(file.fna, "pic.png");
    EXPECT_EQ(file.furl, "http://files/f1");
    EXPECT_EQ(file.fsz, 2048);
    EXPECT_EQ(file.ftp, "img");
    EXPECT_EQ(file.act, 1);

    const auto& joinedLine = As<JOINEDMSG_OPERATORTOCHATER_FOROPERATOR>(*batch, 3);
    EXPECT_EQ(joinedLine.vid, "v4");
    EXPECT_EQ(joinedLine.oid, "op2");
    EXPECT_EQ(joinedLine.na, "Op Two");
    EXPECT_EQ(joinedLine.text, "line <i>x</i>");
    EXPECT_EQ(As<JOINEDMSG_CHATERTOOPERATOR>(*batch, 4).text, "visitor line");
    EXPECT_EQ(As<InviteJoinMsg>(*batch, 5).oid, "op3");
    EXPECT_EQ(As<InfoChaterAction>(*batch, 6).text, "clicked") << "only the first child";
    EXPECT_EQ(As<EndCoBrowser>(*batch, 7).etp, 0);
    const auto& faqFile = As<FaqFileMsg>(*batch, 8);
    EXPECT_EQ(faqFile.cid, "c1");
    EXPECT_EQ(faqFile.furl, "http://files/faq");
    EXPECT_EQ(faqFile.ft, 1);
    // localPath is not taken from the message, so it stays empty after parsing.
    EXPECT_EQ(faqFile.localPath, "");
    const auto& step = As<RemoteOperatingStep>(*batch, 9);
    EXPECT_EQ(step.step, 12);
    EXPECT_TRUE(step.type);
    EXPECT_EQ(step.vid, "v7");
    EXPECT_EQ(As<RemoteForOperatorMsg>(*batch, 10).type, 3);
}

// The answer is compared as text: only the exact string 0 gives true, so 00, 1 and a missing act
// all give false even though 00 is numerically zero.
TEST(MultipartyMessages, FileAnswerIsAcceptedOnlyForZero) {
    const struct {
        const char* act;
        bool accepted;
    } cases[] = {{R"(act="0")", true}, {R"(act="1")", false}, {R"(act="00")", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(
            Kestrum::Test::ParseElement<ChaterRefuseFileMsg>(std::string("<m ") + c.act + "/>")
                ->accepted,
            c.accepted)
            << c.act;
}

// Items are appended as they are read. The he item has no tm, so parsing throws there, keeps the
// first item and never reaches the j item with tm 3.
TEST(MultipartyMessages, HistoryEndsAtAnItemWithoutTime) {
    TransferHistoryMsg history;
    EXPECT_THROW(Kestrum::Test::ParseInto(
                     history, R"(<m vid="v"><I tm="1">a</I><he>b</he><j tm="3">c</j></m>)"),
                 DownParseError);
    ASSERT_EQ(history.items.size(), 1u);
    EXPECT_EQ(history.items[0].content, "a");
}

// RemoteOperatingStep never throws. When step or type is not a number, all three fields fall back
// to -1, false and an empty vid, even when step itself parsed, as with 11 and type y.
TEST(MultipartyMessages, RemoteStepNeverFails) {
    const struct {
        const char* element;
        int32_t step;
        bool type;
        const char* vid;
    } cases[] = {
        {R"(<m step="x" type="1" vid="v"/>)", -1, false, ""},
        {R"(<m step="22" type="0" vid="v"/>)", 22, false, "v"},
        {R"(<m step="11" type="y" vid="v"/>)", -1, false, ""},
        {R"(<m step="12" type="-1"/>)", 12, true, ""},
    };
    // Any nonzero type reads as true, so -1 gives true, and a missing vid leaves vid empty while
    // step keeps its value.
    for (const auto& c : cases) {
        auto step = Kestrum::Test::ParseElement<RemoteOperatingStep>(c.element);
        EXPECT_EQ(step->step, c.step) << c.element;
        EXPECT_EQ(step->type, c.type) << c.element;
        EXPECT_EQ(step->vid, c.vid) << c.element;
    }
}

TEST(MultipartyMessages, Failures) {
    EXPECT_THROW(Kestrum::Test::ParseElement<InfoChaterAction>(R"(<m vid="v"/>)"), DownParseError)
        << "a notice without any child node";
    // A line whose content is an element rather than text is refused with DownParseError.
    EXPECT_THROW(Kestrum::Test::ParseElement<JOINEDMSG_CHATERTOOPERATOR>(R"(<m vid="v"><b/></m>)"),
                 DownParseError);
    // HaveReceivedAFile throws on a non-numeric ptp, an empty fsz or a non-numeric act, and each
    // case has the fields before it valid.
    for (const char* element :
         {R"(<m ptp="x"/>)", R"(<m ptp="2" fsz=""/>)", R"(<m ptp="2" fsz="1" act="no"/>)"})
        EXPECT_THROW(Kestrum::Test::ParseElement<HaveReceivedAFile>(element), DownParseError)
            << element;
    // EndCoBrowser needs etp, FaqFileMsg needs a numeric ft and RemoteForOperatorMsg needs type;
    // each throws DownParseError when its number is missing or not numeric.
    EXPECT_THROW(Kestrum::Test::ParseElement<EndCoBrowser>(R"(<m vid="v"/>)"), DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseElement<FaqFileMsg>(R"(<m cid="c" ft="a"/>)"), DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseElement<RemoteForOperatorMsg>(R"(<m vid="v"/>)"),
                 DownParseError);
}
