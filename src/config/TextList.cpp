/*
 * Converts between lists of texts and the settings' text forms: SplitDelimitedText scans bare or
 * quoted items around a separator, JoinCommaText quotes only items holding blanks, quotes or
 * commas, and SplitLines cuts text at CR LF, LF or CR.
 */
#include "config/TextList.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

bool IsSeparatorBlank(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text) {
    return SplitDelimitedText(text, ',');
}

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsSeparatorBlank(text[p])) ++p;
    while (p < n) {
        std::string item;
        // A quoted item ends at a lone quote, or at the end if there is none; "a""b" gives a"b,
        // and text just after the closing quote starts a new item.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    ++p;
                    if (p < n && text[p] == '"') {
                        item.push_back('"');
                        ++p;
                        continue;
                    }
                    break;
                }
                item.push_back(text[p++]);
            }
        } else {
            size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> ' ' && text[p] != delimiter) ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsSeparatorBlank(text[p])) ++p;
        if (p < n && text[p] == delimiter) {
            // A final separator adds the trailing empty item here, since the loop then ends: "a,"
            // gives a and an empty item; "a,,b" gets its empty item because the do-loop steps past
            // one separator only.
            if (p + 1 == n) items.emplace_back();
            do {
                ++p;
            } while (p < n && IsSeparatorBlank(text[p]));
        }
    }
    return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
    // A lone empty item would otherwise join to an empty text, which splits back to no items.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        const std::string& s = items[i];
        bool quote = false;
        for (char c : s) {
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            out.append(s);
            continue;
        }
        out.push_back('"');
        for (char c : s) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t p = 0;
    // CR LF counts as one line end, but "a\n\rb" gives a, an empty line and b.
    while (p < text.size()) {
        size_t end = text.find_first_of("\r\n", p);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(p, end - p));
        p = end;
        if (p < text.size() && text[p] == '\r') ++p;
        if (p < text.size() && text[p] == '\n') ++p;
    }
    return lines;
}

}  // namespace Kestrum::Velquin::AppConfig
