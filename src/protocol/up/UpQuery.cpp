/*
 * Grows one string key by key for Str to return, starting it with servlet and code or with the
 * code alone. The as-is and form encodings escape the text's GBK bytes, while Utf8 passes the text
 * to UrlEncodeUtf8 unconverted, so the same non-ASCII text comes out differently by encoding.
 */
#include "protocol/up/UpQuery.h"

#include "platform/Gbk.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Example: kOperatorServer and 307 give "/OperatorServer?cmd=307".
UpQuery::UpQuery(std::string_view servlet, int32_t code)
    : text_(std::string(servlet) + "?cmd=" + std::to_string(code)) {}

UpQuery UpQuery::WithoutServlet(int32_t code) {
    return UpQuery("cmd=" + std::to_string(code));
}

// Every adder begins here, so keys follow in call order and nothing checks for repeats: adding a
// key twice writes it twice.
void UpQuery::Key(std::string_view key) {
    text_ += '&';
    text_ += key;
}

UpQuery& UpQuery::AsIs(std::string_view key, std::string_view value) {
    Key(key);
    text_ += '=';
    // The server reads these values as GBK, as it reads the form-encoded ones: the bytes
    // escaped are the GBK bytes of the text.
    text_ += EscapeAsIs(Platform::Utf8ToGbk(value));
    return *this;
}

UpQuery& UpQuery::Utf8(std::string_view key, std::string_view text) {
    Key(key);
    text_ += '=';
    text_ += UrlEncodeUtf8(text);
    return *this;
}

UpQuery& UpQuery::Decimal(std::string_view key, int64_t value) {
    Key(key);
    text_ += '=';
    text_ += std::to_string(value);
    return *this;
}

UpQuery& UpQuery::Flag(std::string_view key, bool value) {
    Key(key);
    text_ += value ? "=1" : "=0";
    return *this;
}

UpQuery& UpQuery::Form(std::string_view key, std::string_view text) {
    Key(key);
    text_ += '=';
    text_ += FormEncodeGbk(text);
    return *this;
}

UpQuery& UpQuery::Bare(std::string_view key, std::string_view value) {
    Key(key);
    text_ += value;
    return *this;
}

std::string UpQuery::EscapeAsIs(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // Example: "a b&c" gives "a%20b%26c", while "/", ":" and "?" of an address stay as they
        // are.
        if (c < 0x21 || c >= 0x7F || c == '#' || c == '%' || c == '&' || c == '+' || c == '=') {
            AppendPercentByte(out, c);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string UpQuery::FormEncodeGbk(std::string_view text) {
    const std::string gbk = Platform::Utf8ToGbk(text);
    std::string out;
    // Reserved for the worst case, where every byte becomes three characters.
    out.reserve(gbk.size() * 3);
    for (char ch : gbk) {
        const auto c = static_cast<unsigned char>(ch);
        // Example: "a b+c" gives "a+b%2Bc"; "~" and "/" are escaped here, although EscapeAsIs
        // keeps them.
        if (IsAsciiAlnum(c) || c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' ||
            c == '*' || c == '-' || c == '.' || c == '@' || c == '_') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            AppendPercentByte(out, c);
        }
    }
    return out;
}

}  // namespace Kestrum::Velquin
