// The split of a reply that does not load into its pieces at the top: what each piece holds
// stays inside it, whatever it holds and however it breaks, and the split reads the text a
// bounded number of times over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "protocol/down/ElementSplitter.h"
#include "protocol/down/ServerXml.h"

using namespace Kestrum::Velquin;

namespace {

using Kind = ElementSplitter::Kind;

// Passed to Split as its test of whether a span of text loads as XML on its own. ServerXml::Load
// returns an error text only on failure, so an empty optional means the span loaded.
bool Loads(std::string_view span) {
    pugi::xml_document doc;
    return !ServerXml::Load(doc, span, pugi::encoding_utf8).has_value();
}

// A piece as the tables write it: "W", "B" or "C" (whole, broken, cut short), its text and
// its start tag's `tm` ("-" for none).
struct Shown {
    std::string kind;
    std::string text;
    std::string tm;
    // Defaulted equality compares kind, text and tm, so a row fails when any piece differs in any
    // of the three, or when the piece counts differ.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a Shown in failure messages as its kind, text and tm instead of a dump of its
// bytes.
void PrintTo(const Shown& piece, std::ostream* out) {
    *out << piece.kind << " " << piece.text << " tm=" << piece.tm;
}

// Runs the splitter over the text with Loads and turns each piece into a Shown, keeping the
// splitter's order.
std::vector<Shown> Split(const std::string& text) {
    std::vector<Shown> shown;
    for (const ElementSplitter::Piece& piece : ElementSplitter(text).Split(Loads)) {
        const char* kind = piece.kind == Kind::kWhole    ? "W"
                           : piece.kind == Kind::kBroken ? "B"
                                                         : "C";
        // Only a tm view with null data shows as "-". Any other view, even an empty one, is copied
        // as it is, so an absent tm and an empty one stay apart.
        shown.push_back({kind, std::string(piece.text),
                         piece.tm.data() ? std::string(piece.tm) : std::string("-")});
    }
    return shown;
}

// Builds a line of type 813 so that inputs and expected pieces are written the same way. For
// example, Line("1", "v") gives <m tp="813" tm="1" fid="v"/>, and Line("1", "v", "a") gives <m
// tp="813" tm="1" fid="v">a</m>.
std::string Line(const std::string& tm, const std::string& fid, const std::string& content = {}) {
    const std::string head = R"(<m tp="813" tm=")" + tm + R"(" fid=")" + fid + R"(")";
    return content.empty() ? head + "/>" : head + ">" + content + "</m>";
}

}  // namespace

// A piece that ends with its own end tag is one piece with everything it holds: no message
// inside it is a piece of its own, and its `tm` is that of its start tag alone. Only a piece
// without an end of its own ends at the next message start.
TEST(ElementSplitter, APieceWithItsOwnEndHoldsEverythingInsideIt) {
    // A whole message of another type, hidden in comments, quotes and CDATA of other lines to show
    // that a message start there does not begin a piece.
    const std::string quit = R"(<m tp="8032" tm="2">b</m>)";
    // A whole line of the same type with its own fid, nested inside other lines below.
    const std::string other = R"(<m tp="813" tm="2" fid="other">hi</m>)";
    const struct {
        const char* name;
        std::string text;
        std::vector<Shown> pieces;
    } rows[] = {
        {"a message start hidden in a comment of a line whose tags balance",
         "<r>" + Line("1", "v", "a<!--" + quit + "-->") + "<x></r>",
         {{"W", Line("1", "v", "a<!--" + quit + "-->"), "1"}, {"B", "<x>", "-"}}},
        {"in a CDATA section",
         "<r>" + Line("1", "v", "a<![CDATA[" + other + "]]>") + "<x></r>",
         {{"W", Line("1", "v", "a<![CDATA[" + other + "]]>"), "1"}, {"B", "<x>", "-"}}},
        {"in a quoted value",
         "<r>" + Line("1", "v", "<img alt='" + quit + "'/>") + "<x></r>",
         {{"W", Line("1", "v", "<img alt='" + quit + "'/>"), "1"}, {"B", "<x>", "-"}}},
        {"more elements of another name with a `tm` than the reply has lines",
         "<r>" + Line("1", "v", R"(a<i tm="9"/><i tm="9"/>)") + "<x></r>",
         {{"W", Line("1", "v", R"(a<i tm="9"/><i tm="9"/>)"), "1"}, {"B", "<x>", "-"}}},
        {"a line that leaves a tag of its own open and holds a whole message",
         "<r>" + Line("42", "a", "see <b>x " + other) + Line("43", "w") + "</r>",
         {{"B", Line("42", "a", "see <b>x " + other), "42"}, {"W", Line("43", "w"), "43"}}},
        {"an element of another name holding a message",
         "<r><k>x" + quit + "</k><p></r>",
         {{"W", "<k>x" + quit + "</k>", "-"}, {"B", "<p>", "-"}}},
        {"a line whose own markup breaks after a message it holds",
         "<r>" + Line("1", "v", quit + "</i><!-- x") + Line("3", "w") + "</r>",
         {{"B", Line("1", "v", quit + "</i><!-- x"), "1"}, {"W", Line("3", "w"), "3"}}},
        {"a line opened without its end tag and closed by a doubled one",
         "<r>" + std::string(R"(<m tp="813" tm="1" fid="a">x)") + Line("2", "b", "y") +
             "</m><x></r>",
         {{"W", Line("1", "a", "x" + Line("2", "b", "y")), "1"}, {"B", "<x>", "-"}}},
        {"a line missing its end tag: broken up to the next message start",
         "<r>" + std::string(R"(<m tp="813" tm="1" fid="a">x <b>y)") + Line("2", "b") + "</r>",
         {{"B", R"(<m tp="813" tm="1" fid="a">x <b>y)", "1"}, {"W", Line("2", "b"), "2"}}},
        {"a line whose tag of its own name stays open runs to the root's end",
         "<r>" + Line("1", "a") + R"(<m tp="813" tm="2" fid="b"><m x="1">t</m></r>)",
         {{"W", Line("1", "a"), "1"}, {"B", R"(<m tp="813" tm="2" fid="b"><m x="1">t</m>)", "2"}}},
        {"a comment never closed in a line",
         "<r>" + Line("1", "a", "<!-- x") + Line("2", "b") + "</r>",
         {{"B", Line("1", "a", "<!-- x"), "1"}, {"W", Line("2", "b"), "2"}}},
        {"a comment in a line that a later line's comment closes",
         "<r>" + Line("1", "a", "x <!-- y") + Line("2", "b") + Line("3", "c", "<!-- z -->") +
             "</r>",
         {{"W",
           Line("1", "a",
                "x <!-- y</m>" + Line("2", "b") + R"(<m tp="813" tm="3" fid="c"><!-- z -->)"),
           "1"}}},
        {"an unescaped quote breaks a start tag: it ends with its own end tag",
         "<r>" + Line("1", "a") + R"(<m vna="Jo"hn" tp="813" tm="2" fid="b">t</m>)" +
             Line("3", "c") + "</r>",
         {{"W", Line("1", "a"), "1"},
          {"B", R"(<m vna="Jo"hn" tp="813" tm="2" fid="b">t</m>)", "2"},
          {"W", Line("3", "c"), "3"}}},
        {"a comment never closed between lines, and a stray end tag",
         "<r>" + Line("1", "a") + "<!-- x" + Line("2", "b") + "</i>" + Line("3", "c") + "</r>",
         {{"W", Line("1", "a"), "1"},
          {"B", "<!-- x", "-"},
          {"W", Line("2", "b"), "2"},
          {"B", "</i>", "-"},
          {"W", Line("3", "c"), "3"}}},
        {"a comment that closes between lines hides what it holds",
         "<r>" + Line("1", "a") + "<!--" + Line("2", "b") + "-->" + Line("3", "c") + "<x></r>",
         {{"W", Line("1", "a"), "1"}, {"W", Line("3", "c"), "3"}, {"B", "<x>", "-"}}},
        {"the messages' name is that of the first line, not the most frequent one",
         "<r>" + Line("1", "a") + R"(<k tp="1" tm="5"/><k tp="1" tm="6"/><k tp="1" tm="7"/>)" +
             R"(<m tp="813" tm="2">x)" + Line("3", "c") + "</r>",
         {{"W", Line("1", "a"), "1"},
          {"W", R"(<k tp="1" tm="5"/>)", "5"},
          {"W", R"(<k tp="1" tm="6"/>)", "6"},
          {"W", R"(<k tp="1" tm="7"/>)", "7"},
          {"B", R"(<m tp="813" tm="2">x)", "2"},
          {"W", Line("3", "c"), "3"}}},
        {"an element with a `tm` alone is no message and gives no time stamp",
         "<r>" + Line("1", "a") + R"(<k tm="5"/><k tm="6"/><k tm="7"/><k tm="8"/>)" +
             R"(<m tp="813" tm="2">x)" + Line("3", "c") + "</r>",
         {{"W", Line("1", "a"), "1"},
          {"W", R"(<k tm="5"/>)", "-"},
          {"W", R"(<k tm="6"/>)", "-"},
          {"W", R"(<k tm="7"/>)", "-"},
          {"W", R"(<k tm="8"/>)", "-"},
          {"B", R"(<m tp="813" tm="2">x)", "2"},
          {"W", Line("3", "c"), "3"}}},
        {"the reply cut short inside a line",
         R"(<?xml version="1.0"?><msgs>)" + Line("1", "a") + R"(<m tp="813" tm="2" fid="b">x)",
         {{"W", Line("1", "a"), "1"}, {"C", R"(<m tp="813" tm="2" fid="b">x)", "2"}}},
        {"the reply cut short after the \"=\" of a line's `tm`",
         R"(<r><m tp="1" tm=)",
         {{"C", R"(<m tp="1" tm=)", "-"}}},
        {"the same in a start tag broken before it",
         R"(<r><m a="1"b tm=)",
         {{"C", R"(<m a="1"b tm=)", "-"}}},
        {"bare lines, the first holding a message",
         Line("1", "a", quit) + Line("3", "b"),
         {{"W", Line("1", "a", quit), "1"}, {"W", Line("3", "b"), "3"}}},
        {"a root stamped with a `tm` of its own is the root",
         R"(<r tm="9">)" + Line("1", "a") + "<x></r>",
         {{"W", Line("1", "a"), "1"}, {"B", "<x>", "-"}}},
        {"so is one with a `tp` and a `tm` that are no numbers",
         R"(<msgs tp="x" tm="9" ver="2">)" + Line("1", "a") + Line("2", "b", "<b>") + "</msgs>",
         {{"W", Line("1", "a"), "1"}, {"B", Line("2", "b", "<b>"), "2"}}},
        {"so is one named like its lines",
         R"(<m tm="9">)" + Line("1", "a") + "<x>" + Line("2", "b") + Line("3", "c") + "</m>",
         {{"W", Line("1", "a"), "1"},
          {"B", "<x>", "-"},
          {"W", Line("2", "b"), "2"},
          {"W", Line("3", "c"), "3"}}},
        {"one after an element never closed is a piece without a time stamp",
         R"(<x><r tm="9">)" + Line("1", "a") + "</r>",
         {{"W", R"(<r tm="9">)" + Line("1", "a") + "</r>", "-"}}},
        {"a root named like its lines cut before its end: its last line is broken up to the "
         "message it holds",
         "<m>" + Line("1", "v0", R"(a<m tp="8032" tm="2">bye</m>)"),
         {{"B", R"(<m tp="813" tm="1" fid="v0">a)", "1"},
          {"W", R"(<m tp="8032" tm="2">bye</m>)", "2"}}},
        {"an empty element and a line before the root",
         "<br/>" + Line("0", "z") + "<r>" + Line("1", "a") + "<x></r>",
         {{"B", "<br/>", "-"},
          {"W", Line("0", "z"), "0"},
          {"W", Line("1", "a"), "1"},
          {"B", "<x>", "-"}}},
    };
    // EXPECT_EQ lets every row run after a failure, and SCOPED_TRACE adds the row's name to each
    // failure message.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Split(row.text), row.pieces);
    }
}

// However its pieces break, the split reads a reply a bounded number of times over: thousands
// of lines that each leave a comment, CDATA section, instruction or quote open that nothing
// closes, pieces left open between whole lines, thousands of lines missing their end tags or
// each holding a line beside them, thousands of pieces each of a name of its own, and quotes
// that close only in the next line. A split that searched the rest of the reply once for each
// piece would read thousands of times its length.
TEST(ElementSplitter, AReplyIsReadABoundedNumberOfTimesOver) {
    // Twenty thousand generated pieces per row, placed between a whole first line and a whole last
    // line.
    constexpr int kPieces = 20000;
    // The bound on BytesRead, as a multiple of the text size. With generated lines of roughly 45
    // bytes, a row's text is near 900 KB, so the splitter may read up to about 22 MB.
    constexpr size_t kReadsOfTheText = 24;
    const auto line = [](int tm, const std::string& content) {
        return Line(std::to_string(tm), "x", content);
    };
    // Each row gives a piece generator and the counts of whole and broken pieces it should yield.
    // In "open comments between whole lines", piece i is <!-- followed by a whole line, which
    // gives one broken piece and one whole piece, hence kPieces of each. In the last row, the
    // quote opened by a=" ends only inside the next start tag. Every generated line there is
    // expected broken, while the closing line still comes out whole.
    const struct {
        const char* name;
        std::function<std::string(int)> piece;
        // These counts leave out the first and last lines, which the checks below add as 2.
        size_t whole;   // the whole pieces among them
        size_t broken;  // the broken ones
    } rows[] = {
        {"lines with an unclosed comment", [&](int i) { return line(i, "<!-- draft"); }, 0,
         kPieces},
        {"lines with an unclosed CDATA section", [&](int i) { return line(i, "<![CDATA[ draft"); },
         0, kPieces},
        {"lines with an unclosed instruction", [&](int i) { return line(i, "<?draft"); }, 0,
         kPieces},
        {"lines with an unclosed quote",
         [&](int i) { return R"(<m tp="813" tm=")" + std::to_string(i) + R"(" fid='x>t</m>)"; }, 0,
         kPieces},
        {"lines missing their end tag", [&](int) { return std::string(R"(<m tp="813" tm="1">t)"); },
         0, kPieces},
        {"open comments between whole lines", [&](int i) { return "<!-- " + line(i, "t"); },
         kPieces, kPieces},
        {"open instructions between whole lines", [&](int i) { return "<?draft " + line(i, "t"); },
         kPieces, kPieces},
        {"open elements of another name between whole lines",
         [&](int i) { return "<br>" + line(i, "t"); }, kPieces, kPieces},
        {"lines each holding a line, between lines missing their end tag",
         [&](int i) { return line(i, R"(<m tp="8032" tm="1">t</m>)") + R"(<m tp="813" tm="1">t)"; },
         kPieces, kPieces},
        {"elements each of a name of its own, then a broken line",
         [&](int i) {
             // The names k0, k1 and so on differ for every piece, and each self-closing element is
             // expected whole.
             const std::string piece = "<k" + std::to_string(i) + R"( tm="1"/>)";
             // Only the last generated piece gets a line whose end tag </mx> does not match, the
             // single broken piece this row expects.
             return i + 1 < kPieces ? piece : piece + R"(<m tp="813" tm="1">t</mx>)";
         },
         kPieces, 1},
        {"elements of names of their own left open between whole lines",
         [&](int i) { return "<k" + std::to_string(i) + ">" + line(i, "t"); }, kPieces, kPieces},
        {"start tags whose quotes close in the next one",
         [&](int i) { return R"(<m tp="813" tm=")" + std::to_string(i) + R"(" a="x>t</m>)"; }, 0,
         kPieces},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The text opens with a whole line stamped 0, the first line, whose name an earlier row
        // shows to be the messages' name.
        std::string text = "<r>" + line(0, "first");
        for (int i = 0; i < kPieces; ++i) text += row.piece(i);
        // A whole last line stamped kPieces + 1 closes the reply. It must come out as the last
        // piece, so nothing left open before it may run on to the root's end.
        text += line(kPieces + 1, "last") + "</r>";
        // Kept as a named object because BytesRead is queried after Split.
        ElementSplitter splitter(text);
        const std::vector<ElementSplitter::Piece> pieces = splitter.Split(Loads);
        const auto count = [&](Kind kind) {
            return static_cast<size_t>(std::count_if(
                pieces.begin(), pieces.end(), [&](const auto& p) { return p.kind == kind; }));
        };
        // Adds the first and last lines to the row's whole count.
        EXPECT_EQ(count(Kind::kWhole), row.whole + 2);
        EXPECT_EQ(count(Kind::kBroken), row.broken);
        // ASSERT ends the test here when no pieces came out, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().text, line(kPieces + 1, "last"));
        // The read bound is checked for every row against that row's own text size.
        EXPECT_LE(splitter.BytesRead(), kReadsOfTheText * text.size());
    }
}
