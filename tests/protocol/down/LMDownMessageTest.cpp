// The message base: Restore with its repair, RestoreElement, the cache files, number
// conversion, the loader's rules and the factory.
#include <gtest/gtest.h>

#include <filesystem>

#include "DownTestSupport.h"
#include "platform/Gbk.h"
#include "platform/WorkerThread.h"
#include "protocol/down/Advertisement.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/down/ServerXml.h"
#include "support/TestSupport.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::LogCapture;

namespace {

// A message with a cache file: one attribute, and the XML text it is saved as.
class CachedMessage : public LMDownMessage {
public:
    // The factory makes nothing for 999, so this class is only built directly. The base takes tp
    // and tm, and ContinueRestore reads the decoded na attribute from the same element.
    CachedMessage() : LMDownMessage(999) {}
    void ContinueRestore(const DownElement& node) override {
        name = AttributeReader(node, "CachedMessage").Text("na");
    }
    // SaveToFile writes what this returns, so each test sets xml to the exact document the file
    // should hold; an empty xml makes the save throw.
    std::string GetXml() const override { return xml; }

    std::string name;
    std::string xml;
};

}  // namespace

// Restore repairs &eacute; before loading, so the message is parsed with tm 42, its text no longer
// holds the entity, and nothing is logged at error level.
TEST(LMDownMessage, RestoreRepairsUndefinedEntities) {
    LogCapture log;
    ChaterToOperatorMsg line;
    line.Restore(R"(<r><m tp="813" tm="42" fid="v1">caf&eacute; ok</m></r>)");
    EXPECT_EQ(line.fid, "v1") << "the repaired text loads and is parsed";
    EXPECT_EQ(line.GetTm(), 42);
    EXPECT_EQ(line.text.find("&eacute;"), std::string::npos);
    EXPECT_EQ(log.Count("[error]"), 0);
}

// &nbsp; is not repaired, so it fails like non-XML text and like a second root. Restore does not
// throw, keeps the preset tp 813, reads no fid, and logs one error line with the text unchanged.
TEST(LMDownMessage, RestoreLogsTextThatStillDoesNotLoad) {
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"nbsp", R"(<r><m tp="813" tm="1" fid="v1">a&nbsp;b</m></r>)",
         R"(<r><m tp="813" tm="1" fid="v1">a&nbsp;b</m></r>)"},
        {"not XML", "this is not xml", "this is not xml"},
        {"two roots", R"(<r><m fid="a"/></r><r/>)", R"(<r><m fid="a"/></r><r/>)"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        ChaterToOperatorMsg line;
        EXPECT_NO_THROW(line.Restore(c.text)) << c.name;
        EXPECT_EQ(line.GetTp(), 813) << c.name;
        EXPECT_EQ(line.fid, "") << c.name;
        EXPECT_EQ(log.Count("[error]"), 1) << c.name;
        EXPECT_EQ(log.Count("[error]  LMDownMessage::Restore   " + c.logged), 1) << c.name;
    }
}

// Only the root's first child node is read, whatever its kind. A second message is ignored, and a
// leading comment leaves fid empty without error. A root holding only white space has no child, so
// it throws while tp stays preset.
TEST(LMDownMessage, RestoreReadsTheFirstChildNodeOnly) {
    ChaterToOperatorMsg line;
    line.Restore(R"(<r><m tp="813" fid="first">1</m><m tp="813" fid="second">2</m></r>)");
    EXPECT_EQ(line.fid, "first");

    ChaterToOperatorMsg afterComment;
    afterComment.Restore(R"(<r><!--c--><m tp="813" fid="x"/></r>)");
    EXPECT_EQ(afterComment.fid, "") << "a comment is the first child node";

    ChaterToOperatorMsg empty;
    EXPECT_THROW(empty.Restore("<r>  </r>"), DownParseError);
    EXPECT_EQ(empty.GetTp(), 813);
}

// Advertisement presets tp 722. A tp that fails to convert, by text or by overflowing int32 at
// 2147483648, keeps 722 and leaves tm at 0 even when tm is valid. A bad tm alone still takes tp,
// and tm spans the full int64 range. ptm is read in every row.
TEST(LMDownMessage, RestoreElementReadsTpAndTmGuarded) {
    const struct {
        const char* element;
        int32_t tp;
        int64_t tm;
    } cases[] = {
        {R"(<m tp="722" tm="9223372036854775807" ptm="1"/>)", 722, INT64_C(9223372036854775807)},
        {R"(<m tp="x" tm="5" ptm="1"/>)", 722, 0},
        {R"(<m tp="7" tm="5x" ptm="1"/>)", 7, 0},
        {R"(<m tp="2147483648" tm="5" ptm="1"/>)", 722, 0},
        {R"(<m ptm="1"/>)", 722, 0},
    };
    for (const auto& c : cases) {
        auto ad = Kestrum::Test::ParseElement<Advertisement>(c.element);
        EXPECT_EQ(ad->GetTp(), c.tp) << c.element;
        EXPECT_EQ(ad->GetTm(), c.tm) << c.element;
        EXPECT_EQ(ad->ptm, 1) << "the class's own attributes are read: " << c.element;
    }

    // For ChaterInfoGroup a missing tm throws DownParseError, yet tm keeps the 5 from the first
    // parse. items is emptied in between, so the second parse starts from no items.
    ChaterInfoGroup group;
    Kestrum::Test::ParseInto(group, R"(<m tp="802" tm="5" stm="1"/>)");
    group.items.clear();
    EXPECT_THROW(Kestrum::Test::ParseInto(group, R"(<m tp="802" stm="1"/>)"), DownParseError);
    EXPECT_EQ(group.GetTm(), 5) << "a missing tm keeps the earlier one";
}

// Each encoding name goes into the declaration, and the whole document is converted to GBK.
// Restore must decode it to UTF-8; text keeps its inner markup escaped, so &amp; stays. A UTF-8
// byte-order mark with no declaration is read as well.
TEST(LMDownMessage, GbkDeclaredDocumentsAreRead) {
    for (const char* encoding : {"GBK", "gb2312", "GB18030"}) {
        const std::string utf8 = std::string(R"(<?xml version="1.0" encoding=")") + encoding +
                                 R"("?><r><m tp="813" fid="访客一">你好 &amp; 再见</m></r>)";
        ChaterToOperatorMsg line;
        line.Restore(Kestrum::Platform::Utf8ToGbk(utf8));
        EXPECT_EQ(line.fid, "访客一") << encoding;
        EXPECT_EQ(line.text, "你好 &amp; 再见") << encoding;
    }
    ChaterToOperatorMsg bom;
    bom.Restore("\xEF\xBB\xBF<r><m fid=\"中\"/></r>");
    EXPECT_EQ(bom.fid, "中");
}

// A GBK-declared document is written in GBK with its declaration kept, then read back with &amp;
// decoded in na and tm taken. A document with no declaration is written byte for byte.
TEST(LMDownMessage, CacheFilesRoundTripInTheirDeclaredEncoding) {
    Kestrum::Test::TempProgramFolder folder;
    CachedMessage out;
    out.xml =
        R"(<?xml version="1.0" encoding="GBK"?><lib><m tp="999" tm="3" na="常用 &amp; 文件"/></lib>)";
    out.SaveToFile(folder.File("cache.xml"));
    const std::string bytes = folder.Read("cache.xml");
    EXPECT_NE(bytes.find(Kestrum::Platform::Utf8ToGbk("常用")), std::string::npos)
        << "the file is written in GBK";
    EXPECT_NE(bytes.find("encoding=\"GBK\""), std::string::npos);

    CachedMessage in;
    in.RestoreFromFile(folder.File("cache.xml"));
    EXPECT_EQ(in.name, "常用 & 文件");
    EXPECT_EQ(in.GetTm(), 3);

    CachedMessage plain;
    plain.xml = R"(<lib><m na="x"/></lib>)";
    plain.SaveToFile(folder.File("plain.xml"));
    EXPECT_EQ(folder.Read("plain.xml"), R"(<lib><m na="x"/></lib>)");
}

// The file's document type declares nbsp as &#160;, so RestoreFromFile resolves it to that code
// point's two UTF-8 bytes. SaveToFile keeps the declaration, so the saved file reads back the same
// way.
TEST(LMDownMessage, CacheFilesWithTheirOwnEntityDeclarationRoundTrip) {
    Kestrum::Test::TempProgramFolder folder;
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE content [<!ENTITY nbsp "
        "\"&#160;\">]> <content>";
    folder.Write("lib.xml", header + "<msg tp='999' tm='7' na='a&nbsp;b'></msg></content>");
    CachedMessage in;
    in.RestoreFromFile(folder.File("lib.xml"));
    // The literal is split because a hex escape takes every following hex digit, and b would join
    // \xA0; d below is split for the same reason.
    EXPECT_EQ(in.name,
              "a\xC2\xA0"
              "b");
    EXPECT_EQ(in.GetTm(), 7);

    CachedMessage out;
    out.xml = header + "<msg tp='999' tm='8' na='c&nbsp;d'></msg></content>";
    out.SaveToFile(folder.File("saved.xml"));
    EXPECT_NE(folder.Read("saved.xml").find("<!DOCTYPE content [<!ENTITY nbsp \"&#160;\">]>"),
              std::string::npos);
    CachedMessage again;
    again.RestoreFromFile(folder.File("saved.xml"));
    EXPECT_EQ(again.name,
              "c\xC2\xA0"
              "d");
}

// Unlike Restore, file reads throw DownParseError. That covers a missing file and an undefined
// entity, since files are not repaired. A root with no message child reads without error and keeps
// tp 999.
TEST(LMDownMessage, CacheFileFailuresReachTheCaller) {
    Kestrum::Test::TempProgramFolder folder;
    CachedMessage message;
    EXPECT_THROW(message.RestoreFromFile(folder.File("missing.xml")), DownParseError);
    folder.Write("nbsp.xml", R"(<lib><m na="a&nbsp;b"/></lib>)");
    EXPECT_THROW(message.RestoreFromFile(folder.File("nbsp.xml")), DownParseError)
        << "a file is not repaired";
    folder.Write("empty.xml", "<lib/>");
    EXPECT_NO_THROW(message.RestoreFromFile(folder.File("empty.xml")));
    EXPECT_EQ(message.GetTp(), 999);

    // xml starts empty, so this save throws. A missing folder and malformed xml throw too, and the
    // failed save leaves keep.xml holding old.
    EXPECT_THROW(message.SaveToFile(folder.File("base.xml")), DownParseError)
        << "the base's empty text is no document";
    message.xml = "<lib><m/></lib>";
    folder.Write("keep.xml", "old");
    EXPECT_THROW(message.SaveToFile(folder.File("no/such/folder/keep.xml")), DownParseError);
    message.xml = "<lib><m";
    EXPECT_THROW(message.SaveToFile(folder.File("keep.xml")), DownParseError);
    EXPECT_EQ(folder.Read("keep.xml"), "old") << "a failed save keeps the old file";
}

// Both parsers take one optional sign and any number of leading zeros, and refuse blanks, hex,
// exponents, doubled signs and a bare sign. 2147483648 fails 32 bits but fits 64, while
// 9223372036854775808 fails both.
TEST(DecimalText, Conversion) {
    const struct {
        const char* text;
        bool ok32;
        int32_t value32;
        bool ok64;
        // Defaults to 0; it is read only for rows that fit 64 bits but not 32.
        int64_t value64 = 0;
    } cases[] = {
        {"0", true, 0, true},
        {"-17", true, -17, true},
        {"+5", true, 5, true},
        {"007", true, 7, true},
        {"2147483647", true, INT32_MAX, true},
        {"-2147483648", true, INT32_MIN, true},
        {"00000000002147483647", true, INT32_MAX, true},
        {"-00000000002147483648", true, INT32_MIN, true},
        {"2147483648", false, 0, true, 2147483648},
        {"-2147483649", false, 0, true, -2147483649},
        {"4294967296", false, 0, true, 4294967296},
        {"1700000000000", false, 0, true, 1700000000000},
        {"9223372036854775807", false, 0, true, INT64_MAX},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"+0009223372036854775807", false, 0, true, INT64_MAX},
        {"9223372036854775808", false, 0, false},
        {"-9223372036854775809", false, 0, false},
        {"18446744073709551616", false, 0, false},
        {"99999999999999999999", false, 0, false},
        {"-0", true, 0, true},
        {"--1", false, 0, false},
        {"-+1", false, 0, false},
        {"+", false, 0, false},
        {"12a", false, 0, false},
        {"", false, 0, false},
        {" 5", false, 0, false},
        {"5 ", false, 0, false},
        {"0x10", false, 0, false},
        {"1e3", false, 0, false},
        {"+-1", false, 0, false},
        {"-", false, 0, false},
        // Eight digits are converted at once: a non-digit inside or next to such a block.
        {"12345678", true, 12345678, true},
        {"1234567890123456", false, 0, true, 1234567890123456},
        {"1234567:", false, 0, false},
        {"1234567/", false, 0, false},
        {"/2345678", false, 0, false},
        {"12345678:", false, 0, false},
        {"1700000000a00", false, 0, false},
        {"12345678901234567\x80", false, 0, false},
    };
    for (const auto& c : cases) {
        int32_t v32 = 0;
        int64_t v64 = 0;
        EXPECT_EQ(DecimalText::TryInt32(c.text, v32), c.ok32) << c.text;
        if (c.ok32) {
            EXPECT_EQ(v32, c.value32) << c.text;
        }
        EXPECT_EQ(DecimalText::TryInt64(c.text, v64), c.ok64) << c.text;
        // Rows that fit 32 bits carry no value64, so their 64-bit result is checked against
        // value32 below.
        if (c.ok64 && !c.ok32) {
            EXPECT_EQ(v64, c.value64) << c.text;
        }
        if (c.ok32) {
            EXPECT_EQ(v64, c.value32) << c.text;
        }
    }
    // ToInt32 throws DownParseError on failure, quoting the text in its message.
    try {
        DecimalText::ToInt32("abc");
        ADD_FAILURE() << "no error";
    } catch (const DownParseError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

// Load returns an empty optional when the text loads and an error message otherwise. Only the five
// predefined entities and numeric references with a lower-case x and a semicolon pass. Ampersands
// inside comments, CDATA, processing instructions and the document type are not checked.
TEST(ServerXml, OnlyXmlEntitiesLoad) {
    const struct {
        const char* text;
        bool loads;
    } cases[] = {
        {"<r>&amp;&lt;&gt;&quot;&apos;&#38;&#x26;</r>", true},
        {"<r a=\"&amp;\">x</r>", true},
        {"<r>&nbsp;</r>", false},
        {"<r a=\"&copy;\"/>", false},
        {"<r>a & b</r>", false},
        {"<r>&amp</r>", false},
        {"<r>&AMP;</r>", false},
        {"<r>&#X26;</r>", false},
        {"<r><!-- a & b &nbsp; --></r>", true},
        {"<r><![CDATA[a & b &nbsp;]]></r>", true},
        {"<?xml version=\"1.0\"?><?pi a & b?><r/>", true},
        {"<!DOCTYPE r [<!ENTITY e \"a&nbsp;\">]><r>x</r>", true},
        // Entities the document type declares with a short plain value are defined; those
        // with markup, references to other entities, a parameter or external entity, or a
        // long value are not.
        {"<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]> <r a=\"&nbsp;\">x&nbsp;y</r>", true},
        {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE r [<!ENTITY e 'a&amp;'>]><r>&e;</r>", true},
        {"<!DOCTYPE r [<!ENTITY e \"<b/>\">]><r>&e;</r>", false},
        {"<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"x\">]><r>&a;</r>", false},
        {"<!DOCTYPE r [<!ENTITY % p \"x\">]><r>&p;</r>", false},
        {"<!DOCTYPE r SYSTEM \"r.dtd\"><r>&nbsp;</r>", false},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"e.txt\">]><r>&e;</r>", false},
        {"<!DOCTYPE r [<!ENTITY e \"123456789012345678901234567890123\">]><r>&e;</r>", false},
        {"<r/><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false},
        {"<r><!-- ok & --><x>&nbsp;</x></r>", false},
        {"<r><![CDATA[&]]>&nbsp;</r>", false},
        {"<r/><r/>", false},
        {"", false},
        {"<r>", false},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        // !Load is true exactly when no error came back, which is what loads states.
        EXPECT_EQ(!ServerXml::Load(doc, c.text, pugi::encoding_auto), c.loads) << c.text;
    }
    // FindUndefinedEntity returns the same form of message Load gives, here naming nbsp.
    EXPECT_EQ(ServerXml::FindUndefinedEntity("<r>x&nbsp;</r>").value_or(""),
              "Reference to undefined entity 'nbsp'.");
}

// "!" and "?" outside markup do not start a section, and a section is found wherever it
// stands in the text (the check reads the text in blocks).
TEST(ServerXml, SectionsAreFoundAtAnyPosition) {
    const struct {
        const char* text;
        bool loads;
    } cases[] = {
        {"<r a=\"why? &amp; wow!\">x?&lt;!y</r>", true},
        {"<r a=\"why? wow!\">x?!<b/>&nbsp;</r>", false},
        {"<r><!--a--><!--&--><?p &?><![CDATA[&]]>&amp;</r>", true},
        {"<r><!--a-->!&</r>", false},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        EXPECT_EQ(!ServerXml::Load(doc, c.text, pugi::encoding_auto), c.loads) << c.text;
    }
    // Shifting the sections by 0 to 39 bytes moves them across the check's block boundaries. In
    // the second text the comment is 10 bytes, '?' follows at 10 and '&' at 11 past head. The
    // error therefore names head.size() + 11, the zero-based byte offset of that '&'.
    for (size_t pad = 0; pad < 40; ++pad) {
        const std::string head = "<r>" + std::string(pad, 'x');
        pugi::xml_document doc;
        EXPECT_FALSE(ServerXml::Load(doc, head + "<!-- & --><?p & ?>x</r>", pugi::encoding_auto))
            << pad;
        EXPECT_EQ(ServerXml::FindUndefinedEntity(head + "<!-- & -->?&</r>").value_or(""),
                  "An invalid character or unescaped '&' was found at offset " +
                      std::to_string(head.size() + 11) + ".")
            << pad;
    }
}

// A name declared twice keeps its first value, and q expands to a". Entities are replaced in
// values and text but not inside comments or CDATA, and a longer name such as nbspx is a separate,
// undefined entity.
TEST(ServerXml, DeclaredEntitiesAreReplacedOutsideMarkupSections) {
    pugi::xml_document doc;
    const char* text =
        "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\"><!ENTITY nbsp \"second\"><!ENTITY q 'a&quot;'>]>"
        "<r a=\"&nbsp;&q;\">x&nbsp;y<!-- &nbsp; --><![CDATA[&nbsp;]]>&nbspx;</r>";
    EXPECT_EQ(ServerXml::Load(doc, text, pugi::encoding_auto).value_or(""),
              "Reference to undefined entity 'nbspx'.")
        << "only whole names are replaced";
    // Removing the 7 bytes of &nbspx; leaves a text that loads.
    const std::string fixed = std::string(text).replace(std::string(text).find("&nbspx;"), 7, "");
    ASSERT_FALSE(ServerXml::Load(doc, fixed, pugi::encoding_auto));
    const pugi::xml_node root = doc.child("r");
    // The literal is split because a hex escape would also take the following a.
    EXPECT_STREQ(root.attribute("a").value(),
                 "\xC2\xA0"
                 "a\"")
        << "the first declaration counts";
    EXPECT_STREQ(root.first_child().value(), "x\xC2\xA0y");
    EXPECT_STREQ(root.first_child().next_sibling().value(), " &nbsp; ");
    EXPECT_STREQ(root.last_child().value(), "&nbsp;");
    // Only the first sixteen declarations are taken.
    std::string many = "<!DOCTYPE r [";
    // Seventeen declarations, e1 to e17, each map to their own number: e16 still expands to 16,
    // e17 is undefined.
    for (int i = 1; i <= 17; ++i)
        many += "<!ENTITY e" + std::to_string(i) + " \"" + std::to_string(i) + "\">";
    EXPECT_FALSE(ServerXml::Load(doc, many + "]><r>&e16;</r>", pugi::encoding_auto));
    EXPECT_STREQ(doc.child("r").child_value(), "16");
    EXPECT_EQ(ServerXml::Load(doc, many + "]><r>&e17;</r>", pugi::encoding_auto).value_or(""),
              "Reference to undefined entity 'e17'.");
}

// With a stop the passes over the text go in pieces of a megabyte: a load that is not
// stopped reads across their seams as one without a stop does, wherever a section or a
// reference falls. A raised stop fails the load, with the document left empty.
TEST(ServerXml, AStoppableLoadReadsTheSameAcrossItsPieces) {
    const std::string head = "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]><r>";
    const size_t seam = size_t{1} << 20;
    Kestrum::Platform::StopSignal stop;
    for (size_t shift = 0; shift < 25; ++shift) {
        // The first seam falls at each byte of the tail, from its last reference's end to
        // before the comment.
        const std::string pad(seam - head.size() - 22 + shift, 'x');
        // The tail is 26 bytes: the 10-byte comment, &nbsp; ending at 16, x at 17, &bad; ending at
        // 22, then </r>. head plus pad is seam - 22 + shift bytes, so shift 0 puts the seam right
        // after &bad; and shift 22 on the comment's '<'.
        const std::string bad = head + pad + "<!-- & -->&nbsp;x&bad;</r>";
        const std::string good = head + pad + "<!-- & -->&nbsp;x</r>";
        pugi::xml_document doc;
        const std::optional<std::string> whole = ServerXml::Load(doc, bad, pugi::encoding_auto);
        EXPECT_EQ(whole.value_or(""), "Reference to undefined entity 'bad'.") << shift;
        // The stoppable load gives the same error as the whole one, and the good text loads with
        // nbsp resolved wherever the seam falls.
        EXPECT_EQ(ServerXml::Load(doc, bad, pugi::encoding_auto, 0, &stop), whole) << shift;
        ASSERT_FALSE(ServerXml::Load(doc, good, pugi::encoding_auto, 0, &stop)) << shift;
        // The last child is the text after the comment: nbsp's two UTF-8 bytes followed by x.
        EXPECT_STREQ(doc.child("r").last_child().value(), "\xC2\xA0x") << shift;
    }
    // Once the stop is requested, Load returns kStopped and leaves the document with no nodes.
    stop.Request();
    pugi::xml_document doc;
    EXPECT_EQ(
        ServerXml::Load(doc, head + "x&nbsp;</r>", pugi::encoding_auto, 0, &stop).value_or(""),
        ServerXml::kStopped);
    EXPECT_FALSE(doc.first_child());
}

// Only the XML declaration counts. The name matches without regard to case, single quotes and
// blanks around '=' are allowed, and GB2312 counts as GBK. An encoding attribute on the root, or a
// longer name such as GBKX, does not count.
TEST(ServerXml, GbkDeclarations) {
    EXPECT_TRUE(ServerXml::DeclaresGbk(R"(<?xml version="1.0" encoding="gbk"?><r/>)"));
    EXPECT_TRUE(ServerXml::DeclaresGbk("<?xml version='1.0' encoding = 'GB2312' ?><r/>"));
    EXPECT_FALSE(ServerXml::DeclaresGbk(R"(<?xml version="1.0" encoding="UTF-8"?><r/>)"));
    EXPECT_FALSE(ServerXml::DeclaresGbk(R"(<r encoding="GBK"/>)"));
    EXPECT_FALSE(ServerXml::DeclaresGbk(R"(<?xml version="1.0" encoding="GBKX"?>)"));
}

// Each listed code makes a message that presets that code, tm 0 and an empty server URL. Register
// refuses to replace any of them, returning false.
TEST(DownMessageFactory, EveryIndexedCodeMakesItsClass) {
    const int32_t builtIn[] = {604,  722,  801,  802,  803,  804,  805,  806,  807, 808, 809,
                               813,  814,  815,  817,  818,  820,  823,  824,  825, 826, 828,
                               829,  831,  833,  835,  842,  844,  846,  850,  852, 853, 854,
                               855,  859,  860,  861,  863,  864,  865,  866,  867, 868, 870,
                               8001, 8003, 8004, 8014, 8015, 8017, 8018, 8032, 8688};
    for (int32_t tp : builtIn) {
        auto message = CreateDownMessage(tp);
        ASSERT_NE(message, nullptr) << tp;
        EXPECT_EQ(message->GetTp(), tp) << "the class presets its code";
        EXPECT_EQ(message->GetTm(), 0);
        EXPECT_EQ(message->GetServerUrl(), "");
        EXPECT_FALSE(DownMessageFactory::Register(tp, [] { return nullptr; })) << tp;
    }
    // These codes make nothing. 845 among them still refuses a registration below, while 816
    // accepts one until Unregister removes it.
    for (int32_t tp : {816, 827, 834, 836, 837, 847, 848, 845, 999, 0, -1})
        EXPECT_EQ(CreateDownMessage(tp), nullptr) << tp;

    EXPECT_FALSE(
        DownMessageFactory::Register(845, [] { return std::make_unique<CachedMessage>(); }));
    EXPECT_TRUE(
        DownMessageFactory::Register(816, [] { return std::make_unique<CachedMessage>(); }));
    EXPECT_NE(CreateDownMessage(816), nullptr);
    DownMessageFactory::Unregister(816);
    EXPECT_EQ(CreateDownMessage(816), nullptr);
}
