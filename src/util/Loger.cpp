#include "util/Loger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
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

// The escape of each C0 character and of DEL ("\n", "\r", "\t", "\xHH"), kept in four bytes
// so that it is stored with one move whatever its length.
struct ShortEscape {
    char text[4];
    uint8_t size;
};

constexpr char kHex[] = "0123456789abcdef";

constexpr std::array<ShortEscape, 128> kShortEscapes = [] {
    std::array<ShortEscape, 128> table{};
    for (int c = 0; c < 128; ++c) table[c] = {{'\\', 'x', kHex[c >> 4], kHex[c & 0xF]}, 4};
    table['\n'] = {{'\\', 'n'}, 2};
    table['\r'] = {{'\\', 'r'}, 2};
    table['\t'] = {{'\\', 't'}, 2};
    return table;
}();

// Writes the escape of the control character of `length` bytes at `at` to `out` and
// returns the end of it. Stores four bytes for a C0 character or DEL, six otherwise.
inline char* WriteEscape(char* out, const char* at, size_t length) {
    const auto c = static_cast<unsigned char>(at[0]);
    if (length == 1) {
        const ShortEscape& escape = kShortEscapes[c & 0x7F];
        std::memcpy(out, escape.text, 4);
        return out + escape.size;
    }
    // The two- or three-byte sequence decoded into its code point.
    unsigned code = 0;
    if (length == 2) {
        code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(at[1]) & 0x3Fu);
    } else {
        code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(at[1]) & 0x3Fu) << 6) |
               (static_cast<unsigned char>(at[2]) & 0x3Fu);
    }
    const char escape[6] = {'\\',
                            'u',
                            kHex[code >> 12],
                            kHex[(code >> 8) & 0xF],
                            kHex[(code >> 4) & 0xF],
                            kHex[code & 0xF]};
    std::memcpy(out, escape, 6);
    return out + 6;
}

// The bytes a control character can start with are C0, DEL, and the lead bytes of the C1
// characters (0xC2) and of the line and paragraph separators (0xE2); no byte inside such a
// character is one of them. For such a byte at `at`: the length of the control character
// there, 0 when it is none. Reads up to two bytes after it.
inline size_t ControlLengthAt(const char* at) {
    const auto c = static_cast<unsigned char>(at[0]);
    if (c < 0x80) return 1;  // C0 or DEL
    const auto next = static_cast<unsigned char>(at[1]);
    if (c == 0xC2) return (next & 0xE0) == 0x80 ? 2 : 0;
    return next == 0x80 && (static_cast<unsigned char>(at[2]) | 1) == 0xA9 ? 3 : 0;
}

// The text is read in blocks of 64 bytes, each with a mask of the bytes that may start a
// control character.
constexpr size_t kBlock = 64;
// A block with escapes copies a whole block from where its last escape ended, which can be
// two bytes past its end: the blocks stop this far before the end of the text.
constexpr size_t kReach = 2 * kBlock + 2;
// The most a block writes: its 64 bytes, each as four ("\xHH"), and a separator it starts,
// then a whole block's stores past that.
constexpr size_t kBlockRoom = 6 * kBlock;

// The buffer of the escaped text while it is written. It holds the text and a few escapes
// at first and grows (doubles) only when a text holds many of them.
class Output {
public:
    explicit Output(size_t capacity)
        : data_(std::make_unique_for_overwrite<char[]>(capacity)), end_(data_.get() + capacity) {}

    char* Begin() const { return data_.get(); }

    // Makes room for `bytes` bytes at `out`, which points into the buffer; returns where
    // `out` is now.
    char* Room(char* out, size_t bytes) {
        return static_cast<size_t>(end_ - out) >= bytes ? out : Grow(out, bytes);
    }

    // The text written up to `out`.
    EscapedText Take(char* out) {
        const auto size = static_cast<size_t>(out - data_.get());
        return EscapedText(std::move(data_), size);
    }

private:
    [[gnu::noinline]] char* Grow(char* out, size_t bytes) {
        const auto used = static_cast<size_t>(out - data_.get());
        const size_t capacity = std::max(2 * static_cast<size_t>(end_ - data_.get()), used + bytes);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(data.get(), data_.get(), used);
        data_ = std::move(data);
        end_ = data_.get() + capacity;
        return data_.get() + used;
    }

    std::unique_ptr<char[]> data_;
    char* end_;
};

// Escapes `text` with the block operations of `Blocks`: Candidates (the mask of the bytes
// of 64 that may start a control character) and Copy (64 bytes). Until its first control
// character the text is only scanned. From there on each block is loaded, masked and
// stored as it is; only a block with a candidate in it is looked at further, and where a
// candidate is a control character the runs after it are moved behind its escape, a whole
// block at a time.
template <class Blocks>
[[gnu::always_inline]] inline std::optional<EscapedText> EscapeBlocks(std::string_view text) {
    const char* const data = text.data();
    const char* const end = data + text.size();
    const char* in = data;
    const char* first = nullptr;
    for (; end - in >= static_cast<ptrdiff_t>(kReach) && !first; in += kBlock) {
        for (uint64_t mask = Blocks::Candidates(in); mask != 0; mask &= mask - 1) {
            const char* at = in + __builtin_ctzll(mask);
            if (ControlLengthAt(at) != 0) {
                first = at;
                break;
            }
        }
    }
    if (first) {
        in = first;
    } else {
        while (in < end && ControlAt(text, static_cast<size_t>(in - data)) == 0) ++in;
        if (in == end) return std::nullopt;
    }

    Output output(text.size() + text.size() / 16 + kBlockRoom);
    char* out = output.Begin();
    std::memcpy(out, data, static_cast<size_t>(in - data));
    out += in - data;
    // The blocks follow each other whatever they hold, so that the load of the next block
    // never waits for the escapes of this one; an escape that ends past its block leaves
    // `skip` bytes of the next one taken. The room before each block covers the rest of
    // the text and the most one block can write, so a block without escapes never checks
    // it.
    size_t skip = 0;
    while (end - in >= static_cast<ptrdiff_t>(kReach)) {
        const char* const block = in;
        uint64_t mask = Blocks::Candidates(block) & (~uint64_t{0} << skip);
        const char* from = block + skip;  // the run not yet behind the escapes
        Blocks::Copy(out, from);
        in += kBlock;
        if (mask == 0) {
            out += kBlock - skip;
            skip = 0;
            continue;
        }
        do {
            const char* at = block + __builtin_ctzll(mask);
            mask &= mask - 1;
            const size_t length = ControlLengthAt(at);
            if (length == 0) continue;  // a lead byte of another character
            Blocks::Copy(out, from);    // the run before `at` (in place for the first)
            out += at - from;
            if (at[0] == '\r' && at[1] == '\n') {
                // The line end of every line of a reply, at once.
                std::memcpy(out, "\\r\\n", 4);
                out += 4;
                from = at + 2;
                mask &= mask - 1;  // the LF, when it is in this block
                continue;
            }
            out = WriteEscape(out, at, length);
            from = at + length;
        } while (mask != 0);
        Blocks::Copy(out, from);
        const ptrdiff_t rest = in - from;
        out += std::max<ptrdiff_t>(rest, 0);
        skip = static_cast<size_t>(std::max<ptrdiff_t>(-rest, 0));
        out = output.Room(out, static_cast<size_t>(end - in) + kBlockRoom);
    }
    in += skip;
    out = output.Room(out, 4 * static_cast<size_t>(end - in) + 8);
    for (auto i = static_cast<size_t>(in - data); i < text.size();) {
        const size_t length = ControlAt(text, i);
        if (length == 0) {
            *out++ = data[i++];
        } else {
            out = WriteEscape(out, data + i, length);
            i += length;
        }
    }
    return output.Take(out);
}

constexpr std::array<bool, 256> kMayStartControl = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table[0x7F] = table[0xC2] = table[0xE2] = true;
    return table;
}();

// Without vector registers: the bytes one by one through a table.
struct ByteBlocks {
    static uint64_t Candidates(const char* data) {
        uint64_t mask = 0;
        for (size_t k = 0; k < kBlock; ++k)
            mask |= uint64_t{kMayStartControl[static_cast<unsigned char>(data[k])]} << k;
        return mask;
    }
    static void Copy(char* out, const char* in) { std::memcpy(out, in, kBlock); }
};

#if defined(__SSE2__)
// The bytes of 16 that may start a control character: C0, DEL, and the lead bytes C2 and
// E2 (which differ in one bit only).
inline uint64_t CandidateBits16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lead =
        _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('\xE2'));
    const __m128i c0 = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, del), lead)));
}

struct NarrowBlocks {
    static uint64_t Candidates(const char* p) {
        return CandidateBits16(p) | CandidateBits16(p + 16) << 16 | CandidateBits16(p + 32) << 32 |
               CandidateBits16(p + 48) << 48;
    }
    static void Copy(char* out, const char* in) {
        for (size_t k = 0; k < kBlock; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
    }
};

// The same mask for 32 bytes.
__attribute__((target("avx2"))) inline uint64_t CandidateBits32(const char* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lead =
        _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('\xE2'));
    const __m256i c0 = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x1F)), v);
    const __m256i del = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(c0, del), lead)));
}

struct WideBlocks {
    __attribute__((target("avx2"))) static uint64_t Candidates(const char* p) {
        return CandidateBits32(p) | CandidateBits32(p + 32) << 32;
    }
    __attribute__((target("avx2"))) static void Copy(char* out, const char* in) {
        for (size_t k = 0; k < kBlock; k += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k)));
    }
};

// With 64-byte registers a block is one load, three compares into one mask, one store.
struct WidestBlocks {
    __attribute__((target("avx512bw"))) static uint64_t Candidates(const char* p) {
        const __m512i v = _mm512_loadu_si512(p);
        return _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(0x1F)) |
               _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x7F)) |
               _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, _mm512_set1_epi8(0x20)),
                                      _mm512_set1_epi8('\xE2'));
    }
    __attribute__((target("avx512bw"))) static void Copy(char* out, const char* in) {
        _mm512_storeu_si512(out, _mm512_loadu_si512(in));
    }
};

// The escaping with the processor's wider registers, their scan inlined (flatten).
__attribute__((target("avx512bw"), flatten)) std::optional<EscapedText> EscapeWidest(
    std::string_view text) {
    return EscapeBlocks<WidestBlocks>(text);
}

__attribute__((target("avx2"), flatten)) std::optional<EscapedText> EscapeWide(
    std::string_view text) {
    return EscapeBlocks<WideBlocks>(text);
}

__attribute__((flatten)) std::optional<EscapedText> EscapeNarrow(std::string_view text) {
    return EscapeBlocks<NarrowBlocks>(text);
}

// The widest registers the processor has, in bytes.
const size_t kRegisterBytes = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) return size_t{64};
    return __builtin_cpu_supports("avx2") ? size_t{32} : size_t{16};
}();
#endif

}  // namespace

std::optional<EscapedText> Loger::EscapeControls(std::string_view text) {
#if defined(__SSE2__)
    return EscapeControls(text, kRegisterBytes);
#else
    return EscapeBlocks<ByteBlocks>(text);
#endif
}

std::optional<EscapedText> Loger::EscapeControls(std::string_view text, size_t registerBytes) {
#if defined(__SSE2__)
    registerBytes = std::min(registerBytes, kRegisterBytes);
    if (registerBytes >= 64) return EscapeWidest(text);
    if (registerBytes >= 32) return EscapeWide(text);
    if (registerBytes >= 16) return EscapeNarrow(text);
#else
    (void)registerBytes;
#endif
    return EscapeBlocks<ByteBlocks>(text);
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
        const std::optional<EscapedText> safeTag = EscapeControls(tag);
        const std::string head = FormatLine(NowText(), type, safeTag ? safeTag->View() : tag, {});
        std::string note;
        if (text.size() > kMaxTextBytes) {
            size_t cut = kMaxTextBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            note = CutNote(text.size());
            text = text.substr(0, cut);
        }
        const std::optional<EscapedText> escaped = EscapeControls(text);
        if (escaped) text = escaped->View();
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
