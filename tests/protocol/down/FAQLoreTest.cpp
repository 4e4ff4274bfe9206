// The knowledge-base query (362) and its answer.
#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "platform/Gbk.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/GetFAQLoreXML.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::LogCapture;

// Restore keeps the answer verbatim in text and builds one group per result element, in document
// order. The fixture holds an accurate result, a relative result and an empty accurate result, so
// groups 0 to 2 follow that order, and each caption comes from the group's kind.
TEST(FAQLore, AnswerDocumentGivesGroupsInOrder) {
    FAQLore lore;
    const std::string answer = Kestrum::Test::Fixture("faqlore.xml");
    lore.Restore(answer);
    EXPECT_EQ(lore.text, answer);
    EXPECT_EQ(lore.sessionid, "S-77");
    ASSERT_EQ(lore.groups.size(), 3u);

    // In an accurate group the question becomes a subgroup whose caption repeats it, and the
    // question, answer and url sit in that subgroup's single item; the group itself holds no
    // items.
    const auto& accurate = *lore.groups[0];
    EXPECT_EQ(accurate.caption, "标准回答");
    EXPECT_TRUE(accurate.items.empty());
    ASSERT_EQ(accurate.subgroups.size(), 1u);
    EXPECT_EQ(accurate.subgroups[0]->caption, "如何退货");
    ASSERT_EQ(accurate.subgroups[0]->items.size(), 1u);
    const auto& item = *accurate.subgroups[0]->items[0];
    EXPECT_EQ(item.question, "如何退货");
    EXPECT_EQ(item.answer, "七天内 & 无理由");
    EXPECT_EQ(item.url, "http://kb/1");

    const auto& related = *lore.groups[1];
    EXPECT_EQ(related.caption, "相关回答");
    ASSERT_EQ(related.subgroups.size(), 3u) << "children not named result are skipped";
    EXPECT_EQ(related.subgroups[0]->caption, "Q1");
    EXPECT_EQ(related.subgroups[0]->items[0]->url, "u1");
    EXPECT_EQ(related.subgroups[1]->caption, "Q2 again") << "the later question wins";
    EXPECT_EQ(related.subgroups[1]->items[0]->answer, "A2");
    EXPECT_EQ(related.subgroups[2]->caption, "");

    // An accurate result with no question, answer or url still yields one subgroup holding one
    // item, with all its strings empty, rather than no subgroup.
    const auto& empty = *lore.groups[2];
    EXPECT_EQ(empty.caption, "标准回答");
    ASSERT_EQ(empty.subgroups.size(), 1u);
    EXPECT_EQ(empty.subgroups[0]->caption, "");
    const auto& blank = *empty.subgroups[0]->items[0];
    EXPECT_EQ(blank.question + blank.answer + blank.url, "");
}

// A sessionid alone gives no groups, and an empty relativeResult still gives its group, with no
// subgroups.
TEST(FAQLore, SmallAnswers) {
    FAQLore onlySession;
    onlySession.Restore("<r><sessionid>x</sessionid></r>");
    EXPECT_EQ(onlySession.sessionid, "x");
    EXPECT_TRUE(onlySession.groups.empty());

    FAQLore noResults;
    noResults.Restore("<r><relativeResult/></r>");
    ASSERT_EQ(noResults.groups.size(), 1u);
    EXPECT_TRUE(noResults.groups[0]->subgroups.empty());

    // The answer holds HTML entities that do not load as XML, so Restore repairs the text before
    // reading it. The caption shows &eacute; dropped, while &ldquo; and &rdquo; become plain
    // double quotes.
    FAQLore repaired;
    repaired.Restore(
        "<r><accurateResult><question>caf&eacute;&ldquo;x&rdquo;</question>"
        "</accurateResult></r>");
    ASSERT_EQ(repaired.groups.size(), 1u) << "the repaired answer is read";
    ASSERT_EQ(repaired.groups[0]->subgroups.size(), 1u);
    EXPECT_EQ(repaired.groups[0]->subgroups[0]->caption, "caf\"x\"");

    // An answer declared and written in GBK reads as UTF-8 text.
    FAQLore gbk;
    // Utf8ToGbk converts the whole document, declaration included, so Restore gets GBK bytes and
    // must return the caption as UTF-8.
    gbk.Restore(Kestrum::Platform::Utf8ToGbk(
        "<?xml version=\"1.0\" encoding=\"GBK\"?><r><accurateResult><question>退货"
        "</question></accurateResult></r>"));
    ASSERT_EQ(gbk.groups.size(), 1u);
    ASSERT_EQ(gbk.groups[0]->subgroups.size(), 1u);
    EXPECT_EQ(gbk.groups[0]->subgroups[0]->caption, "退货");
}

// Reading stops at the markup inside the second answer. The first result is kept, and so is the
// second item with its question, but the second caption, the third result and the later sessionid
// are never read.
TEST(FAQLore, ReadErrorKeepsWhatWasBuilt) {
    FAQLore lore;
    lore.Restore(
        "<r><relativeResult><result><question>Q1</question></result>"
        "<result><question>Q2</question><answer>a<b>bold</b></answer></result>"
        "<result><question>Q3</question></result></relativeResult><sessionid>late</sessionid></r>");
    ASSERT_EQ(lore.groups.size(), 1u);
    ASSERT_EQ(lore.groups[0]->subgroups.size(), 2u);
    EXPECT_EQ(lore.groups[0]->subgroups[1]->items[0]->question, "Q2");
    EXPECT_EQ(lore.groups[0]->subgroups[1]->caption, "") << "the caption is set after the item";
    EXPECT_EQ(lore.sessionid, "");
}

// Text that is not XML leaves groups empty but text still set. It logs exactly one error line:
// FAQLore::Restore followed by the raw answer.
TEST(FAQLore, AnswerThatIsNotXml) {
    LogCapture log;
    FAQLore lore;
    lore.Restore("Service unavailable");
    EXPECT_TRUE(lore.groups.empty());
    EXPECT_EQ(lore.text, "Service unavailable");
    EXPECT_EQ(log.Count("[error]  FAQLore::Restore   Service unavailable"), 1);
}

// The URL shows the argument order: operatorId, sessionID, operatorName, question, companyId. It
// writes a blank as %20, UTF-8 bytes one by one, '&' as %26, and leaves ':' as sent. Repeated
// GetUrl calls agree, the query goes as GET, and the answer text is empty until SetAnswerText.
TEST(GetFAQLoreXML, QueryKeysAndEncodings) {
    GetFAQLoreXML query("op 1", "SID9", "王 五", "a&b", "c:1");
    EXPECT_EQ(query.GetCode(), 362);
    EXPECT_EQ(query.GetUrl(),
              "/OperatorServer?cmd=362&companyId=c:1&sessionID=SID9&operatorId=op%201"
              "&operatorName=%E7%8E%8B%20%E4%BA%94&question=a%26b");
    EXPECT_EQ(query.GetUrl(), query.GetUrl());
    EXPECT_FALSE(query.GetForm().IsPost());
    EXPECT_EQ(query.GetAnswerText(), "");
    query.SetAnswerText("<r/>");
    EXPECT_EQ(query.GetAnswerText(), "<r/>");

    // Empty arguments still write every key, each with an empty value.
    GetFAQLoreXML empty("", "", "", "", "");
    EXPECT_EQ(empty.GetUrl(),
              "/OperatorServer?cmd=362&companyId=&sessionID=&operatorId=&operatorName=&question=");
}
