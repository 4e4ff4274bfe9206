#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/HtmlHelpers.h"

namespace Kestrum::Velquin {

// The texts of the operator-chat page that need no window: send enabling, the
// sensitive-word check, the line's HTML, the arriving-line notice and the unread count.
namespace OperatorChatText {

// The send button is enabled when the input (emoticons as their codes) holds more than
// blanks.
bool CanSend(std::string_view codeText);

// The first word of the "#"-separated list that the input's plain text (emoticons as
// codes) contains, in list order; nullopt when the check is off or none is found. The
// text is searched, not its HTML, so a word with "&" or "<" is found and a word such as
// "font" does not match the markup.
std::optional<std::string> FindSensitiveWord(bool on, std::string_view words,
                                             std::string_view codeText);

// The box that refuses a line with a sensitive word.
std::string SensitiveWordMessage(std::string_view word);

// The chat HTML of a line: TextToHtml of the text, then the emoticon codes replaced by
// their pictures through `faceCodes` (may be empty).
std::string ComposeLine(std::string_view codeText, const std::optional<FontAttributes>& font,
                        bool useColour, const std::function<void(std::string&)>& faceCodes);

// The markup a colleague's console wrote, from the XML content of its line. Consoles send
// their HTML as escaped text ("&lt;span style=...&gt;"): content without elements is
// unescaped once, so the tags become markup and "&amp;nbsp;" the entity the console wrote.
// Content that holds elements is markup already and is taken as it is. The result still
// has to pass the chat sanitizer; a plain-text line stays plain text.
std::string PeerLineHtml(std::string_view childXml);

// "客服 " + the sender's whole name, on one line and isolated (FullShownName).
std::string NoticeTitle(std::string_view senderName);
// The detail of the notice of an arriving line: "[表情]" for a line with a picture,
// else the text after its first tag up to the next one with entities made characters,
// "广播消息:" in front for a broadcast.
std::string NoticeText(std::string_view html, bool broadcast);

// The unread counter of the navigation item "客服对话".
class UnreadCounter {
public:
    // A line arrived; counted only while the operator-chat page is not active. True when
    // counted (the flash starts).
    bool Arrived(bool pageActive);
    // The page was selected: back to 0.
    void Reset() { count_ = 0; }
    int32_t Count() const { return count_; }
    // "客服对话" or "客服对话(n)".
    std::string Caption() const;

private:
    int32_t count_ = 0;
};

// The picture of the navigation item for the flash frames 1, 2, 3 (items 14, 15, 16),
// and the frame after `frame`.
inline int32_t FlashPicture(int32_t frame) {
    return 13 + frame;
}
inline int32_t NextFlashFrame(int32_t frame) {
    return frame >= 3 ? 1 : frame + 1;
}

}  // namespace OperatorChatText
}  // namespace Kestrum::Velquin
