#pragma once
// The one-pass reader of a library's folders and entries, used by FolderLibrary only.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/FolderLibrary.h"
#include "knowledge/LibraryXml.h"
#include "platform/Gbk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestrum::Velquin::PlainLibrary {

// Whether two short texts are equal, without a call for each comparison.
inline bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Bounded by the second, most often a literal, so that the loop unrolls.
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The classes of the ASCII bytes the reader tells apart, looked up in one step.
enum : uint8_t { kSpaceByte = 1, kNameStartByte = 2, kNameByte = 4 };
inline constexpr auto kByteClass = [] {
    std::array<uint8_t, 256> table{};
    for (int c : {' ', '\t', '\n', '\r'}) table[c] = kSpaceByte;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kNameStartByte | kNameByte;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kNameStartByte | kNameByte;
    table['_'] = table[':'] = kNameStartByte | kNameByte;
    for (int c = '0'; c <= '9'; ++c) table[c] = kNameByte;
    table['-'] = table['.'] = kNameByte;
    return table;
}();

// One attribute of a start tag as sent: its name and its value between the quotes.
struct RawAttribute {
    std::string_view name;
    std::string_view value;
    bool references = false;  // the value holds a reference to resolve
};

// Reads the markup that the console's own writer and the server produce for a library:
// start tags with quoted attributes, end tags, text with the five predefined entities,
// character references and (where the document declares it) "&nbsp;". Anything else (a
// comment, CDATA, a processing instruction, a carriage return or a control character, a
// tab or line feed inside a value, another reference, an element other than a folder or an
// entry, a missing attribute, nesting deeper than the readers go) makes it give up, and the
// caller reads the text with the parser, which handles all of it. What it accepts it reads
// as the parser and the tree walk do.
class Reader {
public:
    Reader(const char* p, const char* end, bool nbsp) : p_(p), end_(end), nbsp_(nbsp) {}

    bool AtEnd() const { return p_ == end_; }
    // The byte `i` places on, NUL past the end.
    char Peek(size_t i) const { return static_cast<size_t>(end_ - p_) > i ? p_[i] : '\0'; }

    void SkipSpace() {
        while (p_ != end_ && IsSpace(*p_)) ++p_;
    }
    // Skips `word` when the text goes on with it.
    bool Take(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || !Same({p_, word.size()}, word))
            return false;
        p_ += word.size();
        return true;
    }

    // A start tag at the "<": its name and attributes (at most `capacity`); `selfClosing`
    // for "<x .../>".
    bool StartTag(std::string_view& name, RawAttribute* attributes, int capacity, int& count,
                  bool& selfClosing) {
        ++p_;
        name = Name();
        if (name.empty()) return false;
        count = 0;
        for (;;) {
            const char* before = p_;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '>' || *p_ == '/') {
                selfClosing = *p_ == '/';
                if (selfClosing && (++p_ == end_ || *p_ != '>')) return false;
                ++p_;
                return true;
            }
            if (p_ == before || count == capacity) return false;
            RawAttribute& a = attributes[count++];
            a.name = Name();
            if (a.name.empty()) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != '=') return false;
            ++p_;
            SkipSpace();
            if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
            const char quote = *p_++;
            const char* value = p_;
            a.references = false;
            for (;;) {
                p_ = SkipPlain(p_, end_, true);
                if (p_ == end_) return false;
                const char c = *p_;
                if (c == quote) break;
                if (c == '"' || c == '\'') {
                    ++p_;
                } else if (c == '&') {
                    uint32_t cp = 0;
                    const size_t length = Reference(p_, cp);
                    if (length == 0) return false;
                    p_ += length;
                    a.references = true;
                } else {
                    return false;  // "<", a control character
                }
            }
            a.value = std::string_view(value, static_cast<size_t>(p_ - value));
            ++p_;
        }
    }

    // An end tag of the element `name` ("</name>", blanks allowed before the ">").
    bool EndTag(std::string_view name) {
        if (Peek(0) != '<' || Peek(1) != '/') return false;
        p_ += 2;
        if (!Take(name)) return false;
        SkipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    // A run of text as scanned: where it lies and the references met in it, resolved.
    struct TextRun {
        struct Reference {
            const char* at;
            size_t length;
            uint32_t codePoint;
        };
        static constexpr size_t kKept = 8;  // more are resolved again from the text

        std::string_view raw;
        size_t references = 0;
        Reference kept[kKept];
    };

    // Scans the text up to the next "<" (or the end), resolving its references as it
    // meets them; false for what the reader leaves to the parser.
    bool ScanText(TextRun& text) {
        const char* run = p_;
        text.references = 0;
        for (;;) {
            p_ = SkipPlain(p_, end_, false);
            if (p_ == end_ || *p_ == '<') break;
            if (*p_ != '&') return false;  // a carriage return or a control character
            uint32_t cp = 0;
            const size_t length = Reference(p_, cp);
            if (length == 0) return false;
            if (text.references < TextRun::kKept) text.kept[text.references] = {p_, length, cp};
            ++text.references;
            p_ += length;
        }
        text.raw = std::string_view(run, static_cast<size_t>(p_ - run));
        return true;
    }

    // The scanned text resolved into `out` ("" when it is white space only, which the
    // parser drops), copied run by run between the references met, which are not read
    // again.
    void BuildText(const TextRun& text, std::string& out) const {
        const std::string_view raw = text.raw;
        if (text.references == 0) {
            bool space = true;
            for (size_t i = 0; space && i < raw.size(); ++i) space = IsSpace(raw[i]);
            out.clear();
            if (!space) out.append(raw.data(), raw.size());
            return;
        }
        if (text.references > TextRun::kKept) {
            Resolve(raw, true, out);
            return;
        }
        // Resolving only shortens the text: one allocation of its size holds the result.
        out.clear();
        out.reserve(raw.size());
        const char* run = raw.data();
        for (size_t i = 0; i < text.references; ++i) {
            const TextRun::Reference& r = text.kept[i];
            out.append(run, static_cast<size_t>(r.at - run));
            AppendCodePoint(out, r.codePoint);
            run = r.at + r.length;
        }
        out.append(run, static_cast<size_t>(raw.data() + raw.size() - run));
    }

    // A value or text with its references resolved.
    void Resolve(std::string_view raw, bool references, std::string& out) const {
        if (!references) {
            // Appended rather than assigned: the strings the reader fills are new, and an
            // append into one is a plain copy, without the checks of a replacement.
            out.clear();
            out.append(raw.data(), raw.size());
            return;
        }
        out.clear();
        out.reserve(raw.size());
        const char* p = raw.data();
        const char* const end = p + raw.size();
        while (p != end) {
            const void* amp = std::memchr(p, '&', static_cast<size_t>(end - p));
            const char* stop = amp ? static_cast<const char*>(amp) : end;
            out.append(p, stop);
            if (stop == end) break;
            uint32_t cp = 0;
            p = stop + Reference(stop, cp);
            AppendCodePoint(out, cp);
        }
    }

private:
    static void AppendCodePoint(std::string& out, uint32_t cp) {
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else
            Platform::AppendUtf8(out, cp);
    }

    static bool Is(char c, uint8_t kind) {
        return (kByteClass[static_cast<unsigned char>(c)] & kind) != 0;
    }
    static bool IsSpace(char c) { return Is(c, kSpaceByte); }
    static bool IsNameByte(char c) { return Is(c, kNameByte); }

    std::string_view Name() {
        const char* start = p_;
        if (p_ == end_ || !Is(*p_, kNameStartByte)) return {};
        while (p_ != end_ && IsNameByte(*p_)) ++p_;
        return std::string_view(start, static_cast<size_t>(p_ - start));
    }

    // Skips the bytes that need no attention: in a value all but quotes, "&", "<" and
    // control characters; in text all but "<", "&" and control characters other than tab
    // and line feed.
    static const char* SkipPlain(const char* p, const char* end, bool value) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"'), apostrophe = _mm_set1_epi8('\''),
                      amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                      tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                      control = _mm_set1_epi8(0x1F);
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(block, control), block);
            __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, lt));
            if (value) {
                stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(block, quote),
                                                         _mm_cmpeq_epi8(block, apostrophe)));
            } else {
                controls = _mm_andnot_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, lf)), controls);
            }
            if (const int mask = _mm_movemask_epi8(_mm_or_si128(stops, controls)))
                return p + __builtin_ctz(static_cast<unsigned>(mask));
            p += 16;
        }
#endif
        for (; p != end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '&' || c == '<') return p;
            if (value ? (c == '"' || c == '\'' || c < 0x20)
                      : (c < 0x20 && c != '\t' && c != '\n'))
                return p;
        }
        return p;
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The reference at `p` (its "&"): its length and the code point; 0 for anything but the
    // five predefined entities, "&nbsp;" where declared, and a decimal or lower-case
    // hexadecimal character reference to a character other than NUL or a surrogate.
    size_t Reference(const char* p, uint32_t& codePoint) const {
        const char* q = p + 1;
        if (q != end_ && *q == '#') {
            ++q;
            uint32_t value = 0;
            int digits = 0;
            if (q != end_ && *q == 'x') {
                ++q;
                for (int h; q != end_ && (h = HexValue(*q)) >= 0; ++q) {
                    if (++digits > 6) return 0;
                    value = value * 16 + static_cast<uint32_t>(h);
                }
            } else {
                for (; q != end_ && *q >= '0' && *q <= '9'; ++q) {
                    if (++digits > 7) return 0;
                    value = value * 10 + static_cast<uint32_t>(*q - '0');
                }
            }
            if (digits == 0 || q == end_ || *q != ';') return 0;
            if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
            codePoint = value;
            return static_cast<size_t>(q + 1 - p);
        }
        // The named ones, told apart by their first letter; each name is compared as one
        // word of known length.
        const auto named = [&](const auto& word, uint32_t value) -> size_t {
            constexpr size_t size = sizeof word - 1;
            if (static_cast<size_t>(end_ - q) < size || std::memcmp(q, word, size) != 0) return 0;
            codePoint = value;
            return size + 1;
        };
        switch (q != end_ ? *q : '\0') {
            case 'a':
                if (const size_t length = named("amp;", '&')) return length;
                return named("apos;", '\'');
            case 'l':
                return named("lt;", '<');
            case 'g':
                return named("gt;", '>');
            case 'q':
                return named("quot;", '"');
            case 'n':
                return nbsp_ ? named("nbsp;", 0xA0) : 0;
            default:
                return 0;
        }
    }

    char Peek(const char* q, size_t i) const {
        return static_cast<size_t>(end_ - q) > i ? q[i] : '\0';
    }

    const char* p_;
    const char* const end_;
    const bool nbsp_;
};

// The value of the first attribute named `name`, resolved; false when there is none.
inline bool Attribute(const Reader& reader, const RawAttribute* attributes, int count,
                      std::string_view name, std::string& out) {
    for (int i = 0; i < count; ++i) {
        if (Same(attributes[i].name, name)) {
            reader.Resolve(attributes[i].value, attributes[i].references, out);
            return true;
        }
    }
    return false;
}

// Reads the folders and entries of a message element's content into `root`, up to the end
// tag of the message element (left unread) or the end of the text. False when the content
// is outside the reader's form; `root` then holds part of it.
//
// The entries of a folder are scanned first and made in groups: the objects of a group,
// then their titles, then their texts. Each kind then lies together on the heap, and
// freeing the library frees neighbours one after the other.
template <class Entry>
bool ReadFolders(Reader& reader, LibraryFolder<Entry>& root) {
    using Dir = LibraryFolder<Entry>;
    constexpr int kCapacity = 8;
    RawAttribute attributes[kCapacity];
    // The entries and sub-folders of the open folders, stacked: each folder's go into its
    // own lists when it closes, at their final size (no growth one at a time).
    struct Open {
        Dir* dir;
        size_t items;  // where its entries start on the stack
        size_t dirs;
    };
    std::vector<Open> open{{&root, 0, 0}};
    std::vector<std::unique_ptr<Entry>> items;
    std::vector<std::unique_ptr<Dir>> dirs;
    // The entries scanned but not made yet, all of the innermost open folder.
    struct Scanned {
        RawAttribute id, title, oid;
        Reader::TextRun content;
    };
    constexpr size_t kGroup = 32;
    Scanned scanned[kGroup];
    size_t pending = 0;
    const auto make = [&] {
        if (pending == 0) return;
        auto* list = &open.back().dir->items;
        const size_t first = items.size();
        for (size_t i = 0; i < pending; ++i) {
            auto& entry = items.emplace_back(std::make_unique<Entry>());
            entry->owner = list;
            reader.Resolve(scanned[i].id.value, scanned[i].id.references, entry->id);
            reader.Resolve(scanned[i].oid.value, scanned[i].oid.references, entry->oid);
        }
        for (size_t i = 0; i < pending; ++i)
            reader.Resolve(scanned[i].title.value, scanned[i].title.references,
                           items[first + i]->Title());
        for (size_t i = 0; i < pending; ++i)
            reader.BuildText(scanned[i].content, items[first + i]->Content());
        pending = 0;
    };
    const auto close = [&] {
        make();
        const Open& o = open.back();
        o.dir->items.reserve(items.size() - o.items);
        std::move(items.begin() + static_cast<std::ptrdiff_t>(o.items), items.end(),
                  std::back_inserter(o.dir->items));
        items.resize(o.items);
        o.dir->subDirs.reserve(dirs.size() - o.dirs);
        std::move(dirs.begin() + static_cast<std::ptrdiff_t>(o.dirs), dirs.end(),
                  std::back_inserter(o.dir->subDirs));
        dirs.resize(o.dirs);
        open.pop_back();
    };
    std::string_view name;
    int count = 0;
    bool selfClosing = false;
    for (;;) {
        reader.SkipSpace();
        if (reader.Peek(0) != '<') {
            // The end of the text, or text between folders and entries.
            if (!reader.AtEnd() || open.size() != 1) return false;
            close();
            return true;
        }
        if (reader.Peek(1) == '/') {
            if (open.size() == 1) {  // the message element's end tag, left to the caller
                close();
                return true;
            }
            if (!reader.EndTag("dir")) return false;
            close();
            continue;
        }
        if (!reader.StartTag(name, attributes, kCapacity, count, selfClosing)) return false;
        if (Same(name, Entry::kElement)) {
            // The first attribute of each name, in one pass over them.
            Scanned& entry = scanned[pending];
            bool id = false, title = false, oid = false;
            for (int i = 0; i < count; ++i) {
                const RawAttribute& a = attributes[i];
                if (!id && Same(a.name, "id"))
                    entry.id = a, id = true;
                else if (!title && Same(a.name, Entry::kTitleAttribute))
                    entry.title = a, title = true;
                else if (!oid && Same(a.name, "oid"))
                    entry.oid = a, oid = true;
            }
            if (!id || !title || !oid) return false;
            entry.content.raw = {};
            entry.content.references = 0;
            if (!selfClosing &&
                (!reader.ScanText(entry.content) || !reader.EndTag(Entry::kElement)))
                return false;
            if (++pending == kGroup) make();
        } else if (Same(name, "dir")) {
            // The tree walk skips folders below its depth limit: left to it.
            if (static_cast<int>(open.size()) > LibraryXml::kMaxDepth) return false;
            make();
            Dir& dir = *open.back().dir;
            auto folder = std::make_unique<Dir>();
            if (!Attribute(reader, attributes, count, "na", folder->na)) return false;
            folder->owner = &dir.subDirs;
            Dir* opened = folder.get();
            dirs.push_back(std::move(folder));
            if (!selfClosing) open.push_back({opened, items.size(), dirs.size()});
        } else {
            return false;
        }
    }
}

}  // namespace Kestrum::Velquin::PlainLibrary
