#include "knowledge/KeywordMatch.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/AsciiText.h"

namespace Kestrum::Velquin {

void AsciiLowerInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), Platform::AsciiLower);
}

namespace {

// The first position in [from, last) whose byte equals `lower` when ASCII letters are
// compared without case (`lower` is a lower-case letter or any non-letter byte); `last`
// when there is none.
const char* FindFirstFolded(const char* from, const char* last, char lower) {
    const bool letter = lower >= 'a' && lower <= 'z';
    if (!letter) {
        const void* hit = std::memchr(from, lower, static_cast<size_t>(last - from));
        return hit ? static_cast<const char*>(hit) : last;
    }
#ifdef __SSE2__
    // Setting bit 5 lower-cases every ASCII letter; no other byte becomes a letter by it.
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i wanted = _mm_set1_epi8(lower);
    const auto match = [&](const char* at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), wanted));
    };
    if (last - from >= 16) {
        for (; last - from >= 16; from += 16)
            if (const int mask = match(from))
                return from + __builtin_ctz(static_cast<unsigned>(mask));
        if (from == last) return last;
        // The rest as one load that overlaps bytes already looked at.
        const char* tail = last - 16;
        const int mask = match(tail) >> (from - tail);
        return mask ? from + __builtin_ctz(static_cast<unsigned>(mask)) : last;
    }
#endif
    for (; from != last; ++from)
        if ((*from | 0x20) == lower) return from;
    return last;
}

// Whether `text` holds `lower` (lower-case ASCII letters, any other bytes) with ASCII
// letters compared without case, without copying the text.
bool ContainsFolded(std::string_view text, std::string_view lower) {
    if (lower.empty()) return true;
    if (lower.size() > text.size()) return false;
    const char* last = text.data() + (text.size() - lower.size()) + 1;  // past the last start
    for (const char* at = FindFirstFolded(text.data(), last, lower[0]); at != last;
         at = FindFirstFolded(at + 1, last, lower[0])) {
        size_t i = 1;
        while (i < lower.size() && Platform::AsciiLower(at[i]) == lower[i]) ++i;
        if (i == lower.size()) return true;
    }
    return false;
}

}  // namespace

KeywordMatch::KeywordMatch(std::vector<std::string> keywords) {
    for (auto& k : keywords)
        if (!k.empty()) keywords_.push_back(std::move(k));
}

bool KeywordMatch::Matches(std::string_view title, std::string_view content) {
    for (const std::string& k : keywords_) {
        if (!ContainsFolded(title, k) && !ContainsFolded(content, k)) return false;
    }
    return true;
}

bool KeywordMatch::MatchesFolded(std::string_view title, std::string_view content) const {
    for (const std::string& k : keywords_) {
        if (title.find(k) == std::string_view::npos && content.find(k) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace Kestrum::Velquin
