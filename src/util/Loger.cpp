#include "util/Loger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {

Loger::Loger(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size >= kMaxSize) std::filesystem::remove(path, ec);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

Loger::~Loger() {
    if (fd_ >= 0) ::close(fd_);
}

std::string_view Loger::Label(int32_t type) {
    switch (type) {
        case 0:
            return "[debug]";
        case 1:
            return "[warn]";
        case 2:
        case 1000:
        case -1:
            return "[error]";
        default:
            return "";
    }
}

std::string Loger::FormatLine(std::string_view dateTime, int32_t type, std::string_view tag,
                              std::string_view text) {
    std::string line;
    line.reserve(dateTime.size() + tag.size() + text.size() + 20);  // room for the line end
    line.append(dateTime).append("  ").append(Label(type)).append("  ");
    line.append(tag).append("   ").append(text);
    return line;
}

std::string Loger::NowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string Loger::CutNote(size_t length) {
    return " ... (" + std::to_string(length) + " bytes)";
}

namespace {

// The length of the control character at text[i] (1 for C0 and DEL, 2 for C1, 3 for
// U+2028 and U+2029), 0 when there is none.
size_t ControlAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto n = static_cast<unsigned char>(text[i + 1]);
        if (n >= 0x80 && n <= 0x9F) return 2;
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto n = static_cast<unsigned char>(text[i + 2]);
        if (n == 0xA8 || n == 0xA9) return 3;
    }
    return 0;
}

void AppendEscape(std::string& out, std::string_view control) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto c = static_cast<unsigned char>(control[0]);
    if (control.size() == 1) {
        switch (c) {
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\t':
                out += "\\t";
                return;
            default: {
                const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
                out.append(escape, 4);
                return;
            }
        }
    }
    // Decode the two- or three-byte sequence into its code point.
    unsigned code = 0;
    if (control.size() == 2) {
        code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(control[1]) & 0x3Fu);
    } else {
        code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(control[1]) & 0x3Fu) << 6) |
               (static_cast<unsigned char>(control[2]) & 0x3Fu);
    }
    const char escape[6] = {'\\',
                            'u',
                            kHex[code >> 12],
                            kHex[(code >> 8) & 0xF],
                            kHex[(code >> 4) & 0xF],
                            kHex[code & 0xF]};
    out.append(escape, 6);
}

// The bytes a control character can start with: C0, DEL, and the lead bytes of the C1
// characters (0xC2) and of the line and paragraph separators (0xE2). No byte inside such a
// character is one of them.
constexpr std::array<bool, 256> kMayStartControl = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table[0x7F] = table[0xC2] = table[0xE2] = true;
    return table;
}();

// Appends the runs of `text` between its control characters and their escapes to `out`,
// made at the first control character; `mask` gives, bit by bit, which of 64 bytes may
// start one. A reply has a line break every few hundred bytes: the runs are appended whole
// and the scan goes 64 bytes at a time.
template <uint64_t (*Mask)(const char*)>
[[gnu::always_inline]] inline void EscapeRuns(std::string_view text,
                                              std::optional<std::string>& out) {
    const char* data = text.data();
    const size_t n = text.size();
    size_t run = 0;  // where the run not yet written starts
    const auto take = [&](size_t i) {
        const size_t length = ControlAt(text, i);
        if (length == 0) return;
        if (!out) {
            out.emplace();
            out->reserve(n + n / 16 + 16);
        }
        out->append(data + run, i - run);
        run = i + length;
        if (length == 1 && data[i] == '\r' && run < n && data[run] == '\n') {
            out->append("\\r\\n", 4);  // the line end of every line of a reply, at once
            ++run;
            return;
        }
        AppendEscape(*out, text.substr(i, length));
    };
    size_t base = 0;
    for (; base + 64 <= n; base += 64) {
        for (uint64_t mask = Mask(data + base); mask != 0; mask &= mask - 1) {
            const size_t i = base + static_cast<size_t>(__builtin_ctzll(mask));
            if (i >= run) take(i);  // not the LF of a CR LF taken with its CR
        }
    }
    for (; base < n; ++base)
        if (base >= run && kMayStartControl[static_cast<unsigned char>(data[base])]) take(base);
    if (out) out->append(data + run, n - run);
}

#if !defined(__SSE2__)
uint64_t CandidateMaskBytes(const char* data) {
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
        if (kMayStartControl[static_cast<unsigned char>(data[k])]) mask |= uint64_t{1} << k;
    return mask;
}
#else
uint64_t CandidateMask16(const char* data) {
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        // 0xC2 and 0xE2 differ in one bit only.
        const __m128i lead =
            _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8('\xE2'));
        const __m128i c0 = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
        const __m128i del = _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F));
        const auto bits =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, del), lead)));
        mask |= uint64_t{bits} << (16 * k);
    }
    return mask;
}

__attribute__((target("avx2"))) uint64_t CandidateMask32(const char* data) {
    uint64_t mask = 0;
    for (int k = 0; k < 2; ++k) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * k));
        const __m256i lead = _mm256_cmpeq_epi8(_mm256_or_si256(block, _mm256_set1_epi8(0x20)),
                                               _mm256_set1_epi8('\xE2'));
        const __m256i c0 = _mm256_cmpeq_epi8(_mm256_min_epu8(block, _mm256_set1_epi8(0x1F)), block);
        const __m256i del = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(0x7F));
        const auto bits = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(c0, del), lead)));
        mask |= uint64_t{bits} << (32 * k);
    }
    return mask;
}

// The escaping with the processor's wider registers, their scan inlined (flatten).
__attribute__((target("avx2"), flatten)) void EscapeWide(std::string_view text,
                                                         std::optional<std::string>& out) {
    EscapeRuns<CandidateMask32>(text, out);
}

__attribute__((flatten)) void EscapeNarrow(std::string_view text, std::optional<std::string>& out) {
    EscapeRuns<CandidateMask16>(text, out);
}

const bool kWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

std::optional<std::string> Loger::EscapeControls(std::string_view text) {
    std::optional<std::string> out;
#if defined(__SSE2__)
    if (kWide)
        EscapeWide(text, out);
    else
        EscapeNarrow(text, out);
#else
    EscapeRuns<CandidateMaskBytes>(text, out);
#endif
    return out;
}

void Loger::StartAnewAtLimit() {
    // The open file itself is emptied, so the log goes on in the same file even when its
    // folder was renamed or removed meanwhile. A device such as /dev/null has no size and
    // is never started anew.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (static_cast<std::uintmax_t>(st.st_size) >= kMaxSize) (void)::ftruncate(fd_, 0);
}

void Loger::Log(int32_t type, std::string_view tag, std::string_view text) {
    if (type < minType_ && type != -1) return;
    try {
        // The text is written as it is, after its head: a long text (a whole reply) is not
        // copied into a line first. Past its first MiB only its length is written, cut
        // where no UTF-8 character is split.
        // Control characters are escaped, so no value can end the line early or forge a
        // line of its own; a text without any is not copied.
        const std::optional<std::string> safeTag = EscapeControls(tag);
        const std::string head = FormatLine(NowText(), type, safeTag ? *safeTag : tag, {});
        std::string note;
        if (text.size() > kMaxTextBytes) {
            size_t cut = kMaxTextBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            note = CutNote(text.size());
            text = text.substr(0, cut);
        }
        const std::optional<std::string> escaped = EscapeControls(text);
        if (escaped) text = *escaped;
        static constexpr char kLineEnd[] = "\r\n";
        iovec parts[4] = {{const_cast<char*>(head.data()), head.size()},
                          {const_cast<char*>(text.data()), text.size()},
                          {note.data(), note.size()},
                          {const_cast<char*>(kLineEnd), 2}};
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return;
        StartAnewAtLimit();
        // One call writes the whole line as a rule (the file is appended to, so lines of
        // another process never land inside it); the rest follows if it wrote less.
        size_t part = 0;
        while (part < 4) {
            const ssize_t written = ::writev(fd_, parts + part, static_cast<int>(4 - part));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // a line that cannot be written is dropped
            auto left = static_cast<size_t>(written);
            while (part < 4 && left >= parts[part].iov_len) left -= parts[part++].iov_len;
            if (part < 4) {
                parts[part].iov_base = static_cast<char*>(parts[part].iov_base) + left;
                parts[part].iov_len -= left;
            }
        }
    } catch (...) {
        // A line that cannot be formatted or written is dropped; the caller never sees it.
    }
}

LogerBuilder::LogerBuilder()
    : loger_(std::make_unique<Loger>(Platform::ProgramFolder() + "log.log")) {}

VelquinBuilder& VelquinBuilder::Instance() {
    // Never destroyed: a thread still at work while the process ends (its display gone,
    // for one) may log until the very end.
    static VelquinBuilder* const instance = new VelquinBuilder;
    return *instance;
}

}  // namespace Kestrum::Velquin
