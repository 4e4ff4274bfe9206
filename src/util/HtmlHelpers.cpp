#include "util/HtmlHelpers.h"

#include <boost/regex.hpp>
#include <cstdio>
#include <exception>
#include <vector>

#include "util/HtmlDocument.h"
#include "util/Loger.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin {
namespace {

constexpr int kEditionKormeld = 4;

// The link pattern of chat lines. The bracket list really holds "&", "a", "m", "p" and
// ";" as single characters, and the "." after the host's first word matches any one
// character; both are part of how chat lines have always been linked.
const char kLinkPattern[] =
    R"re((file|http|https|ftp|gopher|mailto|news|res|telnet|FILE|HTTP|HTTPS|FTP|GOPHER|MAILTO|NEWS|RES|TELNET):\/\/[\w]+(.[\w]+)([\w\-\.,@?^=%&amp;:/~\+#]*[a-zA-Z0-9_]))re";

const boost::regex& LinkRegex() {
    static const boost::regex re(kLinkPattern, boost::regex::perl);
    return re;
}

// Appends chat text escaped: & > < blank and LF (a CR before it stays), in one pass.
void AppendChatText(std::string& html, std::string_view text) {
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case ' ':
                entity = "&nbsp;";
                break;
            case '\n':
                entity = "<br/>";
                break;
            default:
                continue;
        }
        html.append(text.data() + run, i - run).append(entity);
        run = i + 1;
    }
    html.append(text.data() + run, text.size() - run);
}

struct LinkSpan {
    size_t begin, end;
};

// The addresses of a text. An address holding an apostrophe is left out: it would end
// the quoted href early and let the rest of the address act as attributes of the link.
// When the regular-expression library gives up on the line (too complex), the line
// has no links.
std::vector<LinkSpan> FindLinks(std::string_view text) {
    std::vector<LinkSpan> links;
    try {
        const char* const first = text.data();
        boost::cregex_iterator it(first, first + text.size(), LinkRegex(),
                                  boost::match_not_dot_newline);
        for (const boost::cregex_iterator end; it != end; ++it) {
            const auto& m = (*it)[0];
            const size_t begin = static_cast<size_t>(m.first - first);
            const size_t length = static_cast<size_t>(m.length());
            // Only the address itself is searched: the text after it is not.
            if (text.substr(begin, length).find('\'') != std::string_view::npos) continue;
            links.push_back({begin, begin + length});
        }
    } catch (const std::exception& e) {
        Log().Warn("TextToHtml", std::string("linking skipped: ") + e.what());
        links.clear();
    }
    return links;
}

}  // namespace

std::string ColourToHtml(uint32_t colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return buf;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
    if (pattern.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit = text.find(pattern); hit != std::string_view::npos;
         hit = text.find(pattern, pos)) {
        out.append(text.substr(pos, hit - pos)).append(replacement);
        pos = hit + pattern.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

// The opening span of a chat line: styled by the edition code and the font (when given).
std::string ChatSpanOpen(const std::optional<FontAttributes>& font, bool useColour) {
    if (GetEditionCode() == kEditionKormeld) {
        if (useColour && font) return "<span style=';color:" + ColourToHtml(font->colour) + ";'>";
        return "<span>";
    }
    if (!font) return "<span style='font-size:13px;'>";
    // The chosen family is followed by the generic one: a family the page's renderer does
    // not know (the toolkit's alias "Sans Serif", a font missing on the reader's side)
    // falls back to a sans-serif face rather than the renderer's serif default.
    const std::string family = font->name.empty() ? "sans-serif" : font->name + ",sans-serif";
    std::string style =
        ";font-size:" + std::to_string(font->size) + "pt;" + "font-family:" + family +
        ";mso-ascii-theme-font:minor-fareast;color:" + ColourToHtml(font->colour) + ";";
    if (font->bold) style += "font-weight:bold;";
    if (font->italic) style += "font-style:italic;";
    if (font->underline && font->strikeOut) {
        style += "text-decoration:underline line-through;";
    } else if (font->underline) {
        style += "text-decoration:underline;";
    } else if (font->strikeOut) {
        style += "text-decoration:line-through;";
    }
    return "<span style='" + style + "'>";
}

}  // namespace

std::string TextToHtml(std::string_view text, const std::optional<FontAttributes>& font,
                       bool useColour) {
    // Addresses become links whose address and text end in a tab (the mark that
    // chat lines have always carried); the text around them is escaped. Links are
    // placed where the addresses were found in the typed text, so text that only looks
    // like an address after escaping never becomes one. Built in one buffer, in one pass.
    std::string html = ChatSpanOpen(font, useColour);
    html.reserve(html.size() + text.size() + text.size() / 4 + 16);
    size_t pos = 0;
    for (const LinkSpan& link : FindLinks(text)) {
        AppendChatText(html, text.substr(pos, link.begin - pos));
        const size_t hrefStart = html.size() + std::char_traits<char>::length("<a href='");
        html.append("<a href='");
        AppendChatText(html, text.substr(link.begin, link.end - link.begin));
        html.append("\t");
        const std::string address = html.substr(hrefStart);
        html.append("' target='_blank'>").append(address).append("</a>");
        pos = link.end;
    }
    AppendChatText(html, text.substr(pos));
    html.append("</span>");
    return html;
}

std::string HtmlToText(std::string_view html) {
    std::string text = ReplaceAll(html, "<br/>", "\r\n");
    text = ReplaceAll(text, "&nbsp;", " ");
    text = ReplaceAll(text, "&lt;", "<");
    text = ReplaceAll(text, "&gt;", ">");
    return ReplaceAll(text, "&amp;", "&");
}

ParsedHtml ParseHtml(std::string_view fragment) {
    try {
        const auto doc = HtmlDocument::ParseFragment(fragment);
        if (!doc) return {};
        return {doc->InnerHtml(), doc->InnerText()};
    } catch (const std::exception&) {
        return {};
    }
}

std::string MakeStyledSpan(std::string_view text, std::string_view colour, bool bold) {
    std::string out = "<span style='font-size:11pt;";
    if (bold) out += "font-weight:bold;";
    out.append("color:").append(colour).append("'>").append(text).append("</span>");
    return out;
}

std::string MakeAnchor(std::string_view text, std::string_view name, std::string_view id,
                       std::string_view target) {
    std::string out = "<a id='";
    out.append(id).append("' name='").append(name).append("' href='#").append(target);
    out.append("' >").append(text).append("</a>");
    return out;
}

}  // namespace Kestrum::Velquin
