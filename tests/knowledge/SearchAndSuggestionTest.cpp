/*
 * Tests the FAQ search box filter, the rule that decides when a search is rebuilt, the suggestion
 * list built across the company FAQ, personal FAQ and canned URL libraries, keyword matching, and
 * how suggestions follow changes to a library. A fixture restores the three libraries from cache
 * documents before each test. Each test then compares FaqTreeNode trees or suggestion labels
 * against the expected values, built with the Entry and Dir helpers. The PrintTo overloads let
 * failed EXPECT_EQ checks print whole trees and suggestions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FaqSearch.h"
#include "knowledge/KeywordMatch.h"
#include "knowledge/LibraryEditor.h"
#include "knowledge/PersonFAQ.h"
#include "knowledge/SuggestionList.h"

namespace Kestrum::Velquin {

// Sits in the types' own namespace so gtest finds it by argument-dependent lookup; it recurses
// into children, so a folder prints as Dir(name child child ...).
void PrintTo(const FaqTreeNode& n, std::ostream* os) {
    *os << (n.kind == FaqTreeNode::Kind::Dir ? "Dir(" : "FAQ(") << n.text;
    for (const auto& c : n.children) {
        *os << " ";
        PrintTo(c, os);
    }
    *os << ")";
}

void PrintTo(const Suggestion& s, std::ostream* os) {
    *os << s.label << "=" << s.content;
}

}  // namespace Kestrum::Velquin

using namespace Kestrum::Velquin;

namespace {

using Kind = FaqTreeNode::Kind;

// A leaf with no children, holding the title and the content.
FaqTreeNode Entry(std::string title, std::string content) {
    return {Kind::Faq, std::move(title), std::move(content), {}};
}
// A folder has empty content; only its name and children matter.
FaqTreeNode Dir(std::string name, std::vector<FaqTreeNode> children) {
    return {Kind::Dir, std::move(name), "", std::move(children)};
}

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Shipping sits between "Refund POLICY" and " greeting " here, yet the expected results
        // list both entries before Shipping. The filter puts a folder's entries ahead of its
        // sub-folders.
        company_.Restore(
            "<c><msg tp='816' tm='1' ver='1'>"
            "<faq id='1' ft='Refund POLICY' oid='o'>Money back in 7 days</faq>"
            "<dir na='Shipping'><faq id='2' ft='Express' oid='o'>refund of postage</faq>"
            "<dir na='Empty'></dir><dir na='Abroad'><faq id='3' ft='Customs' oid='o'>duty "
            "paid</faq></dir></dir>"
            "<faq id='4' ft=' greeting ' oid='o'>Hello \"dear customer\"</faq></msg></c>");
        person_.Restore(
            "<c><msg tp='848' tm='1' ver='1'><dir na='Mine'><faq id='5' ft=' refund "
            "note ' oid='o'>my words</faq></dir></msg></c>");
        links_.Restore(
            "<c><msg tp='827' tm='1' ver=''><url id='6' na='Refund form' "
            "oid='o'>http://shop/refund</url></msg></c>");
    }
    FAQ company_;
    PersonFAQ person_;
    CannedUrl links_;
};

}  // namespace

TEST_F(LibraryFixture, SearchFilterKeepsMatchingEntriesAndTheFoldersLeadingToThem) {
    // The full Shipping branch, including the Empty folder, which only the unfiltered case keeps.
    const FaqTreeNode shipping =
        Dir("Shipping", {Entry("Express", "refund of postage"), Dir("Empty", {}),
                         Dir("Abroad", {Entry("Customs", "duty paid")})});
    struct Case {
        const char* name;
        std::string box;
        std::vector<FaqTreeNode> want;
    };
    // "refund duty" gives nothing because both keywords must occur in one entry, and none holds
    // both. Three blanks split into empty keywords that match every entry, so only Empty, which
    // has no entry, is pruned, unlike the "" case.
    const Case cases[] = {
        {"nothing typed shows everything",
         "",
         {Entry("Refund POLICY", "Money back in 7 days"),
          Entry(" greeting ", "Hello \"dear customer\""), shipping}},
        {"one keyword in title or content, any case",
         "  REFUND ",
         {Entry("Refund POLICY", "Money back in 7 days"),
          Dir("Shipping", {Entry("Express", "refund of postage")})}},
        {"two keywords: title and content",
         "policy money",
         {Entry("Refund POLICY", "Money back in 7 days")}},
        {"two keywords, only one found", "refund duty", {}},
        {"blank runs give keywords that match everything",
         "duty   paid",
         {Dir("Shipping", {Dir("Abroad", {Entry("Customs", "duty paid")})})}},
        {"no match prunes every folder", "zzz", {}},
        {"a box of blanks still filters: only the empty folder goes",
         "   ",
         {Entry("Refund POLICY", "Money back in 7 days"),
          Entry(" greeting ", "Hello \"dear customer\""),
          Dir("Shipping", {Entry("Express", "refund of postage"),
                           Dir("Abroad", {Entry("Customs", "duty paid")})})}},
    };
    for (const Case& c : cases) {
        // A fresh search per case, so that Update's comparison with the previous key cannot carry
        // over between cases.
        FaqSearch search;
        search.Update(c.box);
        EXPECT_EQ(search.Filter(&company_), c.want) << c.name;
    }
    FaqSearch search;
    EXPECT_TRUE(search.Update("refund"));
    // The personal library is filtered by the same rules; its title keeps its blanks.
    EXPECT_EQ(search.Filter(&person_),
              (std::vector<FaqTreeNode>{Dir("Mine", {Entry(" refund note ", "my words")})}));
    // The cast selects the FAQ overload; a null library yields no nodes.
    EXPECT_TRUE(search.Filter(static_cast<const FAQ*>(nullptr)).empty());
}

// Update returns true only when the normalised key changes. The key is trimmed and lowercased, and
// the placeholder counts as empty.
TEST(FaqSearch, KeyRuleDecidesWhenToRebuild) {
    FaqSearch search;
    EXPECT_FALSE(search.Update(""));        // the same (empty) key as at start
    EXPECT_FALSE(search.Update("搜索.."));  // the placeholder
    EXPECT_TRUE(search.Update("Refund"));
    EXPECT_FALSE(search.Update("  rEFUND "));  // same key: other case and blanks
    EXPECT_EQ(search.LastKey(), "refund");
    EXPECT_TRUE(search.Update("退货 A"));
    EXPECT_EQ(search.CurrentKeywords(), (std::vector<std::string>{"退货", "a"}));
    // Splitting is on each single blank, so a double blank gives an empty keyword between the two
    // words.
    EXPECT_EQ(FaqSearch::Keywords("a  b"), (std::vector<std::string>{"a", "", "b"}));
    // Blanks after a search: no keywords, yet the search stays active; the placeholder
    // ends it without a rebuild.
    EXPECT_TRUE(search.Update("   "));
    // The blank key differs from "退货 a", so it rebuilds, and the search counts as active although
    // it holds only empty keywords.
    EXPECT_TRUE(search.Active());
    EXPECT_FALSE(search.Update("搜索.."));
    EXPECT_FALSE(search.Active());
}

// Labels carry each library's prefix, with the title trimmed. Libraries come in the order company,
// personal, URL.
TEST_F(LibraryFixture, SuggestionsListMatchesInLibraryOrderWithLabels) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> labels;
    };
    // "refund" matches the POLICY title, the Express content, the personal note title and the form
    // name; Customs holds neither form of the word.
    const Case cases[] = {
        {"empty text clears", "", {}},
        {"one word, every library, entries before sub-folders",
         "refund",
         {"(FAQ)Refund POLICY", "(FAQ)Express", "(个人FAQ)refund note", "(URL)Refund form"}},
        {"capitals find small letters", "REFUND FORM", {"(URL)Refund form"}},
        {"two words must both occur", "money refund", {"(FAQ)Refund POLICY"}},
        {"blank runs are no keywords", "  duty    paid ", {"(FAQ)Customs"}},
        {"a quoted phrase stays one keyword", "\"dear customer\"", {"(FAQ)greeting"}},
        {"a quoted phrase must occur as a whole", "\"customer dear\"", {}},
    };
    for (const Case& c : cases) {
        SuggestionList list;
        list.Rebuild(c.typed, &company_, &person_, &links_);
        std::vector<std::string> labels;
        for (const auto& s : list.Items()) labels.push_back(s.label);
        EXPECT_EQ(labels, c.labels) << c.name;
    }
    // A doubled quote inside a quoted phrase stands for one quote. Lowercasing turns E into "e".
    EXPECT_EQ(SuggestionList::Keywords("a \"b \"\"c\"\" d\" E"),
              (std::vector<std::string>{"a", "b \"c\" d", "e"}));
}

// Suggestions keep their own copies: clearing the libraries after Rebuild leaves their labels and
// contents readable.
TEST_F(LibraryFixture, SuggestionsAreCopiesFoundByLabel) {
    SuggestionList list;
    list.Rebuild("refund", &company_, &person_, &links_);
    company_.roots.clear();  // the session replaced the library
    links_.roots.clear();
    // Find trims the label it is given before comparing.
    const Suggestion* link = list.Find(" (URL)Refund form ");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(*link, (Suggestion{"(URL)Refund form", Suggestion::Kind::Link, "Refund form",
                                 "http://shop/refund"}));
    EXPECT_EQ(list.Find("(个人FAQ)refund note")->content, "my words");
    EXPECT_EQ(list.Find("(FAQ)nothing"), nullptr);
    // Rebuilding with empty text drops every copy.
    list.Rebuild("", &company_, &person_, &links_);
    EXPECT_EQ(list.Find("(URL)Refund form"), nullptr);
}

TEST(KeywordMatch, FindsAKeywordAtEveryPlaceInAnyCase) {
    // Every length around the 16-byte steps of the scan, the keyword at every position.
    for (size_t length = 3; length <= 50; ++length) {
        for (size_t at = 0; at + 3 <= length; ++at) {
            std::string text(length, '.');
            text.replace(at, 3, "AbC");
            KeywordMatch match({"abc"});
            EXPECT_TRUE(match.Matches("", text)) << length << " " << at;
            // Breaking the last byte of the keyword must fail in the title and in the content
            // alike.
            text[at + 2] = 'x';
            EXPECT_FALSE(match.Matches(text, text)) << length << " " << at;
        }
    }
    KeywordMatch chinese({"退货", "x1"});
    EXPECT_TRUE(chinese.Matches("申请退货", "X1"));
    EXPECT_FALSE(chinese.Matches("申请退款", "X1"));
    // Empty keywords match even empty text.
    KeywordMatch none({"", ""});
    EXPECT_TRUE(none.Matches("", ""));
}

TEST_F(LibraryFixture, SuggestionsFollowChangesToTheLibrary) {
    SuggestionList list;
    const auto labels = [&](std::string_view typed) {
        list.Rebuild(typed, &company_, nullptr, nullptr);
        std::vector<std::string> out;
        for (const auto& s : list.Items()) out.push_back(s.label);
        return out;
    };
    EXPECT_EQ(labels("customs"), std::vector<std::string>{"(FAQ)Customs"});

    // A text of the same length written by the editor.
    LibraryEditor<FAQ> editor(&company_, EditorTexts::ForFaq("FAQ"));
    // The editor works on its own copy, so suggestions here are built from the working copy, not
    // from company_.
    FAQ& working = editor.Working();
    SuggestionList onWorking;
    onWorking.Rebuild("customs", &working, nullptr, nullptr);
    ASSERT_EQ(onWorking.Items().size(), 1u);
    // subDirs[1] is Abroad, which comes after Empty in the restored order.
    FAQ::FAQItem* customs = working.roots[0]->subDirs[0]->subDirs[1]->items[0].get();
    editor.SetTitle({nullptr, customs}, "CUSTOMx");
    onWorking.Rebuild("customs", &working, nullptr, nullptr);
    EXPECT_TRUE(onWorking.Items().empty());
    // The lowercased keyword now matches the new title, which is shown as written.
    onWorking.Rebuild("customx", &working, nullptr, nullptr);
    ASSERT_EQ(onWorking.Items().size(), 1u);
    EXPECT_EQ(onWorking.Items()[0].title, "CUSTOMx");

    // Entries replaced directly, without telling the library: no copy of a freed entry is used.
    company_.roots.clear();
    // The new root folder records the vector that holds it through owner.
    company_.roots.push_back(std::make_unique<FAQ::FAQDirItem>());
    company_.roots[0]->owner = &company_.roots;
    FAQ::FAQItem* added = FAQ::AddEntry(*company_.roots[0]);
    added->ft = "Customs desk";
    added->content = "forms";
    // Only the new entry is found. "duty" matched only the freed Customs entry, so it now finds
    // nothing.
    EXPECT_EQ(labels("customs"), std::vector<std::string>{"(FAQ)Customs desk"});
    EXPECT_TRUE(labels("duty").empty());
}
