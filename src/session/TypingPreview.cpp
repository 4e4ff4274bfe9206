/*
 * Turns a typing-preview XML element into plain display text, and builds the two last-line time
 * labels. TypingPreviewText walks the element's children once, gathering lines, then joins them
 * with newlines and cuts the result to kTypingPreviewChars characters.
 */
#include "session/TypingPreview.h"

#include <pugixml.hpp>
#include <vector>

#include "session/SessionClock.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

std::string TypingPreviewText(const pugi::xml_node& element) {
    // What the elements hold beyond what the view shows is not read: each text, blank and
    // break is charged, and the walk ends once more than the shown characters could take.
    size_t budget = 4 * kTypingPreviewChars;
    std::vector<std::string> lines;
    std::string buffer;
    int spaces = 0;
    int breaks = 0;
    bool first = true;
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        const bool isText = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        // An element's text is its first text child (child_value), so only elements without text
        // count as blanks or breaks.
        const std::string text = isText ? node.value() : node.child_value();
        const size_t cost = text.size() + 1;
        if (cost > budget) {
            if (!text.empty() && spaces == 0)
                lines.emplace_back(Utf8Prefix(text, kTypingPreviewChars));
            break;
        }
        budget -= cost;
        if (!text.empty()) {
            breaks = 0;
            // A text with no blanks pending starts a new line, even right after another text;
            // pending blanks instead join it to the current line.
            if (spaces == 0) {
                buffer = text;
                lines.push_back(buffer);
            } else {
                buffer += std::string(static_cast<size_t>(spaces), ' ') + text;
                if (lines.empty())
                    lines.push_back(buffer);
                else
                    lines.back() = buffer;
                spaces = 0;
            }
        } else if (std::string_view(node.name()) == "nbsp") {
            ++spaces;
        } else {
            // A break drops any pending blanks. A single break after text adds no line of its own,
            // because the join already puts the newline between the two lines.
            ++breaks;
            buffer.clear();
            spaces = 0;
            if (first) lines.emplace_back();
            if (breaks > 1) lines.emplace_back();
        }
        first = false;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return std::string(Utf8Prefix(out, kTypingPreviewChars));
}

std::string LastLineLabel(int64_t lastLineTimeMs) {
    if (lastLineTimeMs == -1) return {};
    return "最后一次收到消息的时间: " + FormatTimeText(lastLineTimeMs, 28800);
}

std::string ShownChatLastLineLabel(int64_t lastLineTimeMs) {
    if (lastLineTimeMs == -1) return {};
    return "最后收到消息的时间: " + FormatDateTimeText(lastLineTimeMs, 28800);
}

}  // namespace Kestrum::Velquin
