// Chat line, typing, transfer and notice messages (722, 805, 813, 814, 815, 818, 820, 823,
// 825, 826).
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "protocol/down/Advertisement.h"
#include "protocol/down/ChaterIsTyping.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/Info.h"
#include "protocol/down/InstantTyping.h"
#include "protocol/down/MonitorMsg.h"
#include "protocol/down/OperatorToOperatorMsg.h"
#include "protocol/down/RefuseTransferInfo.h"
#include "protocol/down/ServerXml.h"
#include "protocol/down/SurferRefuseInvite.h"
#include "protocol/down/TransferChatInfo.h"
#include "protocol/down/XmlPayload.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::As;

TEST(ChatMessages, FixtureBatchGivesEveryFieldAndPayload) {
    // CollectBatch parses the reply and keeps each delivered message with its code; 813 appears
    // twice because items 2 and 3 are both chat lines.
    auto batch = Kestrum::Test::CollectBatch(Kestrum::Test::Fixture("chat.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(Kestrum::Test::DeliveredCodes(*batch),
              (std::vector<int32_t>{722, 805, 813, 813, 814, 815, 818, 820, 823, 825, 826}));

    // As casts the item at an index to the given type; indices follow the delivered order above,
    // so index 5, the 815 message, is skipped here and checked in the next test.
    const auto& ad = As<Advertisement>(*batch, 0);
    EXPECT_EQ(ad.url, "http://ads/1");
    EXPECT_EQ(ad.ptm, 1700000000000);
    EXPECT_EQ(As<RefuseTransferInfo>(*batch, 1).vid, "v2");
    EXPECT_EQ(As<RefuseTransferInfo>(*batch, 1).text, "busy");

    const auto& line = As<ChaterToOperatorMsg>(*batch, 2);
    EXPECT_EQ(line.fid, "v1");
    EXPECT_EQ(line.GetTm(), 3007);
    // Chat text is the raw inner XML, not decoded: entities, tags, CDATA and comments come back as
    // they stand in the source.
    EXPECT_EQ(line.text, "Tea &amp; cake <b>now</b><![CDATA[<i>x</i>]]><!--note-->")
        << "escapes, markup, CDATA and comments stay as written";
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 3).text, "") << "an empty element";

    const auto& monitored = As<MonitorMsg>(*batch, 4);
    EXPECT_EQ(monitored.fid, "v3");
    EXPECT_EQ(monitored.ftp, 2);
    EXPECT_EQ(monitored.tid, "op4");
    EXPECT_EQ(monitored.ttp, 4);
    EXPECT_EQ(monitored.text, R"(hello <font color="red">op</font>)");

    EXPECT_EQ(As<ChaterIsTyping>(*batch, 6).vid, "v6");

    const auto& info = As<Info>(*batch, 7);
    EXPECT_EQ(info.lev, 3);
    EXPECT_EQ(info.ptm, 5);
    // A notice's text is decoded character data, unlike a chat line's, so its entities become
    // characters.
    EXPECT_EQ(info.text, "被管理员强行关闭 & <ok>") << "an element text resolves its entities";

    const auto& transfer = As<TransferChatInfo>(*batch, 8);
    EXPECT_EQ(transfer.oid, "op7");
    EXPECT_EQ(transfer.vid, "v7");
    EXPECT_EQ(transfer.text, "please take");

    const auto& toOperators = As<OperatorToOperatorMsg>(*batch, 9);
    EXPECT_EQ(toOperators.fid, "op8");
    EXPECT_EQ(toOperators.ttp, 3);
    EXPECT_EQ(toOperators.text, "to all");
    EXPECT_EQ(As<SurferRefuseInvite>(*batch, 10).vid, "v9");
}

TEST(ChatMessages, TypingPreviewOutlivesTheBatchDocument) {
    // The fixture goes through the parser (it has a comment and a CDATA section); the short
    // batch is the server's usual form, which the fast reader takes without a document.
    const std::string shortBatch = R"(<r><m tp="815" tm="1" vid="v5">typ<b>ing</b></m></r>)";
    // The short batch must be one the fast reader accepts, so the loop below covers both the
    // parsed document and the fast reader.
    ASSERT_TRUE(FlatBatch().Read(shortBatch));
    const struct {
        std::string reply;
        size_t index;
    } cases[] = {{Kestrum::Test::Fixture("chat.xml"), 5}, {shortBatch, 0}};
    for (const auto& c : cases) {
        std::unique_ptr<LMDownMessage> kept;
        {
            auto batch = Kestrum::Test::CollectBatch(c.reply);
            ASSERT_GT(batch->items.size(), c.index);
            // Moving the message out and letting the batch die shows that InstantTyping keeps its
            // own copy of the element.
            kept = std::move(batch->items[c.index].message);
        }  // the batch's document or reader and its copy of the text are gone here
        auto* typing = dynamic_cast<InstantTyping*>(kept.get());
        ASSERT_NE(typing, nullptr);
        EXPECT_EQ(typing->vid, "v5");
        // The kept element must still be navigable: its text split around the b child, and its
        // attributes intact.
        const pugi::xml_node element = typing->GetElement();
        EXPECT_STREQ(element.first_child().value(), "typ");
        EXPECT_STREQ(element.child("b").child_value(), "ing");
        EXPECT_STREQ(element.attribute("vid").value(), "v5");
    }
}

TEST(ChatMessages, PayloadKindsAndFailures) {
    // A notice whose body is CDATA or mixes in elements throws, while a self-closing notice gives
    // empty text.
    EXPECT_THROW(Kestrum::Test::ParseElement<Info>(R"(<m lev="1" ptm="1"><![CDATA[x]]></m>)"),
                 DownParseError)
        << "a notice must be plain text";
    EXPECT_THROW(Kestrum::Test::ParseElement<Info>(R"(<m lev="1" ptm="1">a<b/></m>)"),
                 DownParseError);
    EXPECT_EQ(Kestrum::Test::ParseElement<Info>(R"(<m lev="0" ptm="1"/>)")->text, "");
    // A notice without ptm throws.
    EXPECT_THROW(Kestrum::Test::ParseElement<Info>(R"(<m lev="1">x</m>)"), DownParseError);

    Advertisement ad;
    // The throw comes at the non-numeric ptm, yet url, read before it, stays set: fields are
    // filled in order and not rolled back.
    EXPECT_THROW(Kestrum::Test::ParseInto(ad, R"(<m url="u" ptm="soon"/>)"), DownParseError);
    EXPECT_EQ(ad.url, "u");

    MonitorMsg monitored;
    // The missing ttp throws after tid is read, and the text stays empty because the payload is
    // read after the attributes.
    EXPECT_THROW(Kestrum::Test::ParseInto(monitored, R"(<m fid="f" ftp="2" tid="t">line</m>)"),
                 DownParseError);
    EXPECT_EQ(monitored.tid, "t");
    EXPECT_EQ(monitored.text, "") << "the payload is read last";

    OperatorToOperatorMsg op;
    EXPECT_THROW(Kestrum::Test::ParseInto(op, R"(<m fid="f">x</m>)"), DownParseError);
    EXPECT_EQ(op.fid, "f");

    // These three types take a bare element and leave vid empty instead of throwing.
    EXPECT_EQ(Kestrum::Test::ParseElement<ChaterIsTyping>("<m/>")->vid, "");
    EXPECT_EQ(Kestrum::Test::ParseElement<SurferRefuseInvite>("<m/>")->vid, "");
    EXPECT_EQ(Kestrum::Test::ParseElement<RefuseTransferInfo>("<m/>")->vid, "");
}

TEST(ChatMessages, ChildXmlEscapesWhatTheSerialiserEscapes) {
    // Control characters and ">" come back escaped, whether the text is alone or inside markup.
    const auto alone = Kestrum::Test::ParseElement<ChaterToOperatorMsg>("<m>a&gt;b&#1;c\"'</m>");
    const auto mixed =
        Kestrum::Test::ParseElement<ChaterToOperatorMsg>("<m>a&gt;b&#1;c\"'<br/></m>");
    EXPECT_EQ(alone->text, "a&gt;b&#01;c\"'");
    EXPECT_EQ(mixed->text, "a&gt;b&#01;c\"'<br/>");

    // Every byte value: the text escaped here equals the serialiser's own output.
    std::string bytes;
    // Byte 0 is left out because it would end the C string that set_value receives.
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    pugi::xml_document doc;
    pugi::xml_node text = doc.append_child("m").append_child(pugi::node_pcdata);
    text.set_value(bytes.c_str());
    std::string printed;
    StringXmlWriter writer(printed);
    text.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    std::string ours;
    // AppendNodeXml must produce exactly what pugixml prints for the same node with raw formatting
    // in UTF-8.
    XmlPayload::AppendNodeXml(text, ours);
    EXPECT_EQ(ours, printed);
}
