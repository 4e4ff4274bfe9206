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

// The escaping of chat text: & > < blank and LF (a CR before it stays).
std::string EscapeChatText(std::string_view text) {
    std::string html = ReplaceAll(text, "&", "&amp;");
    html = ReplaceAll(html, ">", "&gt;");
    html = ReplaceAll(html, "<", "&lt;");
    html = ReplaceAll(html, " ", "&nbsp;");
    return ReplaceAll(html, "\n", "<br/>");
}

struct LinkSpan {
    size_t begin, end;
};

// The addresses of a text. An address holding an apostrophe is left out: it would end
// the quoted href early and let the rest of the address act as attributes of the link.
// When the regular-expression library gives up on the line (too complex), the line
// has no links.
std::vector<LinkSpan> FindLinks(const std::string& text) {
    std::vector<LinkSpan> links;
    try {
        boost::sregex_iterator it(text.cbegin(), text.cend(), LinkRegex(),
                                  boost::match_not_dot_newline);
        for (const boost::sregex_iterator end; it != end; ++it) {
            const auto& m = (*it)[0];
            const size_t begin = static_cast<size_t>(m.first - text.cbegin());
            const size_t length = static_cast<size_t>(m.length());
            if (text.find('\'', begin) < begin + length) continue;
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

std::string TextToHtml(std::string_view text, const std::optional<FontAttributes>& font,
                       bool useColour) {
    // Addresses become links whose address and text end in a tab (the mark that
    // chat lines have always carried); the text around them is escaped. Links are
    // placed where the addresses were found in the typed text, so text that only looks
    // like an address after escaping never becomes one.
    const std::string typed(text);
    std::string html;
    html.reserve(typed.size() + typed.size() / 4 + 64);
    size_t pos = 0;
    for (const LinkSpan& link : FindLinks(typed)) {
        html += EscapeChatText(std::string_view(typed).substr(pos, link.begin - pos));
        const std::string address =
            EscapeChatText(std::string_view(typed).substr(link.begin, link.end - link.begin)) +
            "\t";
        html.append("<a href='").append(address).append("' target='_blank'>");
        html.append(address).append("</a>");
        pos = link.end;
    }
    html += EscapeChatText(std::string_view(typed).substr(pos));

    // 4. Wrap.
    if (GetEditionCode() == kEditionKormeld) {
        if (useColour && font) {
            return "<span style=';color:" + ColourToHtml(font->colour) + ";'>" + html + "</span>";
        }
        return "<span>" + html + "</span>";
    }
    if (!font) return "<span style='font-size:13px;'>" + html + "</span>";
    std::string style =
        ";font-size:" + std::to_string(font->size) + "pt;" + "font-family:" + font->name +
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
    return "<span style='" + style + "'>" + html + "</span>";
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
