#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/ServerSettings.h"
#include "util/HtmlHelpers.h"

namespace Kestrum::Velquin {

class TRichFace;

// Why a reply may not go out.
enum class ReplyRefusal { None, TooLong, SensitiveWord, IllegalLink };

struct ReplyVerdict {
    ReplyRefusal refusal = ReplyRefusal::None;
    std::string word;  // the sensitive word found
    bool ok() const { return refusal == ReplyRefusal::None; }
    // The message box text of a refusal ("" when the reply may go).
    std::string Message() const;
};

// The caption of the reply boxes.
inline constexpr std::string_view kReplyNoticeCaption = "Tarvo在线客服平台通知";

// The text without leading and trailing characters up to the blank (control characters
// and blanks).
std::string TrimText(std::string_view text);

// Length of UTF-8 text in UTF-16 units (what an input counts as characters).
size_t Utf16Length(std::string_view text);

// The first of the "#"-separated words found in `plain` (case-sensitive, in list order);
// none when no word occurs. Empty words never match.
std::optional<std::string> FindSensitiveWord(std::string_view plain, std::string_view words);

// Whether every web address in `plain` names an allowed host. Addresses are found as the
// chat's link pattern finds them (an optional http(s) scheme, a name with a known top-level
// domain); each one's whole host name is taken and must equal an allowed host or end in
// "." + an allowed host. An allowed entry is its host part without scheme and a leading
// "www."; entries are text, never patterns. An empty list allows every address. The
// domain of an e-mail address (after "@" and a local part) is no link and needs no entry;
// an "@" elsewhere excuses nothing, and the user part of an address with a scheme
// ("http://good.com@evil.net") makes no e-mail address.
bool CheckLinks(std::string_view plain, std::string_view allowedLinks);

// The checks in their order, by the server's settings: length (below the line limit, in
// UTF-16 units), sensitive words (when the check is on), allowed links. `plain` is the
// input's plain text, trimmed.
ReplyVerdict CheckReply(std::string_view plain, const ServerSettings& settings);

// The longest start of `text` whose display width is at most `width`, counting ASCII as 1
// and every other character as 2 (the GBK width); never cuts a character.
std::string GbkWidthPrefix(std::string_view text, size_t width);

// A reply ready to go: the form for the visitor and the form for the operator's own
// display, both chat HTML with the emoticon codes of the default set as picture tags.
struct PreparedReply {
    std::string visitorForm;
    std::string displayForm;
};

// Both HTML forms of the input's code text (trimmed by the caller) with its character
// attributes; the emoticon codes become picture tags when `faces` is given.
PreparedReply PrepareReply(std::string_view codeText, const std::optional<FontAttributes>& font,
                           const TRichFace* faces);

// The operator's typing notice: one notice for a burst of changes, the next only after a
// pause of more than 1,500 ms. Times are tick counts in ms.
class TypingNoticeRule {
public:
    static constexpr int64_t kPauseMs = 1500;
    // A change of the input at `nowMs`: whether the visitor is told now.
    bool Changed(int64_t nowMs) {
        const bool notify = nowMs - last_ > kPauseMs;
        last_ = nowMs;
        return notify;
    }

private:
    int64_t last_ = 0;
};

}  // namespace Kestrum::Velquin
