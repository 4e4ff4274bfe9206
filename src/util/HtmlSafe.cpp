#include "util/HtmlSafe.h"

#include <array>
#include <vector>

#include "platform/AsciiText.h"
#include "util/HtmlDocument.h"
#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Kept elements deeper than this lose their tags (their text stays), so the output of a
// hostile nesting stays small and re-parses the same way.
constexpr int kMaxKeptDepth = 100;

bool IsKept(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_B:
        case GUMBO_TAG_I:
        case GUMBO_TAG_U:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_P:
        case GUMBO_TAG_SPAN:
        case GUMBO_TAG_FONT:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_A:
            return true;
        default:
            return false;
    }
}

// Elements dropped together with everything inside them.
bool IsDroppedWithContent(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_CANVAS:
            return true;
        default:
            return false;
    }
}

// The address as a browser reads it (tabs and line breaks removed, control characters
// and blanks trimmed), or empty when it is not an absolute http or https address.
std::string CleanUrl(std::string_view value) {
    std::string url;
    url.reserve(value.size());
    for (char c : value) {
        if (c != '\t' && c != '\n' && c != '\r') url.push_back(c);
    }
    const std::string trimmed(Platform::TrimControls(url));
    return Util::IsWebAddress(trimmed) ? trimmed : std::string();
}

bool IsAllowedStyleProperty(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kAllowed = {
        "color", "font-size", "font-family", "font-weight", "font-style", "text-decoration"};
    for (auto allowed : kAllowed) {
        if (name == allowed) return true;
    }
    return false;
}

bool IsPlainStyleValue(std::string_view value) {
    if (value.empty()) return false;
    const std::string lower = Platform::AsciiLowerCopy(value);
    for (std::string_view bad : {"expression", "url(", "javascript", "\\"}) {
        if (lower.find(bad) != std::string::npos) return false;
    }
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == ' ' || c == '#' || c == ',' || c == '.' ||
                        c == '%' || c == '-' || c == '_' || c == '\'' || c == '"' || c == '!' ||
                        c == '+' || c == '(' || c == ')';
        if (!ok) return false;
    }
    return true;
}

// The allowed declarations of a style attribute, written "name:value;..." (empty when
// none is left).
std::string CleanStyle(std::string_view style) {
    std::string out;
    size_t pos = 0;
    while (pos <= style.size()) {
        size_t end = style.find(';', pos);
        if (end == std::string_view::npos) end = style.size();
        const std::string_view decl = style.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name =
            Platform::AsciiLowerCopy(Platform::TrimControls(decl.substr(0, colon)));
        const std::string_view value = Platform::TrimControls(decl.substr(colon + 1));
        if (!IsAllowedStyleProperty(name) || !IsPlainStyleValue(value)) continue;
        if (!out.empty()) out.push_back(';');
        out.append(name).push_back(':');
        out.append(value);
    }
    return out;
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out.push_back(' ');
    out.append(name).append("=\"");
    HtmlDocument::AppendEscapedAttribute(out, value);
    out.push_back('"');
}

void AppendStartTag(std::string& out, const GumboNode* node) {
    const GumboTag tag = node->v.element.tag;
    out.push_back('<');
    out.append(gumbo_normalized_tagname(tag));
    const GumboVector& attrs = node->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        const auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
        const std::string_view name = attr->name;
        if (name == "color" || name == "size" || name == "face") {
            AppendAttribute(out, name, attr->value);
        } else if (name == "style") {
            const std::string style = CleanStyle(attr->value);
            if (!style.empty()) AppendAttribute(out, name, style);
        } else if ((name == "href" && tag == GUMBO_TAG_A) ||
                   (name == "src" && tag == GUMBO_TAG_IMG)) {
            const std::string url = CleanUrl(attr->value);
            if (!url.empty()) AppendAttribute(out, name, url);
        } else if (name == "target" && tag == GUMBO_TAG_A) {
            AppendAttribute(out, name, attr->value);
        }
    }
    out.push_back('>');
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    return ReplaceBytes(text, [](char c) -> const char* {
        switch (c) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '"':
                return "&quot;";
            case '\'':
                return "&#39;";
            default:
                return nullptr;
        }
    });
}

std::string SanitizeChatHtml(std::string_view html) {
    std::string out;
    const auto doc = HtmlDocument::ParseFragment(html);
    if (!doc) {
        // Too large for the parser: show it as text, in the form the parser would
        // give back for it, so that sanitizing again changes nothing.
        HtmlDocument::AppendEscapedText(out, HtmlDocument::NormalizeText(html));
        return out;
    }
    out.reserve(html.size());

    struct Frame {
        const GumboNode* node;
        unsigned next;
        bool emitted;  // its tags are written
    };
    std::vector<Frame> stack{{doc->Root(), 0, false}};
    int keptDepth = 0, anchorDepth = 0, paragraphDepth = 0;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.next >= children.length) {
            if (top.emitted) {
                const GumboTag tag = top.node->v.element.tag;
                out.append("</").append(gumbo_normalized_tagname(tag)).push_back('>');
                --keptDepth;
                if (tag == GUMBO_TAG_A) --anchorDepth;
                if (tag == GUMBO_TAG_P) --paragraphDepth;
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
            HtmlDocument::AppendEscapedText(out, child->v.text.text);
            continue;
        }
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) {
            continue;  // comments, CDATA
        }
        const GumboTag tag = child->v.element.tag;
        if (child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || IsDroppedWithContent(tag)) {
            continue;
        }
        // A link inside a link or a paragraph inside a paragraph would be split apart
        // when the result is parsed again, so the inner one loses its tags.
        const bool keep = IsKept(tag) && keptDepth < kMaxKeptDepth &&
                          !(tag == GUMBO_TAG_A && anchorDepth > 0) &&
                          !(tag == GUMBO_TAG_P && paragraphDepth > 0);
        if (!keep) {
            stack.push_back({child, 0, false});
            continue;
        }
        AppendStartTag(out, child);
        if (tag == GUMBO_TAG_BR || tag == GUMBO_TAG_IMG) continue;
        ++keptDepth;
        if (tag == GUMBO_TAG_A) ++anchorDepth;
        if (tag == GUMBO_TAG_P) ++paragraphDepth;
        stack.push_back({child, 0, true});
    }
    return out;
}

}  // namespace Kestrum::Velquin
