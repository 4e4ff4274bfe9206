/*
 * Checks the shared HTML entity table and the unescape that repairs server XML with it. The table
 * looks names up regardless of case and answers -1 for unknown names and for the XML names amp,
 * lt, gt and quot. Unescape keeps the XML entities and unknown or malformed references as written,
 * drops named and numeric references it resolves, and turns typographic quotes, dashes and dots
 * into plain ASCII. A long run of ampersands with no semicolon must come back unchanged without
 * quadratic work.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "util/Entities.h"

using Kestrum::Velquin::Entities;

TEST(Entities, TableHoldsHtml4NamesWithoutXmlOnes) {
    const Entities& table = Entities::GetInstance();
    EXPECT_EQ(table.Size(), 247u);
    struct {
        const char* name;
        int64_t code;
    } cases[] = {
        {"iexcl", 161}, {"thorn", 254}, {"fnof", 402},   {"diams", 9830}, {"OElig", 338},
        {"euro", 8364}, {"apos", 39},   {"eacute", 233}, {"Eacute", 201}, {"EURO", 8364},
        {"Euro", 8364}, {"amp", -1},    {"lt", -1},      {"gt", -1},      {"quot", -1},
        {"nbsp", -1},   {"foo", -1},    {"", -1},        {"#233", -1},
    };
    // EURO, Euro and euro all give 8364, while nbsp, an empty name and a numeric form give -1.
    for (const auto& c : cases) EXPECT_EQ(table.GetCode(c.name), c.code) << c.name;
}

// Eight threads take the instance at once and each must get the same object the main thread then
// gets.
TEST(Entities, SameTableFromEveryThread) {
    std::vector<const Entities*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &Entities::GetInstance(); });
    }
    for (auto& t : threads) t.join();
    for (const Entities* p : seen) EXPECT_EQ(p, &Entities::GetInstance());
}

TEST(Entities, UnescapeRepairsServerXml) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"caf&eacute; &amp; &nbsp;&#233;&#x41;&foo;", "caf &amp; &nbsp;&foo;"},
        {"&EURO;", ""},
        {"AT&T", "AT&T"},
        {"&ldquo;hi&rdquo; &bdquo;", "&quot;hi&quot; &quot;"},
        {"a&middot;b &lsquo;x&rsquo; &apos;", "a.b 'x' '"},
        {"1&ndash;2&mdash;3&hellip;", "1-2--3..."},
        {"&LDQUO;", ""},  // the typographic step is case-sensitive; the table is not
        {"&lt;b&gt; &quot;", "&lt;b&gt; &quot;"},
        {"&;", "&;"},
        {"&#;", "&#;"},
        {"&#-1;", "&#-1;"},
        {"&#12a;", "&#12a;"},
        {"&#X;", ""},
        {"&#99999999999;", "&#99999999999;"},
        {"a & b; c", "a & b; c"},          // the name " b" is unknown: kept
        {"&foo&eacute;", "&foo&eacute;"},  // the name runs to the first ";"
        {"x & y", "x & y"},
        {"&&eacute;", "&&eacute;"},
        {"中&copy;文", "中文"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Entities::unescape(c.in), c.out) << c.in;
}

TEST(Entities, UnescapeOfManyAmpersandsIsLinear) {
    // Thousands of "&" without any ";" must not rescan the rest for each one.
    const std::string text(1 << 20, '&');
    // Works on 1 MiB of "&" with no ";" and expects it unchanged; a rescan per ampersand would be
    // quadratic here.
    EXPECT_EQ(Entities::unescape(text), text);
}
