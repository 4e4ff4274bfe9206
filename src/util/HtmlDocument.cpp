/*
 * Parses an HTML fragment with Gumbo in body context and turns the tree back into markup
 * (InnerHtml) or into rendered plain text (InnerText). ParseFragment refuses input over the byte
 * and '<' limits, keeps its own copy of the bytes, and owns the Gumbo output until destruction.
 * Both walks keep an explicit stack of node and next-child index in place of recursion, so deep
 * nesting does not grow the call stack. InnerHtml escapes text and attribute values through
 * AppendEscaped so that a reparse yields the same characters; InnerText feeds text and block
 * boundaries to TextBuilder, which collapses blanks and merges line breaks.
 */
#include "util/HtmlDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Gbk.h"

namespace Kestrum::Velquin {
namespace {

// Callers pass only the root and the element or template nodes pushed on a walk's stack.
const GumboVector& ChildrenOf(const GumboNode* node) {
    return node->v.element.children;  // elements and templates share the layout
}

// Template nodes count as elements for the text walk.
bool IsElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Elements that never have children: neither walk writes a closing tag for them or descends into
// them.
bool IsVoid(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_WBR:
            return true;
        default:
            return false;
    }
}

// Elements whose text children InnerHtml writes unescaped, as the parser keeps them raw.
bool IsRawTextParent(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PLAINTEXT:
            return true;
        default:
            return false;
    }
}

// Elements whose content the rendered text leaves out.
bool IsHiddenForText(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
            return true;
        default:
            return false;
    }
}

// Line breaks that a block element asks for before and after its content.
int BlockBreaks(GumboTag tag) {
    // A value of 2 gives a blank line around paragraphs; because TextBuilder::Break keeps the
    // larger request, a <p> directly inside a <div> still ends with two breaks, not three.
    switch (tag) {
        case GUMBO_TAG_P:
            return 2;
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_LEGEND:
            return 1;
        default:
            return 0;
    }
}

bool IsPreformatted(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING;
}

// Builds the rendered text: collapsible blanks and required line breaks are kept
// pending until visible text follows, so none appear at the start or the end.
class TextBuilder {
public:
    // Requests merge by maximum: a <li> and its <ul> ending together ask for one break, not two.
    void Break(int count) { pendingBreaks_ = std::max(pendingBreaks_, count); }

    // Written at once, after any pending block breaks; block breaks requested later count this one
    // toward their own total.
    void HardBreak() {
        FlushBreaks();
        out_.append("\r\n");
        pendingSpace_ = false;
        atLineStart_ = true;
    }

    // Separates table cells on one line.
    void Tab() {
        // No tab before the first cell of a row, which always follows the row's pending break, and
        // none at the start of a line.
        if (pendingBreaks_ > 0 || atLineStart_) return;
        pendingSpace_ = false;
        out_.push_back('\t');
    }

    // Works byte by byte: the bytes of a multibyte character pass through Visible one at a time,
    // which is harmless because only ASCII blanks are special here.
    void Text(std::string_view text, bool preformatted) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (preformatted) {
                // In <pre> and <listing>, blanks are kept as they are and each LF becomes a hard
                // break.
                if (c == '\n') {
                    HardBreak();
                } else {
                    Visible(text.substr(i, 1));
                }
                continue;
            }
            // Outside preformatted text, any run of these blanks becomes one pending space.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                pendingSpace_ = true;
                continue;
            }
            if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                Visible(" ");  // a non-breaking space is a blank that never collapses
                ++i;
                continue;
            }
            Visible(text.substr(i, 1));
        }
    }

    // Pending breaks and a pending space are never written here, so the text ends at its last
    // visible character or hard break.
    std::string Take() { return std::move(out_); }

private:
    void FlushBreaks() {
        // Breaks requested before any output are dropped.
        if (pendingBreaks_ > 0 && !out_.empty()) {
            // Breaks already written count towards the ones required.
            int written = 0;
            // Example: with output "x\r\n" from a <br> and two breaks pending, one pair counts as
            // written and one more is appended, which gives a single blank line.
            for (size_t n = out_.size(); n >= 2 && out_.compare(n - 2, 2, "\r\n") == 0; n -= 2)
                ++written;
            for (int k = written; k < pendingBreaks_; ++k) out_.append("\r\n");
            atLineStart_ = true;
            pendingSpace_ = false;
        }
        pendingBreaks_ = 0;
    }

    // Each visible piece first writes the pending breaks, then at most one space, never at a line
    // start.
    void Visible(std::string_view s) {
        FlushBreaks();
        if (pendingSpace_ && !atLineStart_) out_.push_back(' ');
        pendingSpace_ = false;
        atLineStart_ = false;
        out_.append(s);
    }

    std::string out_;
    int pendingBreaks_ = 0;
    bool pendingSpace_ = false;
    // True at the start of output and after any written break; it suppresses both spaces and tabs.
    bool atLineStart_ = true;
};

// Code points that the parser turns into U+FFFD when they stand in the markup as they
// are (control characters and non-characters), so they are written that way at once.
bool IsReplacedByParser(uint32_t cp) {
    // The test (cp & 0xFFFE) == 0xFFFE catches the last two code points of every plane, such as
    // U+FFFE and U+1FFFF; NUL, tab, LF, FF and CR fall outside all these ranges.
    return (cp >= 0x01 && cp <= 0x08) || cp == 0x0B || (cp >= 0x0E && cp <= 0x1F) ||
           (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Length and code point of the UTF-8 sequence at `i`; 0 when it is ill-formed.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = 0;
    // lo and hi narrow only the second byte: E0 needs A0..BF (no overlong forms), ED needs 80..9F
    // (no surrogates), F0 needs 90..BF (no overlong forms), and F4 needs 80..8F (nothing past
    // U+10FFFF).
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<uint8_t>(s[i + k]);
        if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) return 0;
        // Example: E2 82 AC decodes to 0x20AC with length 3.
        cp = (cp << 6) | (cc & 0x3F);
    }
    return len;
}

constexpr char kReplacementChar[] = "\xEF\xBF\xBD";

// Writes text so that parsing it gives back the same characters: & < > (and " in
// attributes) as entities, U+00A0 as "&nbsp;" in text, CR as LF (the parser's line
// end), NUL dropped, characters the parser would replace already replaced.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    size_t i = 0;
    while (i < text.size()) {
        // A run that needs no change is copied in one append; only the byte where a run stops is
        // decoded.
        if (const size_t run = HtmlDocument::PlainRunLength(text, i)) {
            out.append(text.substr(i, run));
            i += run;
            continue;
        }
        uint32_t cp = 0;
        const size_t len = DecodeUtf8(text, i, cp);
        // Each ill-formed byte becomes one U+FFFD, and the scan moves on by a single byte, so
        // "\xFF\xFF" gives two.
        if (len == 0) {
            out.append(kReplacementChar);
            ++i;
            continue;
        }
        switch (cp) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                // In text a double quote needs no entity; only attribute values, which are written
                // in double quotes, escape it.
                out.append(attribute ? "&quot;" : "\"");
                break;
            case '\r':
                out.push_back('\n');
                break;
            // NUL is dropped, as NormalizeText also does.
            case 0:
                break;
            case 0xA0:
                // Inside an attribute, the bytes of U+00A0 are copied as they are.
                if (attribute) {
                    out.append(text.substr(i, len));
                } else {
                    out.append("&nbsp;");
                }
                break;
            default:
                if (IsReplacedByParser(cp)) {
                    out.append(kReplacementChar);
                } else {
                    out.append(text.substr(i, len));
                }
        }
        i += len;
    }
}

}  // namespace

// Returns the length of the prefix at i that AppendEscaped may copy unchanged; for example, "ab&c"
// from 0 gives 2.
size_t HtmlDocument::PlainRunLength(std::string_view text, size_t i) {
    // Built at compile time: printable ASCII except & < > and ", plus tab, LF and FF; CR, NUL and
    // the other controls end a run.
    static constexpr auto kPlainAscii = [] {
        std::array<bool, 128> table{};
        for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
        table['&'] = table['<'] = table['>'] = table['"'] = false;
        table['\t'] = table['\n'] = table['\f'] = true;
        return table;
    }();
    const size_t start = i;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            if (!kPlainAscii[c]) break;
            ++i;
            continue;
        }
        // A lead byte of E1..EC or EE with two continuation bytes: no surrogate, no
        // non-character, nothing the parser replaces.
        if (!((c >= 0xE1 && c <= 0xEC) || c == 0xEE) || i + 2 >= n) break;
        const auto c1 = static_cast<uint8_t>(text[i + 1]);
        const auto c2 = static_cast<uint8_t>(text[i + 2]);
        if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) break;
        i += 3;
    }
    return i - start;
}

// A cheap check before parsing: every tag needs a '<', so the count of '<' is an upper bound on
// the number of tags.
bool HtmlDocument::IsOverLimits(std::string_view html) {
    if (html.size() > kMaxBytes) return true;
    return static_cast<size_t>(std::count(html.begin(), html.end(), '<')) > kMaxTags;
}

std::unique_ptr<HtmlDocument> HtmlDocument::ParseFragment(std::string_view html) {
    if (IsOverLimits(html)) return nullptr;
    std::unique_ptr<HtmlDocument> doc(new HtmlDocument());
    // The Gumbo output keeps pointers into the parsed bytes, such as the original tag text, so the
    // document owns this copy for as long as the output lives.
    doc->buffer_.assign(html);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // errors are not used; do not collect them
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    doc->output_ = gumbo_parse_with_options(&options, doc->buffer_.data(), doc->buffer_.size());
    // A null output or root yields no document; the partly built one is freed through its
    // unique_ptr.
    if (doc->output_ == nullptr || doc->output_->root == nullptr) return nullptr;
    return doc;
}

HtmlDocument::~HtmlDocument() {
    if (output_ != nullptr) {
        GumboOptions options = kGumboDefaultOptions;
        gumbo_destroy_output(&options, output_);
    }
}

// Returns the lower-case name of an element: the standard name for a known tag, and for an unknown
// one the name Gumbo cuts from the original tag text.
std::string HtmlDocument::TagName(const GumboNode* element) {
    const GumboElement& e = element->v.element;
    std::string name;
    if (e.tag == GUMBO_TAG_UNKNOWN) {
        GumboStringPiece piece = e.original_tag;
        gumbo_tag_from_original_text(&piece);
        name.assign(piece.data, piece.length);
    } else {
        name = gumbo_normalized_tagname(e.tag);
    }
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

void HtmlDocument::AppendEscapedText(std::string& out, std::string_view text) {
    AppendEscaped(out, text, false);
}

void HtmlDocument::AppendEscapedAttribute(std::string& out, std::string_view value) {
    AppendEscaped(out, value, true);
}

// Each ill-formed sequence reported by ScanUtf8 becomes U+FFFD, and NUL bytes are dropped.
std::string HtmlDocument::NormalizeText(std::string_view s) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<uint8_t>(s[i]);
        // CR LF and a lone CR both become one LF: "a\r\nb" and "a\rb" both give "a\nb".
        if (c == '\r') {
            out.push_back('\n');
            i += (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const Platform::Utf8Step step = Platform::ScanUtf8(s.substr(i));
        if (!step.valid) {
            out.append(kReplacement);
        } else if (c != 0) {
            out.append(s.substr(i, step.length));
        }
        i += step.length;
    }
    return out;
}

// Serializes the children of the root, not the root element itself: the root's opening tag is
// never written and its closing tag is skipped.
std::string HtmlDocument::InnerHtml() const {
    std::string out;
    out.reserve(buffer_.size() + buffer_.size() / 4);
    struct Frame {
        const GumboNode* node;
        unsigned next;
    };
    std::vector<Frame> stack{{Root(), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = ChildrenOf(top.node);
        // All children are written: close the element, except at the bottom frame, which is the
        // root.
        if (top.next >= children.length) {
            if (stack.size() > 1) out.append("</").append(TagName(top.node)).append(">");
            stack.pop_back();
            continue;
        }
        const GumboNode* parent = top.node;
        // next is advanced before any push, so the frame resumes after this child; a push may move
        // the vector, which is why top is not used after it.
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
                // Only HTML's own raw-text elements: the text of an SVG or MathML <style> or
                // <script> was decoded by the parser and must be escaped again.
                if (parent != Root() && parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                    IsRawTextParent(parent->v.element.tag)) {
                    // Raw text of HTML style, script and the like goes out unescaped, because
                    // escaping would change what those elements contain.
                    out.append(child->v.text.text);
                } else {
                    // Text of the root or of any other element is escaped, so a reparse gives back
                    // the same characters.
                    AppendEscapedText(out, child->v.text.text);
                }
                break;
            case GUMBO_NODE_CDATA:
                // CDATA and comment contents are written back without escaping.
                out.append("<![CDATA[").append(child->v.text.text).append("]]>");
                break;
            case GUMBO_NODE_COMMENT:
                out.append("<!--").append(child->v.text.text).append("-->");
                break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                out.push_back('<');
                out.append(TagName(child));
                const GumboVector& attrs = child->v.element.attributes;
                // Every attribute is written in double quotes with its value escaped; the name is
                // copied as Gumbo stores it.
                for (unsigned i = 0; i < attrs.length; ++i) {
                    const auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
                    out.push_back(' ');
                    out.append(attr->name).append("=\"");
                    AppendEscapedAttribute(out, attr->value);
                    out.push_back('"');
                }
                out.push_back('>');
                // A non-void element becomes the new top frame, so its children are written before
                // its parent's next child.
                if (!IsVoid(child->v.element.tag)) stack.push_back({child, 0});
                break;
            }
            default:
                break;
        }
    }
    return out;
}

// Builds the rendered text of the fragment: text and CDATA go to TextBuilder, hidden elements and
// comments are skipped, block elements request breaks before and after their content, cells are
// separated by tabs, and <br> forces a line break.
std::string HtmlDocument::InnerText() const {
    TextBuilder text;
    struct Frame {
        const GumboNode* node;
        unsigned next;
        int breaks;
    };
    std::vector<Frame> stack{{Root(), 0, 0}};
    // Depth of the open <pre> and <listing> elements; with nesting, text stays preformatted until
    // the outermost one closes.
    int preformatted = 0;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = ChildrenOf(top.node);
        if (top.next >= children.length) {
            if (stack.size() > 1) {
                if (IsPreformatted(top.node->v.element.tag)) --preformatted;
                // The block's break count, saved in its frame, is requested again at its end.
                text.Break(top.breaks);
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            text.Text(child->v.text.text, preformatted > 0);
            continue;
        }
        // Comments and any other non-element nodes add no text.
        if (!IsElement(child)) continue;
        const GumboTag tag = child->v.element.tag;
        // The whole subtree is skipped, its text included.
        if (IsHiddenForText(tag)) continue;
        if (tag == GUMBO_TAG_BR) {
            text.HardBreak();
            continue;
        }
        // The tab goes before the cell's content; a cell that starts a row gets none, as
        // TextBuilder::Tab suppresses it.
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) text.Tab();
        const int breaks = BlockBreaks(tag);
        text.Break(breaks);
        if (IsPreformatted(tag)) ++preformatted;
        // A void element such as <hr> still requests its breaks above but opens no frame.
        if (!IsVoid(tag)) stack.push_back({child, 0, breaks});
    }
    return text.Take();
}

}  // namespace Kestrum::Velquin
