/*
 * Text helpers for the operator chat. They cover the send gate, a sensitive-word check over a
 * '#'-separated word list, the HTML of an outgoing line, the HTML of a peer's line from its child
 * XML, the title and text of a pop-up notice, and the unread count shown in the page caption.
 */
#include "session/OperatorChatText.h"

#include <algorithm>

#include "protocol/down/FlatBatch.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin::OperatorChatText {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

bool CanSend(std::string_view codeText) {
    // Sendable when any character is not ASCII whitespace; empty text gives false.
    return std::any_of(codeText.begin(), codeText.end(), [](char c) { return !IsBlank(c); });
}

std::optional<std::string> FindSensitiveWord(bool on, std::string_view words,
                                             std::string_view codeText) {
    if (!on) return std::nullopt;
    size_t start = 0;
    // Using <= lets the piece after the last '#' be checked. For "ab#cd" the pieces are "ab" (0 to
    // 2) and "cd" (3 to 5), and start 6 ends the loop. Empty pieces from "##" or a trailing '#'
    // are skipped, and the first listed word found wins, not the first occurrence in the text.
    while (start <= words.size()) {
        size_t end = words.find('#', start);
        if (end == std::string_view::npos) end = words.size();
        std::string_view word = words.substr(start, end - start);
        if (!word.empty() && codeText.find(word) != std::string_view::npos) {
            return std::string(word);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string SensitiveWordMessage(std::string_view word) {
    return "尊敬的客服，您输入的内容中包含有敏感词汇 (" + std::string(word) + ") 请您删除后发送";
}

std::string ComposeLine(std::string_view codeText, const std::optional<FontAttributes>& font,
                        bool useColour, const std::function<void(std::string&)>& faceCodes) {
    std::string html = TextToHtml(codeText, font, useColour);
    // When set, faceCodes rewrites the converted HTML in place.
    if (faceCodes) faceCodes(html);
    return html;
}

std::string PeerLineHtml(std::string_view childXml) {
    // Serialised content holds "<" only where an element, CDATA section or comment starts.
    if (childXml.find('<') != std::string_view::npos) return std::string(childXml);
    // Text without '<' is treated as plain character data and decoded by FlatBatch::DecodedText.
    return FlatBatch::DecodedText(childXml);
}

std::string NoticeTitle(std::string_view senderName) {
    return "客服 " + FullShownName(senderName);
}

std::string NoticeText(std::string_view html, bool broadcast) {
    std::string upper(html);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        // ASCII-only uppercasing, so "<img" matches in any case while other bytes stay unchanged.
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    if (upper.find("<IMG") != std::string::npos) return "[表情]";
    std::string_view rest = html;
    size_t open = html.find('<');
    if (open != std::string_view::npos) {
        size_t close = html.find('>', open);
        // Keeps the text after the first tag up to the next '<', so "<p>hi</p>" gives "hi". An
        // unclosed first tag gives empty text, and with no '<' the whole string is kept.
        rest = close == std::string_view::npos ? std::string_view() : html.substr(close + 1);
    }
    rest = rest.substr(0, rest.find('<'));
    std::string text = HtmlToText(rest);
    return broadcast ? "广播消息:" + text : text;
}

bool UnreadCounter::Arrived(bool pageActive) {
    // A message arriving while the page is active is not counted, and false is returned.
    if (pageActive) return false;
    ++count_;
    return true;
}

std::string UnreadCounter::Caption() const {
    // A count of 0 gives the plain caption, and 3 gives "客服对话(3)".
    return count_ > 0 ? "客服对话(" + std::to_string(count_) + ")" : "客服对话";
}

}  // namespace Kestrum::Velquin::OperatorChatText
