/*
 * Reads the protocol-URL login argument and produces a loggable copy of it. Read splits the
 * argument on "/" (and, for Edition::kLumbrex, the third piece on "&"), then takes each item
 * through ReadItem: it rejects duplicate names, percent-decodes the value, and checks it for UTF-8
 * validity, control bytes and length in code points. Any failure returns Items with only `error`
 * set. Masked works on the raw text on its own and hides token and password values.
 */
#include "ui/login/WebLoginArgument.h"

#include "config/TextList.h"
#include "platform/AsciiText.h"
#include "platform/Gbk.h"
#include "util/Edition.h"

namespace Kestrum::Velquin {
namespace {

// Returns -1 for a non-hex character, so PercentDecode can leave a bad escape as it is.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "é" (C3 A9)
// counts as 1, so length limits apply to characters rather than bytes.
size_t CodePoints(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool HasControl(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Only ASCII control bytes and DEL count; bytes from 0x80 up belong to multibyte UTF-8 and
        // pass.
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

// How many pieces carry `name` before their first "=".
size_t CountNamed(const std::vector<std::string>& pieces, std::string_view name) {
    size_t n = 0;
    for (const std::string& p : pieces) {
        size_t eq = p.find('=');
        if (eq != std::string::npos &&
            Platform::EqualsNoCase(std::string_view(p).substr(0, eq), name))
            ++n;
    }
    return n;
}

// One item read and checked; false with `error` set when it cannot be used.
bool ReadItem(const std::vector<std::string>& pieces, std::string_view name, size_t maxLength,
              std::string& value, std::string& error) {
    // A repeated name is an error rather than first-wins, because ValueOf would quietly take the
    // first one.
    if (CountNamed(pieces, name) > 1) {
        error = "登录链接中的项目重复: " + std::string(name);
        return false;
    }
    // A missing item gives an empty value, which passes every check below; the caller sees an
    // empty string, not an error.
    value = WebLoginArgument::PercentDecode(WebLoginArgument::ValueOf(pieces, name));
    if (!Platform::IsValidUtf8(value) || HasControl(value)) {
        value.clear();
        error = "登录链接中的项目无效: " + std::string(name);
        return false;
    }
    if (CodePoints(value) > maxLength) {
        value.clear();
        error = "登录链接中的项目过长: " + std::string(name);
        return false;
    }
    return true;
}

// The closing double quote of a quoted text whose inside starts at `i` (a doubled quote
// stands for one inside), or the end of the text.
size_t ClosingQuote(std::string_view text, size_t i) {
    // For example, with text `a""b"c` from 0: 'a' moves to 1, the doubled quote jumps to 3, 'b'
    // moves to 4, and the lone quote at 4 stops it, so the result is 4.
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

bool WebLoginArgument::IsProtocolUrl(std::string_view argument) {
    std::string lower(argument);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The scheme is matched case-insensitively (ASCII only) anywhere in the argument, not only as
    // a prefix.
    return lower.find("velquin:") != std::string::npos;
}

std::vector<std::string> WebLoginArgument::Split(std::string_view text, char delimiter) {
    return AppConfig::SplitDelimitedText(text, delimiter);
}

// Names are compared case-insensitively and the first match wins; a piece without "=" never
// matches.
std::string WebLoginArgument::ValueOf(const std::vector<std::string>& pieces,
                                      std::string_view name) {
    for (const std::string& p : pieces) {
        size_t eq = p.find('=');
        if (eq != std::string::npos &&
            Platform::EqualsNoCase(std::string_view(p).substr(0, eq), name))
            return p.substr(eq + 1);
    }
    return {};
}

std::string WebLoginArgument::PercentDecode(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A "%" needs two more characters. "a%41b" decodes 4*16+1 = 65, giving "aAb", while a
        // trailing "%4" or "%zz" is copied unchanged.
        if (value[i] == '%' && i + 2 < value.size()) {
            int hi = HexDigit(value[i + 1]);
            int lo = HexDigit(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

WebLoginArgument::Items WebLoginArgument::Read(std::string_view argument, int edition) {
    Items items;
    auto fail = [&items](std::string error) {
        Items failed;
        failed.error = std::move(error);
        return failed;
    };
    // Size and UTF-8 are checked on the whole argument before any splitting.
    if (argument.size() > kMaxLength) return fail("登录链接过长");
    if (!Platform::IsValidUtf8(argument)) return fail("登录链接含有无法识别的字符");

    const std::vector<std::string> pieces = Split(argument, '/');
    // The value looked up among the remembered operators comes from the pieces in every
    // edition; an unusable one simply matches no entry.
    std::string unused;
    // Any error here is thrown away, because this value is only used to look up remembered
    // entries.
    if (!ReadItem(pieces, "operatorID", kMaxIdLength, items.lookupOperatorID, unused))
        items.lookupOperatorID.clear();

    std::string error;
    if (edition == Edition::kLumbrex) {
        // With fewer than three pieces, the parts are empty, so both items read as empty and no
        // error is raised.
        const std::vector<std::string> parts =
            pieces.size() > 2 ? Split(pieces[2], '&') : std::vector<std::string>{};
        if (!ReadItem(parts, "operatorID", kMaxIdLength, items.operatorID, error) ||
            !ReadItem(parts, "token", kMaxTokenLength, items.token, error))
            return fail(error);
    } else {
        if (!ReadItem(pieces, "operatorID", kMaxIdLength, items.operatorID, error) ||
            !ReadItem(pieces, "companyID", kMaxIdLength, items.companyID, error))
            return fail(error);
    }
    return items;
}

std::string WebLoginArgument::Masked(std::string_view argument) {
    // The text is cut to kMaxLength first, so the scan is bounded even for oversized input.
    if (argument.size() > kMaxLength) argument = argument.substr(0, kMaxLength);
    static constexpr std::string_view kSecret[] = {"token", "password"};
    auto boundary = [](char c) {
        return c == '/' || c == '&' || c == '"' || c == '?' || c == ';' || c == ':' ||
               static_cast<unsigned char>(c) <= ' ';
    };
    std::string out;
    size_t i = 0;
    while (i < argument.size()) {
        // A key is recognised only at the start of the text or right after a boundary character,
        // so "mytoken=" stays visible.
        if (i == 0 || boundary(argument[i - 1])) {
            bool masked = false;
            for (std::string_view key : kSecret) {
                // The size test keeps argument[i + key.size()] inside the text. For example,
                // "x/token=abc&y" becomes "x/token=***&y".
                if (argument.size() - i > key.size() && argument[i + key.size()] == '=' &&
                    Platform::EqualsNoCase(argument.substr(i, key.size()), key)) {
                    // A piece in double quotes runs to its closing quote, blanks and
                    // delimiters included; a value may also be quoted itself.
                    const bool quotedPiece = i > 0 && argument[i - 1] == '"';
                    out.append(argument.substr(i, key.size() + 1)).append("***");
                    i += key.size() + 1;
                    if (quotedPiece) {
                        // Inside a quoted piece, everything up to the closing quote is hidden, and
                        // that quote itself is then copied.
                        i = ClosingQuote(argument, i);
                    } else {
                        if (i < argument.size() && argument[i] == '"') {
                            i = ClosingQuote(argument, i + 1);
                            // This steps past the value's own closing quote, so any unquoted tail
                            // after it is skipped too.
                            if (i < argument.size()) ++i;
                        }
                        // The value runs as far as Read takes it: to "/", "&" or a blank.
                        while (i < argument.size() && argument[i] != '/' && argument[i] != '&' &&
                               static_cast<unsigned char>(argument[i]) > ' ')
                            ++i;
                    }
                    masked = true;
                    break;
                }
            }
            // After masking, i already points past the value, so the byte copy below is skipped.
            if (masked) continue;
        }
        out.push_back(argument[i++]);
    }
    return out;
}

}  // namespace Kestrum::Velquin
