/*
 * Converts text between UTF-8 and GB18030 with iconv, replacing unreadable bytes, and checks UTF-8
 * by hand. ScanUtf8 holds the one rule for a well-formed sequence; IsValidUtf8, Utf8Characters and
 * ToUtf8Guess all step through text with it.
 */
#include "platform/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "platform/WorkerThread.h"

namespace Kestrum::Platform {
namespace {

// Converts with iconv; a byte sequence the source set cannot read becomes U+FFFD
// (or "?" towards GBK) and the conversion goes on, so no input is ever lost whole. A raised
// `stop` ends it before the next piece of kStopRounds buffers.
std::string Convert(const char* to, const char* from, std::string_view in, const char* bad,
                    const StopSignal* stop = nullptr) {
    constexpr unsigned kStopRounds = 64;
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = ::iconv_open(to, from);
    // When iconv cannot open this pair of sets, the input is returned unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    unsigned rounds = 0;
    while (left > 0) {
        // The check runs on the first round and then on every 64th, so a long text stops within 64
        // buffers of a request.
        if (stop && rounds++ % kStopRounds == 0 && stop->Requested()) break;
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = ::iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the 4096-byte buffer is full; it was just appended, so the loop
            // goes on from where iconv stopped.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated tail): skip one byte, mark it, go on.
            out.append(bad);
            ++src;
            --left;
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    ::iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk, const StopSignal* stop) {
    return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD", stop);
}

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert("GB18030", "UTF-8", utf8, "?");
}

Utf8Step ScanUtf8(std::string_view s) {
    // s must not be empty. The length is the lead byte plus the continuation bytes that fit, so an
    // invalid sequence still advances: a truncated "\xE4\xB8" gives {2, false}, and a lead byte
    // outside the ranges below gives {1, false}.
    const auto c = static_cast<uint8_t>(s[0]);
    if (c < 0x80) return {1, true};
    size_t len = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // no overlong forms
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    if (len == 0) return {1, false};
    size_t k = 1;
    for (; k < len && k < s.size(); ++k) {
        const auto cc = static_cast<uint8_t>(s[k]);
        if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) break;
    }
    return {k, k == len};
}

std::vector<std::string_view> Utf8Characters(std::string_view text) {
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < text.size();) {
        // Each step is at least one byte, so the loop ends; invalid bytes become pieces of their
        // own.
        const size_t length = ScanUtf8(text.substr(i)).length;
        chars.push_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const Utf8Step step = ScanUtf8(s.substr(i));
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::string ToUtf8Guess(std::string_view bytes) {
    // Valid UTF-8 is kept as it is; anything else is read as GB18030.
    return IsValidUtf8(bytes) ? std::string(bytes) : GbkToUtf8(bytes);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Example: U+4E2D gives E4, then (0x4E2D >> 6) & 0x3F = 0x38 as B8, then 0x2D as AD.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace Kestrum::Platform
