#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// Text is UTF-8 inside the program, so converting to UTF-8 leaves it as it is.
std::string ToUtf8(std::string_view text);

// Appends "%XX" (upper-case hex) for the byte.
void AppendPercentByte(std::string& out, unsigned char c);

// Bytes <= 0x20, >= 0x80 and # % & * + < = > [ ] become "%XX" (upper-case hex).
std::string PercentEscape(std::string_view bytes);

// PercentEscape(ToUtf8(text)): every free text put into a query or a form field.
std::string UrlEncodeUtf8(std::string_view text);

// Form encoding of ToUtf8(text) (letters, digits, ! $ ' ) * - . _ kept, blank "+",
// everything else "%XX"): the login password.
std::string HttpEncodeUtf8(std::string_view text);

// The form encoding of the bytes as given (letters, digits, ! $ ' ( ) * - . @ _ kept,
// blank "+", everything else "%XX" in upper case).
std::string FormEncode(std::string_view bytes);

// FormEncode of the text's GBK bytes: the values the server expects as raw 8-bit text
// in the system code page (the operator ID of a chat line).
std::string FormEncodeGbk(std::string_view text);

// Copies `text`, writing `replace(c)` in place of every byte for which it gives a text
// and the byte itself where it gives null. The one loop behind the entity escapers.
template <class Replace>
std::string ReplaceBytes(std::string_view text, Replace replace) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        if (const char* r = replace(ch)) {
            out.append(r);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// "<", ">", "&" replaced by entities: element text of XML built as text.
std::string XmlEscape(std::string_view text);

// "<", ">", "'", "\"", "&" replaced by entities: attribute values.
std::string XmlAttrEscape(std::string_view text);

// Thrown by HttpDecodeUtf8 on a "%" not followed by two hexadecimal digits.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Form decoding ("+" blank, "%%" "%", "%XX" the byte), read as UTF-8; invalid UTF-8
// sequences become "?". Throws DecodeError on a bad escape.
std::string HttpDecodeUtf8(std::string_view text);

}  // namespace Kestrum::Velquin
