// Visitor arrival, chat entry, page visit and order messages (801, 802, 803, 817, 870).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/OrderInfo.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/down/TracingInfo.h"
#include "protocol/down/WaitForAcceptInfo.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;
using Kestrum::Test::LogCapture;

// The capture is created before the batch is parsed, so it also counts the warnings logged while
// each element is restored.
TEST(VisitorMessages, FixtureBatchGivesEveryField) {
    LogCapture log;
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("visitors.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{801, 802, 803, 817, 870}));
    // 1006 is the same tm that the 802 group reports from its last entry.
    EXPECT_EQ(batch->lastMsgTime, 1006);

    const auto& wait = As<WaitForAcceptInfo>(*batch, 0);
    EXPECT_EQ(wait.vid, "v1");
    EXPECT_EQ(wait.vtp, 3) << "a bad vtp takes its default";
    EXPECT_EQ(wait.vna, "张三");
    EXPECT_EQ(wait.etm, 1700000000000);
    EXPECT_EQ(wait.wtm, 1700000000500);
    EXPECT_EQ(wait.ip, "1.2.3.4");
    EXPECT_EQ(wait.cou, "中国");
    EXPECT_EQ(wait.pvc, "广东");
    EXPECT_EQ(wait.ct, "深圳");
    EXPECT_EQ(wait.lan, "zh-cn");
    EXPECT_EQ(wait.ckid, "ck1");
    EXPECT_EQ(wait.tms, 1) << "a missing tms takes its default";
    EXPECT_EQ(wait.GetServerUrl(), "http://srv");
    // Each value that fails to convert logs exactly one warning, naming the class and quoting the
    // rejected text. The counts are exact, so a second path logging the same text would break
    // them.
    EXPECT_EQ(
        log.Count("[warn]  WaitForAcceptInfo::ContinueRestore   'x' is not a valid integer value"),
        1);
    EXPECT_EQ(
        log.Count("[warn]  WaitForAcceptInfo::ContinueRestore   '' is not a valid integer value"),
        1);

    // All three 802 entries arrive as one delivered message at index 1, which is why the code list
    // holds a single 802.
    const auto& chaters = As<ChaterInfoGroup>(*batch, 1);
    EXPECT_EQ(chaters.GetTm(), 1006) << "a group carries the tm of its last element";
    ASSERT_EQ(chaters.items.size(), 3u);
    // The first entry checks every field; the later entries check only what differs.
    const ChaterInfo& c = chaters.items[0];
    EXPECT_EQ(c.tm, 1002);
    EXPECT_EQ(c.vid, "v2");
    EXPECT_EQ(c.channelType, "web");
    EXPECT_EQ(c.versionCode, "3");
    EXPECT_EQ(c.vtp, 2);
    EXPECT_EQ(c.vna, "Li");
    EXPECT_EQ(c.oid, "op1");
    EXPECT_EQ(c.stm, 1700000001234);
    EXPECT_EQ(c.ip, "5.6.7.8");
    EXPECT_EQ(c.cou, "US");
    EXPECT_EQ(c.pvc, "CA");
    EXPECT_EQ(c.ct, "SF");
    EXPECT_EQ(c.lan, "en");
    EXPECT_EQ(c.key, "shoes");
    EXPECT_EQ(c.enterUrl, "http://shop/x?a=1&b=2");
    EXPECT_EQ(c.ser, "google");
    EXPECT_EQ(c.ref, "http://ref/");
    EXPECT_EQ(c.alias, "Shop");
    EXPECT_EQ(c.page, "p1");
    EXPECT_EQ(c.shopid, "s9");
    EXPECT_EQ(c.cn, "cn-text");
    EXPECT_EQ(c.ckid, "ck2");
    EXPECT_EQ(c.lna, "li");
    EXPECT_EQ(c.tms, 7);
    EXPECT_EQ(c.mid, "m1");
    EXPECT_EQ(c.q, "q1");
    EXPECT_EQ(c.poid, (std::vector<std::string>{"op2", "op3"}));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this fails if stm
    // passes through floating point.
    EXPECT_EQ(chaters.items[1].stm, 9007199254740993) << "stm keeps every millisecond";
    EXPECT_EQ(chaters.items[1].poid, (std::vector<std::string>{"op5", "op6"}));
    // The third entry gives an empty list; PoidIsACommaText shows that empty poid text gives no
    // items.
    EXPECT_TRUE(chaters.items[2].poid.empty());
    EXPECT_EQ(chaters.items[2].vid, "v5");

    const auto& surfer = As<SurferInfo>(*batch, 2);
    EXPECT_EQ(surfer.vid, "v3");
    EXPECT_EQ(surfer.vna, "Wang");
    EXPECT_EQ(surfer.vtp, 1);
    EXPECT_EQ(surfer.etm, 1700000002000);
    EXPECT_EQ(surfer.ckid, "ck3");
    EXPECT_EQ(surfer.tms, 1);
    // The warning prefix names SurferInfo, so each class logs under its own name.
    EXPECT_EQ(
        log.Count("[warn]  SurferInfo::ContinueRestore   'many' is not a valid integer value"), 1);

    const auto& page = As<TracingInfo>(*batch, 3);
    EXPECT_EQ(page.vid, "v3");
    EXPECT_EQ(page.act, 0);
    EXPECT_EQ(page.url, "http://shop/p/1");
    EXPECT_EQ(page.na, "Page one");
    EXPECT_EQ(page.ser, "bing");
    EXPECT_EQ(page.key, "tea");
    EXPECT_EQ(page.ref, "http://r/");
    EXPECT_EQ(page.cn, "c1");

    const auto& orders = As<OrderInfo>(*batch, 4);
    ASSERT_EQ(orders.orders.size(), 1u);
    // orders is keyed by visitor ID, and both rows of v3 sit under the one key.
    const auto& rows = orders.orders.at("v3");
    ASSERT_EQ(rows.size(), 2u) << "the second element of the same visitor is dropped";
    // Each row maps the wire children to these keys. The count stays as the text "02" and is not
    // turned into a number.
    EXPECT_EQ(rows[0], (OrderInfo::Row{{"DispatchNo", "S1"},
                                       {"OrderStatus", "paid"},
                                       {"OrderFee", "12.50"},
                                       {"OrderType", "1"},
                                       {"OrderProdName", "Tea & cups"},
                                       {"OrderProdLink", "http://shop/p/1"},
                                       {"OwnerName", "王五"},
                                       {"OwnerPhone", "138"},
                                       {"OrderTime", "2024-01-02"},
                                       {"VisitorID", "v3"},
                                       {"OrderCount", "02"}}));
    EXPECT_EQ(rows[1].at("DispatchNo"), "S2") << "children are found by name, in any order";
    // The link key is still present in the second row, holding an empty value.
    EXPECT_EQ(rows[1].at("OrderProdLink"), "");
}

// ParseInto works on an object the test owns, so fields set before the throw stay visible. The
// element has no etm, and that read throws.
TEST(VisitorMessages, UnguardedNumbersEndTheParseAndKeepWhatWasRead) {
    WaitForAcceptInfo wait;
    EXPECT_THROW(Kestrum::Test::ParseInto(wait, R"(<m tp="801" vid="v" vtp="2" vna="n" ip="1"/>)"),
                 DownParseError);
    EXPECT_EQ(wait.vid, "v");
    EXPECT_EQ(wait.vtp, 2);
    EXPECT_EQ(wait.vna, "n");
    EXPECT_EQ(wait.ip, "") << "attributes after etm are not read";

    SurferInfo surfer;
    // The same kind of missing attribute does not fail here, because SurferInfo has etm and tms
    // and reads no wtm.
    EXPECT_NO_THROW(Kestrum::Test::ParseInto(surfer, R"(<m vid="v" etm="5" tms="3"/>)"))
        << "803 has no wtm";
    EXPECT_EQ(surfer.etm, 5);
    EXPECT_EQ(surfer.tms, 3);

    TracingInfo page;
    // act is unguarded: "open" throws, and url, which comes after act, stays empty.
    EXPECT_THROW(Kestrum::Test::ParseInto(page, R"(<m vid="v" act="open" url="u"/>)"),
                 DownParseError);
    EXPECT_EQ(page.vid, "v");
    EXPECT_EQ(page.url, "");

    ChaterInfoGroup group;
    // Both failing calls share one group, and items is still empty after both.
    EXPECT_THROW(Kestrum::Test::ParseInto(group, R"(<m tm="1" vid="v"/>)"), DownParseError)
        << "stm is required";
    EXPECT_THROW(Kestrum::Test::ParseInto(group, R"(<m tm="x" stm="1" vid="v"/>)"), DownParseError)
        << "the entry's own tm is unguarded";
    EXPECT_TRUE(group.items.empty()) << "a failed entry is not appended";
}

// Each case gives the raw attribute text; &quot; is unescaped by XML before the split, so "a b"
// stays one item. Blanks around commas are trimmed, but two commas in a row keep an empty item:
// "a,,b" gives a, "" and b.
TEST(VisitorMessages, PoidIsACommaText) {
    const struct {
        const char* poid;
        std::vector<std::string> ids;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"", {}},
        {" a , b ", {"a", "b"}},
        {R"(&quot;a b&quot;,c)", {"a b", "c"}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        ChaterInfoGroup group;
        // The case text is pasted between the attribute's double quotes exactly as written.
        Kestrum::Test::ParseInto(group,
                                 std::string(R"(<m tm="1" stm="2" poid=")") + c.poid + R"("/>)");
        ASSERT_EQ(group.items.size(), 1u);
        EXPECT_EQ(group.items[0].poid, c.ids) << c.poid;
    }
    ChaterInfoGroup missing;
    Kestrum::Test::ParseInto(missing, R"(<m tm="1" stm="2"/>)");
    // An absent poid gives an empty list, the same as poid="".
    EXPECT_TRUE(missing.items[0].poid.empty());
}

// Unlike tm and stm, vtp and tms are guarded. A bad vtp becomes 3 and a missing tms becomes 1,
// each logging one warning under ChaterInfo rather than ChaterInfoGroup.
TEST(VisitorMessages, ChatEntriesTakeGuardedDefaultsUnderTheirOwnTag) {
    Kestrum::Test::LogCapture log;
    ChaterInfoGroup group;
    Kestrum::Test::ParseInto(group, R"(<m tm="1" stm="2" vtp="x"/>)");
    ASSERT_EQ(group.items.size(), 1u);
    EXPECT_EQ(group.items[0].vtp, 3);
    EXPECT_EQ(group.items[0].tms, 1);
    EXPECT_EQ(log.Count("[warn]  ChaterInfo::ContinueRestore   'x' is not a valid integer value"),
              1);
    EXPECT_EQ(log.Count("[warn]  ChaterInfo::ContinueRestore   '' is not a valid integer value"),
              1);
}

TEST(VisitorMessages, OrdersThatDoNotMatchTheirCountAddNothing) {
    // order holds all nine children once; the cases below wrap it with different counts, prefixes
    // or edits.
    const std::string order =
        "<o><shipId>1</shipId><orderStatus>2</orderStatus><orderTotalAmount>3</orderTotalAmount>"
        "<orderType>4</orderType><prodName>5</prodName><prodDetailUrl>6</prodDetailUrl>"
        "<consigneeName>7</consigneeName><consigneeMobile>8</consigneeMobile>"
        "<submitTime>9</submitTime></o>";
    const struct {
        const char* name;
        std::string element;
        // fails says whether ParseInto must throw. In either case orders must end empty, so no
        // partial order set is kept.
        bool fails;
    } cases[] = {
        {"count 0", R"(<m vid="v" orderCount="0">)" + order + "</m>", false},
        {"negative count", R"(<m vid="v" orderCount="-1"/>)", false},
        {"count beyond the children", R"(<m vid="v" orderCount="2">)" + order + "</m>", true},
        {"missing count", R"(<m vid="v">)" + order + "</m>", true},
        {"order without submitTime", R"(<m vid="v" orderCount="1"><o><shipId>1</shipId></o></m>)",
         true},
        {"order field with markup",
         R"(<m vid="v" orderCount="1">)" +
             std::string(order).replace(order.find("<shipId>1"), 9, "<shipId><b/>") + "</m>",
         true},
        {"comment before the order", R"(<m vid="v" orderCount="1"><!--x-->)" + order + "</m>",
         true},
    };
    for (const auto& c : cases) {
        OrderInfo info;
        if (c.fails)
            EXPECT_THROW(Kestrum::Test::ParseInto(info, c.element), DownParseError) << c.name;
        else
            EXPECT_NO_THROW(Kestrum::Test::ParseInto(info, c.element)) << c.name;
        EXPECT_TRUE(info.orders.empty()) << c.name;
    }
}
