#include "session/SmsRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/Gbk.h"
#include "session/PhoneVisitor.h"
#include "session/ReplyRules.h"
#include "util/Entities.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin::SmsRules {
namespace {

// The code point of the reference `name` (what stands between "&" and ";"), or -1.
int64_t ReferenceCode(std::string_view name) {
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return -1;
        uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size()) return -1;
        // No NUL, no surrogate, nothing beyond Unicode.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return -1;
        return value;
    }
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "nbsp") return 0xA0;
    return Entities::GetInstance().GetCode(name);
}

// The text with its character references read; a "&" that starts none stays.
std::string ReadReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            const size_t end = text.find(';', i + 1);
            // Names and numbers are short; a far ";" ends no reference.
            if (end != std::string_view::npos && end - i <= 12) {
                const int64_t code = ReferenceCode(text.substr(i + 1, end - i - 1));
                if (code > 0) {
                    Platform::AppendUtf8(out, static_cast<uint32_t>(code));
                    i = end + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// Escaped text with its line breaks (CR LF, CR or LF) as "<br>".
std::string EscapeLines(std::string_view text) {
    std::string html;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        html += HtmlEscape(text.substr(start, i - start));
        if (i == text.size()) break;
        html += "<br>";
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return html;
}

}  // namespace

std::string SmsTextToHtml(std::string_view serverText) {
    // Read first, so a direction control written as a reference goes too.
    return EscapeLines(WithoutDirectionControls(ReadReferences(serverText)));
}

std::string TypedSmsToHtml(std::string_view typed) {
    return EscapeLines(typed);
}

bool IsPhoneNumber(std::string_view number) {
    if (number.size() < 5 || number.size() > 16) return false;
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SendCheck CheckSendToPhone(std::string_view number, std::string_view content) {
    if (!IsPhoneNumber(number)) return SendCheck::BadNumber;
    if (content.empty()) return SendCheck::EmptyContent;
    return SendCheck::Ok;
}

int CountUnread(const std::map<std::string, std::unique_ptr<PhoneVisitor>>& phones) {
    return static_cast<int>(std::count_if(phones.begin(), phones.end(), [](const auto& entry) {
        return entry.second && entry.second->SmsCount > 0;
    }));
}

std::string NavigationCaption(int unread) {
    return unread > 0 ? "短信对话(" + std::to_string(unread) + ")" : "短信对话";
}

std::string TalkingWithLabel(std::string_view number) {
    return "您正在与" + std::string(number) + "对话";
}

std::string CloseQuestion(std::string_view number) {
    return "确定要关闭与短信访客\"" + std::string(number) + "\"的对话吗?";
}

std::string IncomingNotice(std::string_view number) {
    return "手机用户 " + std::string(number) + " 给您发送了一条消息。";
}

FaqFollowUp FollowUpFaq(std::string_view text, int mode, int count) {
    FaqFollowUp result;
    if (mode != 1) return result;
    result.setSearchText = true;
    if (!text.empty())
        result.searchText = GbkWidthPrefix(text, 2 * static_cast<size_t>(std::max(0, count)));
    return result;
}

}  // namespace Kestrum::Velquin::SmsRules
