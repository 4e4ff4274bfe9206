#include "protocol/down/ElementSplitter.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "protocol/down/MessageStamp.h"

namespace Kestrum::Velquin {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The attribute `name` of the attributes text of a start tag whose syntax breaks, read by
// the text alone: `name` after a blank, then "=" (blanks around it allowed). The value is
// what stands between the quotes after it, or empty when it is not quoted whole. False when
// there is no such attribute.
bool AttributeByText(std::string_view attributes, std::string_view name, size_t& valueAt,
                     size_t& valueSize) {
    for (size_t at = 0; (at = attributes.find(name, at)) != std::string_view::npos; ++at) {
        if (at == 0 || !IsBlank(attributes[at - 1])) continue;
        size_t p = at + name.size();
        while (p < attributes.size() && IsBlank(attributes[p])) ++p;
        if (p == attributes.size() || attributes[p] != '=') continue;
        ++p;
        while (p < attributes.size() && IsBlank(attributes[p])) ++p;
        valueAt = std::min(p + 1, attributes.size());
        valueSize = 0;
        if (p < attributes.size() && (attributes[p] == '"' || attributes[p] == '\'')) {
            const size_t close = attributes.find(attributes[p], p + 1);
            if (close != std::string_view::npos) valueSize = close - p - 1;
        }
        return true;
    }
    return false;
}

}  // namespace

size_t ElementSplitter::Search::Find(std::string_view text, size_t p) const {
    return anyOf_ ? text.find_first_of(what_, p) : text.find(what_, p);
}

size_t ElementSplitter::Search::From(std::string_view text, size_t p, size_t& read) {
    if (known_ && p >= from_ && p <= at_) return at_;
    size_t found;
    if (known_ && p < from_) {
        // Only what lies before the last search is new (a terminator may begin just before
        // it and end inside it).
        const size_t stop = std::min(text.size(), from_ + (anyOf_ ? 0 : what_.size() - 1));
        found = Find(text.substr(0, stop), p);
        read += stop - p;
        if (found == std::string_view::npos) found = at_;
    } else {
        found = Find(text, p);
        const size_t stop = found == std::string_view::npos ? text.size() : found;
        read += stop > p ? stop - p : 0;
    }
    known_ = true;
    from_ = p;
    at_ = found;
    return found;
}

std::string_view ElementSplitter::NameAt(size_t p) const {
    size_t end = p;
    while (end < t_.size() && IsNameChar(t_[end])) ++end;
    return t_.substr(p, end - p);
}

std::string_view ElementSplitter::NameOf(const Mark& mark) const {
    return NameAt(mark.at + (mark.type == Mark::kEnd ? 2 : 1));
}

// At "<" and a name: the start tag as the parser reads it, "<name", then attributes each
// after blanks (name, "=", a quoted value, blanks allowed around "="), then ">" or "/>". A
// quoted value may hold "<" and ">". Anything else breaks the tag there.
void ElementSplitter::ReadStartTag(Mark& mark) {
    const auto skipBlanks = [&](size_t p) {
        while (p < t_.size() && IsBlank(t_[p])) ++p;
        return p;
    };
    // The first `tp` value, as the first `tm` value is kept in the mark.
    size_t tpAt = 0;
    size_t tpSize = kNone;
    const auto stamp = [&] {
        const auto value = [&](size_t at, size_t size) {
            return size == kNone ? std::string_view() : t_.substr(at, size);
        };
        if (MessageStamp::Of(value(tpAt, tpSize), value(mark.tmAt, mark.tmSize)))
            mark.flags |= Mark::kStamped;
    };
    size_t p = mark.at + 1 + NameAt(mark.at + 1).size();
    size_t segment = mark.at;  // where the bytes not yet counted begin
    bool cut = false;
    for (;;) {
        const size_t beforeBlanks = p;
        p = skipBlanks(p);
        const char c = p < t_.size() ? t_[p] : '\0';
        if (c == '>' || (c == '/' && p + 1 < t_.size() && t_[p + 1] == '>')) {
            if (c == '/') mark.flags |= Mark::kEmpty;
            mark.flags |= Mark::kRead;
            mark.next = static_cast<uint32_t>(p + (c == '/' ? 2 : 1));
            read_ += mark.next - segment;
            stamp();
            return;
        }
        if (p == beforeBlanks || !IsNameStart(c)) break;
        const std::string_view attribute = NameAt(p);
        p = skipBlanks(p + attribute.size());
        if (p >= t_.size() || t_[p] != '=') break;
        p = skipBlanks(p + 1);
        const bool type = attribute == "tp" && tpSize == kNone;
        const bool time = attribute == "tm" && mark.tmSize == kNone;
        if (type) {
            tpAt = std::min(p + 1, t_.size());
            tpSize = 0;
        }
        if (time) {
            mark.tmAt = static_cast<uint32_t>(std::min(p + 1, t_.size()));
            mark.tmSize = 0;
        }
        if (p >= t_.size() || (t_[p] != '"' && t_[p] != '\'')) break;
        read_ += p + 1 - segment;
        const size_t close = Find(t_[p] == '"' ? doubleQuote_ : singleQuote_, p + 1);
        if (close == std::string_view::npos) {
            cut = true;
            segment = p = t_.size();
            break;
        }
        if (type) tpSize = close - p - 1;
        if (time) mark.tmSize = static_cast<uint32_t>(close - p - 1);
        segment = p = close + 1;
    }
    // Broken at `p`: a `tm` and a `tp` after it still count, read by the text up to the first
    // "<" or ">".
    read_ += p - segment;
    if (p >= t_.size()) cut = true;
    if (!cut && (mark.tmSize == kNone || tpSize == kNone)) {
        const size_t stop = std::min(Find(tagStop_, p), t_.size());
        const std::string_view rest = t_.substr(p, stop - p);
        size_t valueAt = 0;
        size_t valueSize = 0;
        if (mark.tmSize == kNone && AttributeByText(rest, "tm", valueAt, valueSize)) {
            mark.tmAt = static_cast<uint32_t>(p + valueAt);
            mark.tmSize = static_cast<uint32_t>(valueSize);
        }
        if (tpSize == kNone && AttributeByText(rest, "tp", valueAt, valueSize)) {
            tpAt = p + valueAt;
            tpSize = valueSize;
        }
    }
    if (cut) mark.flags |= Mark::kCut;
    mark.next = mark.at + 1;
    stamp();
}

// At "</": "</name", blanks, ">".
void ElementSplitter::ReadEndTag(Mark& mark) {
    const size_t name = mark.at + 2;
    size_t p = name + NameAt(name).size();
    const bool named = p > name;
    while (p < t_.size() && IsBlank(t_[p])) ++p;
    read_ += p + 1 - mark.at;
    if (named && p < t_.size() && t_[p] == '>') {
        mark.flags |= Mark::kRead;
        mark.next = static_cast<uint32_t>(p + 1);
        return;
    }
    if (p >= t_.size()) mark.flags |= Mark::kCut;
    mark.next = mark.at + 1;
}

// At "<!" or "<?": the comment, CDATA section, processing instruction or document type that
// starts there, up to its terminator.
void ElementSplitter::ReadSpecial(Mark& mark) {
    const size_t p = mark.at;
    const std::string_view rest = t_.substr(p);
    const auto past = [&](Search& search, size_t from, size_t size) {
        const size_t at = Find(search, from);
        return at == std::string_view::npos ? at : at + size;
    };
    size_t after;
    if (rest.starts_with("<!--")) {
        after = past(commentEnd_, p + 4, 3);
    } else if (rest.starts_with("<![CDATA[")) {
        after = past(cdataEnd_, p + 9, 3);
    } else if (rest.starts_with("<?")) {
        after = past(instructionEnd_, p + 2, 2);
    } else {
        const size_t stop = Find(declarationStop_, p + 2);
        if (stop == std::string_view::npos || t_[stop] == '>') {
            after = past(tagEnd_, p + 2, 1);
        } else {
            const size_t subset = Find(subsetEnd_, stop);
            after = subset == std::string_view::npos ? subset : past(tagEnd_, subset, 1);
        }
    }
    read_ += std::min<size_t>(rest.size(), 9);
    if (after == std::string_view::npos) {
        mark.flags |= Mark::kCut;
        mark.next = mark.at + 1;
    } else {
        mark.flags |= Mark::kRead;
        mark.next = static_cast<uint32_t>(after);
    }
}

// Reads the text from its start as a parser would, keeping a mark for each "<" that begins
// markup: a piece read whole is passed over, one that is not is passed at its "<".
void ElementSplitter::ReadMarks() {
    size_t from = 0;
    for (;;) {
        const size_t p = t_.find('<', from);
        read_ += (p == std::string_view::npos ? t_.size() : p) - from;
        if (p == std::string_view::npos) return;
        const char c = p + 1 < t_.size() ? t_[p + 1] : '\0';
        Mark mark{};
        mark.at = static_cast<uint32_t>(p);
        if (c == '!' || c == '?') {
            mark.type = Mark::kSpecial;
            ReadSpecial(mark);
        } else if (c == '/') {
            mark.type = Mark::kEnd;
            ReadEndTag(mark);
        } else if (IsNameStart(c)) {
            mark.type = Mark::kStart;
            ReadStartTag(mark);
        } else {
            from = p + 1;  // a "<" that begins no markup
            continue;
        }
        marks_.push_back(mark);
        from = mark.next;
    }
}

// Each start tag's own end tag: the end tag of its name at which the count of that name's
// start and end tags after it comes back to nought. That is the end tag that takes it off a
// stack of the open start tags of its name, so one pass finds them all. A start tag that is
// broken still counts (its element goes on after it); an end tag that is broken does not.
void ElementSplitter::MatchEnds() {
    std::unordered_map<std::string_view, std::vector<uint32_t>> open;
    for (uint32_t i = 0; i < marks_.size(); ++i) {
        Mark& mark = marks_[i];
        if (mark.type == Mark::kStart && !(mark.flags & Mark::kEmpty)) {
            open[NameOf(mark)].push_back(i);
        } else if (mark.type == Mark::kEnd && (mark.flags & Mark::kRead)) {
            const auto it = open.find(NameOf(mark));
            if (it == open.end() || it->second.empty()) continue;
            marks_[it->second.back()].end = i;
            it->second.pop_back();
        }
    }
}

// The mark of the last end tag of `name` after mark `after`, or kNone.
size_t ElementSplitter::LastEndOf(std::string_view name, size_t after) const {
    for (size_t i = marks_.size(); i-- > after + 1;) {
        const Mark& mark = marks_[i];
        if (mark.type == Mark::kEnd && (mark.flags & Mark::kRead) && NameOf(mark) == name) return i;
    }
    return kNone;
}

// The first message start after mark `after`, or kNone.
size_t ElementSplitter::NextMessage(size_t after) const {
    const auto it =
        std::upper_bound(messages_.begin(), messages_.end(), static_cast<uint32_t>(after));
    return it == messages_.end() ? kNone : *it;
}

std::vector<ElementSplitter::Piece> ElementSplitter::Split(
    const std::function<bool(std::string_view)>& loads) {
    std::vector<Piece> pieces;
    if (t_.size() >= kNone) return pieces;  // positions are kept in 32 bits
    marks_.clear();                         // a second split reads the text again
    messages_.clear();
    ReadMarks();
    MatchEnds();
    // Only a start tag with what every message carries, a `tp` and a `tm` that read as
    // numbers, is a message: a batch root stamped with a `tm` of its own is none, whatever its
    // name. The messages' name is that of the first one.
    const auto stamped = [](const Mark& mark) {
        return mark.type == Mark::kStart && (mark.flags & Mark::kStamped);
    };
    const auto first = std::find_if(marks_.begin(), marks_.end(), stamped);
    if (first != marks_.end()) {
        const std::string_view name = NameOf(*first);
        for (uint32_t i = 0; i < marks_.size(); ++i) {
            if (!stamped(marks_[i]) || NameOf(marks_[i]) != name) continue;
            marks_[i].flags |= Mark::kMessage;
            messages_.push_back(i);
        }
    }

    const auto span = [&](size_t from, size_t to) { return t_.substr(from, to - from); };
    // Only a message's `tm` is a time stamp.
    const auto tmOf = [&](const Mark& mark) {
        return stamped(mark) ? t_.substr(mark.tmAt, mark.tmSize) : std::string_view();
    };
    bool rootOpen = false;
    size_t rootEnd = kNone;
    size_t stray = kNone;  // an end tag at the top not yet followed by a piece
    const auto flushStray = [&](size_t at) {
        if (stray == kNone) return;
        pieces.push_back({Kind::kBroken, span(marks_[stray].at, at), {}});
        stray = kNone;
    };
    for (size_t i = 0; i < marks_.size();) {
        const Mark& mark = marks_[i];
        if (mark.type == Mark::kSpecial) {
            // Before the root, one never closed is passed over at its "<": the root may stand
            // inside it.
            if ((mark.flags & Mark::kRead) || !rootOpen) {
                ++i;
                continue;
            }
            flushStray(mark.at);
            const size_t next = NextMessage(i);
            if (next == kNone) return pieces;  // the text ends inside it
            pieces.push_back({Kind::kBroken, span(mark.at, marks_[next].at), {}});
            i = next;
            continue;
        }
        if (mark.type == Mark::kEnd) {
            if (mark.flags & Mark::kCut) return pieces;
            if (rootOpen && stray == kNone) stray = i;
            ++i;
            continue;
        }
        if (!rootOpen && !(mark.flags & Mark::kMessage)) {
            if (mark.flags & Mark::kCut) return pieces;  // the text ends inside the root's tag
            if (mark.flags & Mark::kEmpty) {
                pieces.push_back({Kind::kBroken, span(mark.at, mark.next), {}});
            } else {
                rootOpen = true;
                rootEnd = LastEndOf(NameOf(mark), i);
            }
            ++i;
            continue;
        }
        flushStray(mark.at);
        const bool empty = (mark.flags & Mark::kEmpty) != 0;
        if (empty || (mark.end != kNone && (rootEnd == kNone || mark.end < rootEnd))) {
            const std::string_view piece = span(mark.at, empty ? mark.next : marks_[mark.end].next);
            read_ += piece.size();  // loaded
            pieces.push_back({loads(piece) ? Kind::kWhole : Kind::kBroken, piece, tmOf(mark)});
            i = empty ? i + 1 : mark.end + 1;
            continue;
        }
        const size_t next = NextMessage(i);
        if (next != kNone) {
            pieces.push_back({Kind::kBroken, span(mark.at, marks_[next].at), tmOf(mark)});
            i = next;
            continue;
        }
        if (rootEnd != kNone && rootEnd > i)
            pieces.push_back({Kind::kBroken, span(mark.at, marks_[rootEnd].at), tmOf(mark)});
        else
            pieces.push_back({Kind::kCutShort, t_.substr(mark.at), tmOf(mark)});
        return pieces;
    }
    return pieces;
}

}  // namespace Kestrum::Velquin
