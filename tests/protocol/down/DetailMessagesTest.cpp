// Visitor details, trusted visitors, skills and operator counters (842, 844, 846, 850, 852,
// 859, 867, 868, 8003, 8688).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "protocol/down/ChaterLanguage.h"
#include "protocol/down/ClientInfoMsg.h"
#include "protocol/down/DelInfoMsg.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/OpNotifyMsg.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/RemoveVisitor.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"
#include "protocol/down/UnReplyLeavewordsHintMsg.h"

using namespace Kestrum::Velquin;
using Delivery = DownBatchCollector::Delivery;
using Kestrum::Test::As;

// Collects the whole details fixture as one batch; the expected order puts the skill list (852)
// first, since it is delivered at once before the rest, which follow by ascending code.
TEST(DetailMessages, FixtureBatchGivesEveryField) {
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("details.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{852, 842, 844, 846, 850, 859, 867, 868, 8003, 8688}));

    const auto& skills = As<SKILLS>(*batch, 0);
    EXPECT_EQ(batch->items[0].delivery, Delivery::kSkillsAtOnce);
    EXPECT_EQ(skills.GetServerUrl(), "") << "the skill list goes without server URL";
    // Both entries carry ID "1", yet both are kept by position, while Find below returns the first
    // of them.
    ASSERT_EQ(skills.skills.Count(), 2u) << "one ID may stand twice";
    EXPECT_EQ(skills.skills.GetKey(0), "1");
    const TSkill& first = *skills.skills.GetSkill(0);
    EXPECT_EQ(first.id, "1");
    EXPECT_EQ(first.name, "Sales");
    EXPECT_EQ(first.description, "d1");
    EXPECT_EQ(first.parentId, "0");
    EXPECT_EQ(first.state, 1);
    EXPECT_EQ(first.node, nullptr);
    EXPECT_EQ(skills.skills.GetSkill(1)->name, "Sales again");
    EXPECT_EQ(skills.skills.GetSkill(1)->state, 2) << "the low 32 bits of the state";
    EXPECT_EQ(skills.skills.Find("1"), &first);

    EXPECT_EQ(As<ChaterLanguage>(*batch, 1).lan, "en");

    const auto& trusted = As<TrustfulVisitorGroup>(*batch, 2);
    ASSERT_EQ(trusted.items.size(), 2u);
    // The business value has each "#" turned into "," and its final character dropped, as the
    // cases in TrustedVisitorNeverFails show one by one.
    const TrustfulVisitor& t = trusted.items[0];
    EXPECT_EQ(t.vid, "v2");
    EXPECT_EQ(t.vna, "Known");
    EXPECT_EQ(t.uid, "u2");
    EXPECT_EQ(t.city, "SZ");
    EXPECT_EQ(t.ty, "vip");
    EXPECT_EQ(t.corp, "ACME");
    EXPECT_EQ(t.lna, "known");
    EXPECT_EQ(t.lty, "t");
    EXPECT_EQ(t.products, "p1");
    EXPECT_EQ(t.usermemo, "memo");
    EXPECT_EQ(t.installaddr, "addr");
    EXPECT_EQ(t.certificatenum, "c123");
    EXPECT_EQ(t.business, "sale,repair");
    EXPECT_EQ(t.gra, 0);
    EXPECT_TRUE(t.bs);
    EXPECT_EQ(trusted.items[1].business, "a,") << "the last character goes, whatever it is";
    EXPECT_EQ(trusted.items[1].gra, 4);
    EXPECT_FALSE(trusted.items[1].bs);

    EXPECT_EQ(As<TrustfulVisitorInfoUrlMsg>(*batch, 3).url, "http://info/v2");
    EXPECT_EQ(As<TrustfulVisitorInfoUrlMsg>(*batch, 3).key, "k2");
    EXPECT_EQ(As<UnReplyLeavewordsHintMsg>(*batch, 4).ln, 7);
    const auto& client = As<ClientInfoMsg>(*batch, 5);
    EXPECT_EQ(client.browser, "Firefox");
    EXPECT_EQ(client.opsys, "Linux");
    EXPECT_EQ(client.screen, "1920x1080");
    EXPECT_EQ(As<RemoveVisitor>(*batch, 6).vid, "v9");

    // One group holds every operator's counter, so index 7 carries three entries from a single
    // message.
    const auto& counts = As<OperatorChatNumberGroup>(*batch, 7);
    ASSERT_EQ(counts.items.size(), 3u);
    EXPECT_EQ(counts.items[0].oid, "op1");
    EXPECT_EQ(counts.items[0].sta, 0);
    EXPECT_EQ(counts.items[0].count, 3);
    EXPECT_EQ(counts.items[1].sta, 1);
    EXPECT_EQ(counts.items[1].count, 0) << "a missing count is not read";
    EXPECT_EQ(counts.items[2].sta, OperatorChatNumber::kNone)
        << "a missing operation changes nothing";

    EXPECT_EQ(As<DelInfoMsg>(*batch, 8).id, "g1");
    EXPECT_EQ(As<DelInfoMsg>(*batch, 8).ty, 2);
    EXPECT_EQ(As<OpNotifyMsg>(*batch, 9).id, "n1");
    EXPECT_EQ(As<OpNotifyMsg>(*batch, 9).act, 1);
}

// Each row wraps its attributes in one bare element. For example, "x#" becomes "x," and then loses
// its last character, leaving "x". Only an exact "1" sets bs, so "2" and " 1" leave it false. An
// empty or missing gra gives 0.
TEST(DetailMessages, TrustedVisitorNeverFails) {
    const struct {
        const char* attributes;
        const char* business;
        int32_t gra;
        bool bs;
    } cases[] = {
        {R"(business="" gra="" bs="2")", "", 0, false},
        {R"(business="x#" gra="-2" bs="1")", "x", -2, true},
        {R"(bs=" 1")", "", 0, false},
        // Without the final "#" the last character goes whole, not its last byte.
        {"business=\"\xE9\x94\x80\xE5\x94\xAE#\xE6\x9C\x8D\xE5\x8A\xA1\"",
         "\xE9\x94\x80\xE5\x94\xAE,\xE6\x9C\x8D", 0, false},
        {"business=\"a#\xF0\x9F\x98\x80\"", "a,", 0, false},
    };
    // Captures the log so the end can show that odd values raise no warning.
    Kestrum::Test::LogCapture log;
    for (const auto& c : cases) {
        auto group = Kestrum::Test::ParseElement<TrustfulVisitorGroup>(std::string("<m ") +
                                                                       c.attributes + "/>");
        // Missing or odd attributes still give exactly one item, never an exception.
        ASSERT_EQ(group->items.size(), 1u);
        EXPECT_EQ(group->items[0].business, c.business) << c.attributes;
        EXPECT_EQ(group->items[0].gra, c.gra) << c.attributes;
        EXPECT_EQ(group->items[0].bs, c.bs) << c.attributes;
    }
    EXPECT_EQ(log.Count("[warn]"), 0) << "a bad gra is taken silently";
}

// ty is taken only when the whole value is a number: a blank, text, a leading space or a missing
// attribute all give 0 without failing.
TEST(DetailMessages, DeletionKind) {
    const struct {
        const char* ty;
        int32_t value;
    } cases[] = {
        {R"(ty=" ")", 0}, {R"(ty="abc")", 0}, {R"(ty="2")", 2}, {"", 0}, {R"(ty=" 1")", 0}};
    Kestrum::Test::LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(
            Kestrum::Test::ParseElement<DelInfoMsg>(std::string("<m id=\"i\" ") + c.ty + "/>")->ty,
            c.value)
            << c.ty;
    EXPECT_EQ(log.Count("[warn]"), 0) << "a bad ty is taken silently";
}

// Each block checks that a parse which throws keeps what it had read before the failing value.
TEST(DetailMessages, Failures) {
    SKILLS skills;
    // The second skill's sta "on" is not a number, so the parse throws after the first skill is
    // stored and before the third is read.
    EXPECT_THROW(
        Kestrum::Test::ParseInto(
            skills, R"(<m><s id="1" sta="1"/><s id="2" sta="on"/><s id="3" sta="1"/></m>)"),
        DownParseError);
    EXPECT_EQ(skills.skills.Count(), 1u) << "the skills before the bad one stay";

    OperatorChatNumberGroup counts;
    // The same object takes three parses in turn. Empty sta and count are accepted and leave
    // kNone, while a non-numeric sta or count throws and adds no entry, so only "a" remains.
    Kestrum::Test::ParseInto(counts, R"(<m oid="a" sta="" count=""/>)");
    EXPECT_THROW(Kestrum::Test::ParseInto(counts, R"(<m oid="b" sta="x"/>)"), DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseInto(counts, R"(<m oid="c" sta="0" count="many"/>)"),
                 DownParseError);
    ASSERT_EQ(counts.items.size(), 1u);
    EXPECT_EQ(counts.items[0].sta, OperatorChatNumber::kNone);

    OpNotifyMsg notice;
    // A missing act throws after id is already read, so id holds "n" and act stays at its initial
    // 0.
    EXPECT_THROW(Kestrum::Test::ParseInto(notice, R"(<m id="n"/>)"), DownParseError);
    EXPECT_EQ(notice.id, "n");
    EXPECT_EQ(notice.act, 0);
    // A hint without its ln attribute fails outright rather than defaulting to 0.
    EXPECT_THROW(Kestrum::Test::ParseElement<UnReplyLeavewordsHintMsg>("<m/>"), DownParseError);
}
