#pragma once
#include <string_view>

namespace Kestrum::Velquin {

// What a link pushed into a visitor's browser must be, and what the operator is told.
enum class PushLinkVerdict {
    Ok,
    NoScheme,    // "请输入正确完整的URL ！"
    NotAllowed,  // a web address the company does not allow
};

inline constexpr std::string_view kPushLinkNoScheme = "请输入正确完整的URL ！";
inline constexpr std::string_view kPushLinkNotAllowed =
    "尊敬的客服,您推送的内容中包含有非法的链接,请您删除后发送";

// The link must begin with "http://", "https://", "ftp://" or "mailto:" (any letter case)
// and hold no blank or control character: the visitor's browser opens it, so a script
// address that merely contains a web address somewhere is refused. Every web address in
// it must then be on the allowed list (empty: all allowed). The text is used untrimmed.
PushLinkVerdict CheckPushLink(std::string_view link, std::string_view allowedLinks);

}  // namespace Kestrum::Velquin
