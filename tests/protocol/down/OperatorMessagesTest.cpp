// Operator, login receipt, person and group messages (804, 806, 807, 808, 809, 824) and the
// permission codes.
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "config/ServerConfig.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/GroupInfo.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/PermissionFlags.h"
#include "protocol/down/PersonInformation.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/down/Version.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;

namespace {

// Returns the indexes of the set flags in ascending order, checking every position below kCount,
// so tests compare exact sets and an empty vector means no flag is set.
std::vector<size_t> SetFlags(const PermissionFlags& flags) {
    std::vector<size_t> set;
    for (size_t i = 0; i < PermissionFlags::kCount; ++i)
        if (flags.Get(i)) set.push_back(i);
    return set;
}

}  // namespace

// The batch indexes below follow the order of the code list checked here.
TEST(OperatorMessages, FixtureBatchGivesEveryField) {
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("operators.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{804, 806, 807, 808, 809, 824}));

    const auto& ops = As<OperatorStatusInfoGroup>(*batch, 0);
    ASSERT_EQ(ops.items.size(), 2u);
    const OperatorInfo& a = ops.items[0];
    EXPECT_EQ(a.oid, "op1");
    EXPECT_EQ(a.gid, "1");
    EXPECT_EQ(a.otp, 5);
    EXPECT_EQ(a.ona, "Alice");
    EXPECT_EQ(a.em, "a@x");
    EXPECT_EQ(a.ph, "100");
    EXPECT_EQ(a.sta, 1);
    EXPECT_EQ(a.skillID, "1|2");
    EXPECT_EQ(SetFlags(a.permissions), (std::vector<size_t>{0, 18, 25}));
    // sta may be negative, as the second operator's -1 shows.
    EXPECT_EQ(ops.items[1].sta, -1);
    EXPECT_EQ(SetFlags(ops.items[1].permissions), (std::vector<size_t>{4, 5, 7}));
    EXPECT_EQ(ops.GetTm(), 2005);

    const auto& logout = As<PersonLogoutOrNotExistInfo>(*batch, 1);
    EXPECT_EQ(logout.id, "v9");
    EXPECT_EQ(logout.ptp, 2);

    const auto& person = As<PersonInformation>(*batch, 2);
    EXPECT_EQ(person.id, "v9");
    EXPECT_EQ(person.gid, "g");
    EXPECT_EQ(person.na, "Bob");
    EXPECT_EQ(person.gen, "m");
    EXPECT_EQ(person.ad, "addr");
    EXPECT_EQ(person.ph, "200");
    EXPECT_EQ(person.em, "b@x");
    EXPECT_EQ(person.ip, "10.0.0.1");

    const auto& receipt = As<LoginReceipt>(*batch, 3);
    EXPECT_EQ(receipt.rtp, 1);
    EXPECT_EQ(receipt.ptp, 4);
    EXPECT_EQ(receipt.sta, 1);
    EXPECT_EQ(receipt.rm, "ok");
    EXPECT_EQ(receipt.oid, "op1");
    EXPECT_EQ(receipt.impt, "");
    EXPECT_FALSE(receipt.old);
    EXPECT_EQ(receipt.server, "http://s1/velquin") << "blanks around the address go";
    EXPECT_EQ(SetFlags(receipt.permissions), (std::vector<size_t>{1}));
    EXPECT_EQ(receipt.text, "welcome");

    EXPECT_EQ(As<Version>(*batch, 4).ver, "6.7");

    const auto& groups = As<GroupInfo>(*batch, 5);
    ASSERT_EQ(groups.items.size(), 1u);
    // items holds one root with an empty id, and the group elements hang below it as children,
    // nested as they are in the message.
    const GroupInfoItem& root = *groups.items[0];
    EXPECT_EQ(root.id, "");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->id, "1");
    EXPECT_EQ(root.children[0]->na, "Sales");
    EXPECT_EQ(root.children[0]->des, "sales team");
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    EXPECT_EQ(root.children[0]->children[0]->na, "North");
    EXPECT_EQ(root.children[1]->na, "Support");
    EXPECT_TRUE(root.children[1]->children.empty());
}

// SetFromCodes treats a blank as a separator, the same as a comma, skips empty entries and drops
// quotes around a code. It sets flags only for whole known codes, so 1_11, 1_1x, 115_1 and 1_1_1
// set nothing. One code may set several flags: 2_2 sets 4 and 5 while 2_1 sets only 4. Unknown
// codes such as 12_1 are skipped without error.
TEST(OperatorMessages, PermissionCodes) {
    const struct {
        const char* plg;
        std::vector<size_t> flags;
    } cases[] = {
        {"2_2", {4, 5}},
        {"2_1", {4}},
        {"1_1,9_3,15_1", {0, 18, 25}},
        {"1_1 9_3", {0, 18}},
        {"12_1,14_1", {}},
        {"", {}},
        {"1_11", {}},
        {"1_3,1_4,3_1,4_2,5_1,6_2,7_2,8_2,9_2,10_1,11_1,13_1,1_5,1_6,1_7",
         {2, 3, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24}},
        {"\"1_2\",8_1,6_1", {1, 10, 14}},
        {",1_1,,2_1,", {0, 4}},
        {"1_1x,x1_1,1_,15_10,115_1,1_1_1", {}},
    };
    for (const auto& c : cases) {
        PermissionFlags flags;
        flags.SetFromCodes(c.plg);
        EXPECT_EQ(SetFlags(flags), c.flags) << c.plg;
    }
}

// Each parse appends one entry only when otp and sta both parse. The entry without sta and the one
// with an empty otp both throw and are not added, so the first entry stays alone, with no flags
// because it had no plg.
TEST(OperatorMessages, OperatorEntryWithoutNumbersIsNotAppended) {
    OperatorStatusInfoGroup group;
    Kestrum::Test::ParseInto(group, R"(<m oid="a" otp="4" sta="1"/>)");
    EXPECT_THROW(Kestrum::Test::ParseInto(group, R"(<m oid="b" otp="4"/>)"), DownParseError);
    EXPECT_THROW(Kestrum::Test::ParseInto(group, R"(<m oid="c" otp="" sta="1"/>)"), DownParseError);
    ASSERT_EQ(group.items.size(), 1u);
    EXPECT_EQ(group.items[0].oid, "a");
    EXPECT_EQ(SetFlags(group.items[0].permissions), std::vector<size_t>{});
}

// A blank or missing server falls back to the built-in URL. Tabs, spaces and CR around the value
// are trimmed while the | inside it is kept. old is true for 1 and false for 0 and for 2, and a
// missing body leaves text empty.
TEST(OperatorMessages, ReceiptServerAndFlags) {
    const std::string builtIn = AppConfig::ServerConfig::kBuiltInServerUrl;
    const struct {
        const char* attributes;
        std::string server;
        bool old;
    } cases[] = {
        {R"(server="   " old="1")", builtIn, true},
        {R"(old="2")", builtIn, false},
        {"server=\"\t http://a|http://b \r\" old=\"0\"", "http://a|http://b", false},
    };
    for (const auto& c : cases) {
        LoginReceipt receipt;
        Kestrum::Test::ParseInto(
            receipt, std::string(R"(<m tp="808" rtp="2" ptp="5" sta="4" )") + c.attributes + "/>");
        EXPECT_EQ(receipt.server, c.server) << c.attributes;
        EXPECT_EQ(receipt.old, c.old) << c.attributes;
        EXPECT_EQ(receipt.text, "");
    }
}

// Fields are stored as they are read, so a throw leaves earlier fields set and later ones at their
// constructed values. rtp is read before ptp and oid, old before server, and the permissions
// before the text.
TEST(OperatorMessages, ReceiptThatFailsKeepsConstructedValues) {
    LoginReceipt noRtp;
    // Restore takes the whole reply with its outer element. With rtp missing, no field is stored.
    EXPECT_THROW(noRtp.Restore(R"(<r><m tp="808" ptp="5" sta="4" oid="x" old="1"/></r>)"),
                 DownParseError);
    EXPECT_EQ(noRtp.rtp, 0);
    EXPECT_EQ(noRtp.ptp, 0);
    EXPECT_EQ(noRtp.oid, "");
    EXPECT_FALSE(noRtp.old);
    EXPECT_EQ(noRtp.server, "");

    LoginReceipt badOld;
    EXPECT_THROW(Kestrum::Test::ParseInto(
                     badOld, R"(<m rtp="1" ptp="4" sta="1" oid="o" old="no" server="s"/>)"),
                 DownParseError);
    EXPECT_EQ(badOld.rtp, 1);
    EXPECT_EQ(badOld.oid, "o");
    EXPECT_EQ(badOld.server, "") << "server is read after old";

    LoginReceipt markup;
    EXPECT_THROW(Kestrum::Test::ParseInto(
                     markup, R"(<m rtp="1" ptp="4" sta="1" old="0" server="s" plg="1_1"><b/></m>)"),
                 DownParseError);
    EXPECT_EQ(markup.server, "s");
    EXPECT_TRUE(markup.permissions.Get(0)) << "the text is read after the permissions";
}

// id is stored before ptp is checked, so the failed parse still leaves id set.
TEST(OperatorMessages, PersonLogoutWithoutKindEndsAfterId) {
    PersonLogoutOrNotExistInfo info;
    EXPECT_THROW(Kestrum::Test::ParseInto(info, R"(<m id="x" ptp="?"/>)"), DownParseError);
    EXPECT_EQ(info.id, "x");
}

// GroupInfo builds one root item from the message element without reading its attributes, and
// turns every child node into a child item, comments included.
TEST(OperatorMessages, GroupTreeReadsEveryChildNodeAndIsDepthBounded) {
    GroupInfo flat;
    Kestrum::Test::ParseInto(flat, R"(<m tp="824" id="ignored"><g id="1"/><!--c--></m>)");
    ASSERT_EQ(flat.items.size(), 1u);
    EXPECT_EQ(flat.items[0]->id, "") << "the message element's own attributes are not read";
    EXPECT_EQ(flat.items[0]->children.size(), 2u) << "a comment is a child node too";

    std::string deep;
    // 100000 nested g elements go past kMaxDepth and must throw DownParseError instead of being
    // read.
    for (int i = 0; i < 100000; ++i) deep += "<g id=\"x\">";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    GroupInfo tooDeep;
    EXPECT_THROW(Kestrum::Test::ParseInto(tooDeep, "<m>" + deep + "</m>"), DownParseError);

    std::string fine;
    // Exactly kMaxDepth nested g elements is still accepted, which makes the limit inclusive.
    for (size_t i = 0; i < GroupInfo::kMaxDepth; ++i) fine += "<g id=\"x\">";
    for (size_t i = 0; i < GroupInfo::kMaxDepth; ++i) fine += "</g>";
    GroupInfo deepEnough;
    EXPECT_NO_THROW(Kestrum::Test::ParseInto(deepEnough, "<m>" + fine + "</m>"));
}
