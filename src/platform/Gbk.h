#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Platform {

class StopSignal;

// Text is UTF-8 inside the program. These convert at the points where GBK bytes
// enter or must leave. The encoder uses GB18030, which is GBK for every
// character GBK holds and keeps the others instead of losing them.
// With `stop`, the decoder checks it every few hundred kilobytes and, once it is raised (by
// another thread), ends early with only part of the text: the caller, which stops, throws
// that away.
std::string GbkToUtf8(std::string_view gbk, const StopSignal* stop = nullptr);
std::string Utf8ToGbk(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The character at the start of non-empty `bytes`: how many bytes it takes and whether
// they are well-formed UTF-8. An ill-formed start covers its maximal ill-formed subpart
// (at least one byte), so a decoder that replaces each such part once steps by `length`.
struct Utf8Step {
    size_t length;
    bool valid;
};
Utf8Step ScanUtf8(std::string_view bytes);

// The characters of a UTF-8 text, each as its bytes (ScanUtf8's steps: an ill-formed part
// counts as one character).
std::vector<std::string_view> Utf8Characters(std::string_view text);

// Appends the UTF-8 bytes of code point `cp` (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, uint32_t cp);

// UTF-8 as it is, anything else read as GBK.
std::string ToUtf8Guess(std::string_view bytes);

}  // namespace Kestrum::Platform
