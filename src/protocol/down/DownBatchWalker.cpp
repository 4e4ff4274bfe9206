#include "protocol/down/DownBatchWalker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/ServerXml.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

constexpr int32_t kOrderInfo = 870;

// One element filed in pass 1, with its `tp` and `tm` already converted (pass 1 skips an
// element when either does not convert, so every filed element has both) and its place in
// the batch.
struct FiledElement {
    int32_t tp;
    int64_t tm;
    uint32_t index;
};

// The sort key of the filed element at `index`: ascending code, then filing order (which is
// document order). Sorting these plain numbers is much cheaper than sorting the elements.
uint64_t FilingKey(int32_t tp, size_t index) {
    const uint32_t biased = static_cast<uint32_t>(tp) ^ 0x80000000u;  // signed order
    return (static_cast<uint64_t>(biased) << 32) | static_cast<uint32_t>(index);
}

// Fills `keys` with the filing keys of `filed` in ascending order. A batch holds only a few
// distinct codes, so the elements are counted per code and each key is placed after those of
// smaller codes (filing order kept within a code): one pass instead of a sort. A batch of
// many distinct codes is sorted.
void OrderByCode(const std::vector<FiledElement>& filed, std::vector<uint64_t>& keys) {
    keys.resize(filed.size());
    constexpr size_t kMaxCodes = 32;
    std::array<int32_t, kMaxCodes> codes;
    std::array<size_t, kMaxCodes> next{};  // a count per code, then where its next key goes
    size_t codeCount = 0;
    bool few = true;
    for (const FiledElement& e : filed) {
        size_t c = 0;
        while (c < codeCount && codes[c] != e.tp) ++c;
        if (c == codeCount) {
            if (codeCount == kMaxCodes) {
                few = false;
                break;
            }
            codes[codeCount++] = e.tp;
        }
        ++next[c];
    }
    if (!few) {
        for (size_t i = 0; i < filed.size(); ++i) keys[i] = FilingKey(filed[i].tp, i);
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::array<size_t, kMaxCodes> byCode;  // code slots in ascending code
    for (size_t c = 0; c < codeCount; ++c) byCode[c] = c;
    std::sort(byCode.begin(), byCode.begin() + static_cast<std::ptrdiff_t>(codeCount),
              [&](size_t a, size_t b) { return codes[a] < codes[b]; });
    size_t start = 0;
    for (size_t k = 0; k < codeCount; ++k) {
        const size_t count = next[byCode[k]];
        next[byCode[k]] = start;
        start += count;
    }
    for (size_t i = 0; i < filed.size(); ++i) {
        size_t c = 0;
        while (codes[c] != filed[i].tp) ++c;
        keys[next[c]++] = FilingKey(filed[i].tp, i);
    }
}

// True when the node's XML text would be empty (a text node without text); such nodes
// are skipped.
bool SerialisesEmpty(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata && *node.value() == '\0';
}

// An element of the batch whose `tp` or `tm` is missing or no number: there is no message
// to make of it, so it is left out alone.
void LogSkippedElement(uint32_t index, const char* attribute, std::string_view value) {
    constexpr size_t kShownBytes = 40;
    Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                "skipped node " + std::to_string(index + 1) + " of the batch: its " + attribute +
                    " \"" + MaskSecrets(value.substr(0, kShownBytes)) +
                    "\" is missing or not a number");
}

void LogDroppedElement(const char* message) {
    Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                "Parse a node of the down xml document with an exception,just ignore it");
    Log().Error(std::string("recive message error ") + message, "");
}

// Makes room for `count` entries in the object of a group code, so that filling it does
// not move the entries made so far again and again.
void ReserveGroup(LMDownMessage& group, size_t count) {
    if (auto* chaters = dynamic_cast<ChaterInfoGroup*>(&group))
        chaters->items.reserve(count);
    else if (auto* operators = dynamic_cast<OperatorStatusInfoGroup*>(&group))
        operators->items.reserve(count);
    else if (auto* trusted = dynamic_cast<TrustfulVisitorGroup*>(&group))
        trusted->items.reserve(count);
    else if (auto* numbers = dynamic_cast<OperatorChatNumberGroup*>(&group))
        numbers->items.reserve(count);
}

}  // namespace

// What the walk does to a message object that the classes do not.
struct DownBatchAccess {
    // RestoreElement without converting `tp` and `tm` again, and the batch's base URL.
    static void Fill(LMDownMessage& message, const DownElement& element, int32_t tp, int64_t tm,
                     const std::shared_ptr<const std::string>& baseUrl) {
        message.RestoreConvertedElement(element, tp, tm);
        if (baseUrl) message.serverUrl_ = baseUrl;
    }
};

namespace {

// What a walk needs besides the objects it makes, kept by each receiving thread from batch
// to batch so that a batch does not allocate it again; given back after an unusually large
// batch. A sink never walks another batch from inside a walk, so one per thread is enough.
struct WalkScratch {
    FlatBatch reader;
    std::vector<FiledElement> filed;
    std::vector<uint64_t> keys;

    static WalkScratch& OfThisThread() {
        thread_local WalkScratch scratch;
        return scratch;
    }
};

class WalkScratchScope {
public:
    WalkScratchScope() : scratch_(WalkScratch::OfThisThread()) {
        scratch_.filed.clear();
        scratch_.keys.clear();
    }
    ~WalkScratchScope() {
        scratch_.reader.Clear();
        const size_t footprint = scratch_.reader.Footprint() +
                                 scratch_.filed.capacity() * sizeof(FiledElement) +
                                 scratch_.keys.capacity() * sizeof(uint64_t);
        if (footprint > kKeptFootprint) scratch_ = WalkScratch();
    }
    WalkScratch& Get() { return scratch_; }

private:
    static constexpr size_t kKeptFootprint = 4u << 20;
    WalkScratch& scratch_;
};

// Pass 1 and pass 2 over the elements of one batch, in the parser's tree or read by the
// fast reader. `Batch` gives:
//   size_t NodeCount();                 the number of the root's child nodes
//   template <class F> void ForEach(F); F(index, tpText, tmText, skipped) per child node
//   DownElement Element(index);          the element at `index`
template <class Batch>
void Deliver(Batch& batch, DownBatchSink& sink, WalkScratch& scratch) {
    // Fills one object from a filed element (RestoreElement without converting `tp` and
    // `tm` again) and stamps it with the base URL, which every object of the batch shares.
    std::shared_ptr<const std::string> baseUrl;
    const auto fill = [&](LMDownMessage& message, uint32_t index, int32_t tp, int64_t tm) {
        const DownElement element = batch.Element(index);
        DownBatchAccess::Fill(message, element, tp, tm, baseUrl);
    };

    // Pass 1: time stamps, skill lists at once, every other element filed with its code.
    // Each `tp` and `tm` is read and converted once here; pass 2 reuses them. A node whose
    // `tm` is no number gives neither a time stamp nor a message; one whose `tp` is no
    // number gives its time stamp only. Either is skipped alone, as is a skill list that
    // fails: the rest of the batch is delivered.
    std::vector<FiledElement>& filed = scratch.filed;
    filed.reserve(batch.NodeCount());
    batch.ForEach(
        [&](uint32_t index, std::string_view tpText, std::string_view tmText, bool skipped) {
            if (skipped) return;
            int64_t tm = 0;
            if (!AttributeReader::TryInt64(tmText, tm)) {
                LogSkippedElement(index, "tm", tmText);
                return;
            }
            if (!sink.IsPlausibleTime(tm)) return;
            sink.SetLastMsgTime(tm);
            int32_t tp = 0;
            if (!AttributeReader::TryInt32(tpText, tp)) {
                LogSkippedElement(index, "tp", tpText);
                return;
            }
            if (tp != SKILLS::kType) {
                filed.push_back({tp, tm, index});
                return;
            }
            sink.WaitForMainWindow();
            auto skills = std::make_unique<SKILLS>();
            try {
                fill(*skills, index, tp, tm);  // without server URL: baseUrl is not read yet
            } catch (const std::exception& error) {
                LogDroppedElement(error.what());
                return;
            } catch (...) {
                LogDroppedElement("unknown error");
                return;
            }
            sink.SendSkills(std::move(skills));
        });
    std::vector<uint64_t>& keys = scratch.keys;
    OrderByCode(filed, keys);
    const auto element = [&filed](uint64_t key) -> const FiledElement& {
        return filed[static_cast<uint32_t>(key)];
    };

    // Pass 2: by ascending code.
    sink.ExpectMessages(filed.size());
    sink.WaitForMainWindow();
    baseUrl = std::make_shared<const std::string>(sink.GetBaseUrl());
    const size_t nodeCount = batch.NodeCount();
    for (auto first = keys.begin(); first != keys.end();) {
        const int32_t tp = element(*first).tp;
        const auto last =
            std::find_if(first, keys.end(), [&](uint64_t key) { return element(key).tp != tp; });
        if (DownMessageFactory::IsGroupCode(tp)) {
            if (tp == kOrderInfo) Log().Debug("LM_D_TYPE_ORDERINFO = ", "870");
            std::unique_ptr<LMDownMessage> group = DownMessageFactory::Create(tp);
            ReserveGroup(*group, static_cast<size_t>(last - first));
            // An entry that fails is taken out of the group again and dropped alone.
            size_t entries = 0;
            for (auto key = first; key != last; ++key) {
                const FiledElement& e = element(*key);
                try {
                    fill(*group, e.index, e.tp, e.tm);
                    ++entries;
                } catch (const std::exception& error) {
                    LogDroppedElement(error.what());
                } catch (...) {
                    LogDroppedElement("unknown error");
                }
            }
            if (entries > 0) sink.Send(std::move(group));
        } else {
            for (auto key = first; key != last; ++key) {
                const FiledElement& e = element(*key);
                // One element of a one-by-one code: made, filled, stamped and delivered.
                try {
                    if (auto message = DownMessageFactory::Create(tp)) {
                        fill(*message, e.index, tp, e.tm);
                        if (DownMessageFactory::IsPostedCode(tp))
                            sink.Post(std::move(message));
                        else
                            sink.Send(std::move(message));
                    }
                    sink.AfterElement(tp, nodeCount);
                } catch (const std::exception& error) {
                    LogDroppedElement(error.what());
                } catch (...) {
                    LogDroppedElement("unknown error");
                }
            }
        }
        first = last;
    }
}

// A batch in the parser's tree: every child node of the root, text nodes and comments too
// (a text node without text is skipped; any other one has no numeric `tp` and `tm`).
class TreeBatch {
public:
    // The first `limit` child nodes of `root` (all of them by default).
    explicit TreeBatch(const pugi::xml_node& root, size_t limit = SIZE_MAX) {
        for (pugi::xml_node node = root.first_child(); node && nodes_.size() < limit;
             node = node.next_sibling())
            nodes_.push_back(node);
    }
    size_t NodeCount() const { return nodes_.size(); }
    template <class F>
    void ForEach(F f) const {
        for (uint32_t i = 0; i < nodes_.size(); ++i) {
            const pugi::xml_node& node = nodes_[i];
            f(i, node.attribute("tp").value(), node.attribute("tm").value(), SerialisesEmpty(node));
        }
    }
    DownElement Element(uint32_t index) const { return DownElement(nodes_[index]); }

private:
    std::vector<pugi::xml_node> nodes_;
};

// A batch read by the fast reader: only elements.
class FastBatch {
public:
    explicit FastBatch(const FlatBatch& batch) : batch_(batch) {}
    size_t NodeCount() const { return batch_.Elements().size(); }
    template <class F>
    void ForEach(F f) const {
        const auto elements = batch_.Elements();
        for (uint32_t i = 0; i < elements.size(); ++i) f(i, elements[i].tp, elements[i].tm, false);
    }
    DownElement Element(uint32_t index) const {
        const FlatElement& element = batch_.Elements()[index];
        return DownElement(element, batch_.Attributes(element));
    }

private:
    const FlatBatch& batch_;
};

// A search of the text for one terminator ("-->", "]]>", "?>", ">", a quote) that keeps its
// last answer. The text does not change, so a search that starts between where the last one
// started and what it found has the same answer, and one that starts before it reads only up
// to where the last one started: however many elements leave a comment, CDATA section or
// quote open, the text is read about once for each terminator.
class TerminatorSearch {
public:
    // `anyOf`: any one byte of `what` ends the search, else `what` as a whole.
    TerminatorSearch(std::string_view what, bool anyOf) : what_(what), anyOf_(anyOf) {}

    // Where the first terminator at or after `p` starts, or npos; `read` grows by the bytes
    // searched.
    size_t From(std::string_view text, size_t p, size_t& read) {
        if (known_ && p >= from_ && p <= at_) return at_;
        size_t found;
        if (known_ && p < from_) {
            // Only what lies before the last search is new (a terminator may begin just
            // before it and end inside it).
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

private:
    size_t Find(std::string_view text, size_t p) const {
        return anyOf_ ? text.find_first_of(what_, p) : text.find(what_, p);
    }

    std::string_view what_;
    bool anyOf_;
    bool known_ = false;
    size_t from_ = 0;
    size_t at_ = 0;
};

// The top-level elements of a batch found in its text without loading it, for a reply that
// does not load as one document. The messages' element name is the one whose start tags
// carry a `tm` most often (on every known server "m"), and each such start tag is the start
// of a message, wherever it stands. The root is the first element that is neither empty nor
// a message: an empty element before it is a broken piece of its own, and a message before
// it is a message (a reply of bare messages has no root).
//
// Each top-level element is read by its tags. One whose tags balance (each end tag closes
// the element opened last) is one element with everything it holds, elements of the
// messages' name included: whole when it loads by itself, else one broken piece. It is
// broken only up to the next message start or element of its own name instead when a
// message start inside it is hidden in a comment, CDATA section, instruction or quote (a
// piece left open there swallowed messages), or when it is no message and holds one. An
// element whose tags do not balance (an end tag missing or wrong, a piece the text ends
// inside of) is broken and ends where the next message starts, or the next element of its
// own name, whatever it left open: a broken piece loses only itself, never a message after
// it. A comment, CDATA section, instruction or document type between messages that hides
// the start of a message, or that the text ends inside of, is broken up to that start. An
// end tag between messages (a stray one, or the root's) is skipped. An element the text ends
// inside of, with nothing after it (a reply cut short), is neither whole nor broken.
//
// Every markup token of the text (a start or end tag, a comment or the like) is read at
// most once, and how the content read from a token on ends is kept for that token, so
// that a piece read again after a broken one costs nothing more: the split reads the text
// a bounded number of times over, however its pieces nest or break.
class ElementSplitter {
public:
    explicit ElementSplitter(std::string_view text) : t_(text) {}

    // Calls whole(span) for each whole element (loads(span) tells whether a span loads by
    // itself) and broken(span) for each broken piece and each stray end tag that messages
    // follow, in document order.
    template <class Loads, class Whole, class Broken>
    void Split(Loads loads, Whole whole, Broken broken) {
        if (t_.size() >= kNone) return;  // positions are kept in 32 bits
        Index();
        size_t p = OpenRoot(broken);
        if (p == std::string_view::npos) return;
        std::string_view lastName;              // of the last top-level element
        size_t stray = std::string_view::npos;  // a top-level end tag not yet followed
        while ((p = t_.find('<', p)) != std::string_view::npos) {
            const uint32_t i = TokenAt(p);
            if (i == kNone) {
                ++p;  // a "<" that begins no markup, between messages
                continue;
            }
            const Token& token = Read(i);
            const size_t after = token.after == kOpen ? std::string_view::npos : token.after;
            if (KindOf(token) == kSpecial) {
                const size_t end = after == std::string_view::npos ? t_.size() : after;
                const size_t next = NextResync(p + 1, end, lastName);
                if (next != std::string_view::npos) {
                    broken(t_.substr(p, next - p));
                    p = next;
                    continue;
                }
                if (after == std::string_view::npos) return;
                p = after;
                continue;
            }
            if (KindOf(token) == kEnd) {
                // The root's end tag, or a stray one when a message follows it.
                if (after == std::string_view::npos) return;
                if (stray == std::string_view::npos) stray = p;
                p = after;
                continue;
            }
            if (stray != std::string_view::npos) {
                broken(t_.substr(stray, p - stray));
                stray = std::string_view::npos;
            }
            const std::string_view name = NameAt(p + 1);
            lastName = name;
            const size_t next = NextResync(p + 1, t_.size(), name);
            if (Balance(i) == kClosed) {
                const size_t end = CloseEnd(i);
                const size_t inside = CountMessages(p + 1, end);
                if (inside == MessagesIn(i) && (IsMessage(i) || inside == 0)) {
                    const std::string_view span = t_.substr(p, end - p);
                    read_ += span.size();  // loaded
                    if (loads(span))
                        whole(span);
                    else
                        broken(span);
                    p = end;
                    continue;
                }
                // A message start hidden inside it, or a message inside an element that is
                // none: broken up to the first message start inside it (or start of its name).
                broken(t_.substr(p, next - p));
                p = next;
                continue;
            }
            if (next != std::string_view::npos) {
                broken(t_.substr(p, next - p));
                p = next;
                continue;
            }
            // It runs to the end of the text: broken when the root's end tag follows its
            // start, else the reply was cut short inside it.
            const size_t rootEnd = RootEndAfter(p);
            if (rootEnd != std::string_view::npos) broken(t_.substr(p, rootEnd - p));
            return;
        }
    }

    // The bytes the split has read: by its reads of tags, its loads and its searches for
    // terminators.
    size_t BytesRead() const { return read_; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;       // no token; also "not known yet"
    static constexpr uint32_t kOpen = UINT32_MAX - 1;   // the text ends inside the token
    static constexpr uint32_t kFails = UINT32_MAX - 2;  // content that holds an unbalanced tag
    static constexpr uint32_t kCut = UINT32_MAX - 3;    // content the text ends inside of

    // Token kinds and states, in Token::flags.
    static constexpr uint8_t kStart = 0, kEnd = 1, kSpecial = 2, kKindMask = 3;
    static constexpr uint8_t kRead = 4;      // kind and `after` are known
    static constexpr uint8_t kEmpty = 8;     // a start tag that closes itself ("<x/>")
    static constexpr uint8_t kMessage = 16;  // a message start
    // How the element of a start tag ends, once read.
    static constexpr uint8_t kClosed = 1 << 5, kUnbalanced = 2 << 5, kCutShort = 3 << 5,
                             kShapeMask = 3 << 5;

    // A "<" that begins markup: a start or end tag, a comment, CDATA section, instruction or
    // document type.
    struct Token {
        explicit Token(size_t position) : at(static_cast<uint32_t>(position)) {}
        uint32_t at;
        uint32_t after = kNone;  // past the token; kOpen when the text ends inside it
        // Where the content read from this token on, at the token's own level, ends: the
        // end tag it meets (a token below kCut), kFails or kCut; kNone until read.
        // `messages` counts the message starts among and inside the elements it passes.
        uint32_t reach = kNone;
        uint32_t messages = 0;
        uint8_t flags = 0;
    };

    static uint8_t KindOf(const Token& token) { return token.flags & kKindMask; }
    uint8_t ShapeOf(uint32_t i) const { return tokens_[i].flags & kShapeMask; }
    bool IsMessage(uint32_t i) const { return (tokens_[i].flags & kMessage) != 0; }

    char At(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsNameStart(char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' ||
               u >= 0x80;
    }
    static bool IsNameChar(char c) {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    // Whether `attributes`, the text of a start tag after its name, has a `tm` attribute.
    static bool CarriesTime(std::string_view attributes) {
        for (size_t at = 0; (at = attributes.find("tm", at)) != std::string_view::npos; ++at) {
            if (at == 0 || !IsBlank(attributes[at - 1])) continue;
            size_t after = at + 2;
            while (after < attributes.size() && IsBlank(attributes[after])) ++after;
            if (after < attributes.size() && attributes[after] == '=') return true;
        }
        return false;
    }
    size_t ReadName(size_t p, std::string_view& name) const {
        const size_t from = p;
        while (p < t_.size() && IsNameChar(t_[p])) ++p;
        name = t_.substr(from, p - from);
        return p;
    }
    std::string_view NameAt(size_t p) const {
        std::string_view name;
        ReadName(p, name);
        return name;
    }
    // Whether the start tag whose name ends at `p` has a `tm` attribute, by the text up to
    // its first ">" or "<".
    bool StartTagCarriesTime(size_t p) const {
        const size_t stop = std::min(t_.find_first_of("<>", p), t_.size());
        return CarriesTime(t_.substr(p, stop - p));
    }
    // The markup tokens of the text in ascending order; where "<" and a name stand, by name
    // (the starts of elements by the text alone, wherever they stand: in a comment, a CDATA
    // section or a quote too), and which of them are message starts.
    void Index() {
        for (size_t p = 0; (p = t_.find('<', p)) != std::string_view::npos; ++p) {
            const char c = At(p + 1);
            if (c == '/' || c == '!' || c == '?') tokens_.emplace_back(p);
            if (!IsNameStart(c)) continue;
            tokens_.emplace_back(p);
            std::string_view found;
            const size_t nameEnd = ReadName(p + 1, found);
            Starts& starts = starts_[found];
            starts.all.push_back(p);
            if (StartTagCarriesTime(nameEnd)) starts.timed.push_back(p);
        }
        for (const auto& entry : starts_) {
            const std::vector<size_t>& timed = entry.second.timed;
            if (timed.empty()) continue;
            if (!messages_ || timed.size() > messages_->size() ||
                (timed.size() == messages_->size() && timed.front() < messages_->front()))
                messages_ = &timed;
        }
        if (messages_)
            for (const size_t at : *messages_) tokens_[TokenAt(at)].flags |= kMessage;
    }
    // The first token at or after `p`, or kNone.
    uint32_t NextToken(size_t p) const {
        const auto it = std::lower_bound(tokens_.begin(), tokens_.end(), p,
                                         [](const Token& t, size_t at) { return t.at < at; });
        return it == tokens_.end() ? kNone : static_cast<uint32_t>(it - tokens_.begin());
    }
    // The token at `p`, or kNone when no markup begins there.
    uint32_t TokenAt(size_t p) const {
        const uint32_t i = NextToken(p);
        return i != kNone && tokens_[i].at == p ? i : kNone;
    }
    const std::vector<size_t>& StartsOf(std::string_view name) const {
        static const std::vector<size_t> kNoStarts;
        const auto it = starts_.find(name);
        return it == starts_.end() ? kNoStarts : it->second.all;
    }
    static size_t FirstIn(const std::vector<size_t>& starts, size_t from, size_t to) {
        const auto it = std::lower_bound(starts.begin(), starts.end(), from);
        return it != starts.end() && *it < to ? *it : std::string_view::npos;
    }
    // The first start of `name` in [from, to) by the text alone, or npos.
    size_t NextStart(size_t from, size_t to, std::string_view name) const {
        return FirstIn(StartsOf(name), from, to);
    }
    // The first message start in [from, to), or npos.
    size_t NextMessage(size_t from, size_t to) const {
        return messages_ ? FirstIn(*messages_, from, to) : std::string_view::npos;
    }
    // The message starts in [from, to) by the text alone.
    size_t CountMessages(size_t from, size_t to) const {
        if (!messages_) return 0;
        return static_cast<size_t>(std::lower_bound(messages_->begin(), messages_->end(), to) -
                                   std::lower_bound(messages_->begin(), messages_->end(), from));
    }
    // Where a broken piece that starts before `from` ends: at the first message start or
    // start of `own` (the broken element's name, when it has one) in [from, to), or npos.
    size_t NextResync(size_t from, size_t to, std::string_view own) const {
        const size_t message = NextMessage(from, to);
        if (own.empty()) return message;
        return std::min(message, NextStart(from, to, own));
    }

    size_t Find(TerminatorSearch& search, size_t p) { return search.From(t_, p, read_); }
    // Past the end of the terminator searched from `p`, or npos.
    size_t PastNext(TerminatorSearch& search, size_t p, size_t size) {
        const size_t at = Find(search, p);
        return at == std::string_view::npos ? at : at + size;
    }
    // At "<!" or "<?": past the comment, CDATA section, processing instruction or document
    // type that starts there, or npos when the text ends inside it.
    size_t SkipSpecial(size_t p) {
        const std::string_view rest = t_.substr(p);
        if (rest.starts_with("<!--")) return PastNext(commentEnd_, p + 4, 3);
        if (rest.starts_with("<![CDATA[")) return PastNext(cdataEnd_, p + 9, 3);
        if (rest.starts_with("<?")) return PastNext(instructionEnd_, p + 2, 2);
        const size_t stop = Find(declarationStop_, p + 2);
        if (stop == std::string_view::npos || t_[stop] == '>') return PastNext(tagEnd_, p + 2, 1);
        const size_t subset = Find(subsetEnd_, stop);
        return subset == std::string_view::npos ? subset : PastNext(tagEnd_, subset, 1);
    }
    // At "<" and a name: past the start tag (quoted values may hold ">"), or at a "<"
    // that cuts it off; npos when the text ends inside it.
    size_t ReadStartTag(size_t p, bool& empty) {
        std::string_view name;
        const size_t from = p;
        p = ReadName(p + 1, name);
        read_ += p - from;
        while (p < t_.size()) {
            const char c = t_[p];
            ++read_;
            if (c == '"' || c == '\'') {
                const size_t close = Find(c == '"' ? doubleQuote_ : singleQuote_, p + 1);
                if (close == std::string_view::npos) return close;
                p = close + 1;
            } else if (c == '>') {
                empty = t_[p - 1] == '/';
                return p + 1;
            } else if (c == '<') {
                return p;
            } else {
                ++p;
            }
        }
        return std::string_view::npos;
    }
    // At "</": past the end tag, or at a "<" that cuts it off; npos when the text ends
    // inside it.
    size_t ReadEndTag(size_t p) {
        std::string_view name;
        const size_t from = p;
        p = ReadName(p + 2, name);
        const size_t stop = t_.find_first_of("<>", p);
        read_ += (stop == std::string_view::npos ? t_.size() : stop) - from;
        if (stop == std::string_view::npos) return stop;
        return t_[stop] == '>' ? stop + 1 : stop;
    }
    // Token `i`, read on first use.
    const Token& Read(uint32_t i) {
        Token& token = tokens_[i];
        if (token.flags & kRead) return token;
        const char c = At(token.at + 1);
        size_t after;
        if (c == '!' || c == '?') {
            token.flags |= kSpecial;
            after = SkipSpecial(token.at);
        } else if (c == '/') {
            token.flags |= kEnd;
            after = ReadEndTag(token.at);
        } else {
            bool empty = false;
            after = ReadStartTag(token.at, empty);
            if (empty) token.flags |= kEmpty;
        }
        token.after = after == std::string_view::npos ? kOpen : static_cast<uint32_t>(after);
        token.flags |= kRead;
        return token;
    }

    // Of a start tag whose element closed: past its end tag, and the message starts inside
    // it.
    size_t CloseEnd(uint32_t s) const {
        const Token& start = tokens_[s];
        if (start.flags & kEmpty) return start.after;
        return tokens_[tokens_[NextToken(start.after)].reach].after;
    }
    size_t MessagesIn(uint32_t s) const {
        const Token& start = tokens_[s];
        return start.flags & kEmpty ? 0 : tokens_[NextToken(start.after)].messages;
    }

    // How the element whose start tag is token `s` ends (kClosed, kUnbalanced or kCutShort),
    // read by its tags: an end tag must close the element opened last. Every element inside
    // it is read on the way and keeps its own answer, and so does every token passed.
    uint8_t Balance(uint32_t s) {
        if (ShapeOf(s) != 0) return ShapeOf(s);
        std::vector<Frame>& frames = frames_;
        std::vector<Pending>& pending = pending_;
        frames.clear();
        pending.clear();
        // Reads the start tag of token `i`; an element with content is opened, the shape of
        // any other one is set.
        const auto enter = [&](uint32_t i, size_t& pos) {
            const Token& token = Read(i);
            if (token.after == kOpen) {
                tokens_[i].flags |= kCutShort;
                return false;
            }
            if (token.flags & kEmpty) {
                tokens_[i].flags |= kClosed;
                return false;
            }
            frames.push_back({i, pending.size(), 0});
            pos = token.after;
            return true;
        };
        size_t pos = 0;
        if (!enter(s, pos)) return ShapeOf(s);
        for (;;) {
            uint32_t outcome = kNone;  // how the content of the innermost open element ends
            const uint32_t i = NextToken(pos);
            Frame& frame = frames.back();
            if (i == kNone) {
                outcome = kCut;
            } else if (tokens_[i].reach != kNone) {
                frame.messages += tokens_[i].messages;
                outcome = tokens_[i].reach;
            } else {
                pending.push_back({i, frame.messages});
                const Token& token = Read(i);
                if (token.after == kOpen) {
                    outcome = kCut;
                } else if (KindOf(token) == kSpecial) {
                    pos = token.after;
                    continue;
                } else if (KindOf(token) == kEnd) {
                    outcome = i;
                } else if (ShapeOf(i) == 0 && enter(i, pos)) {
                    continue;
                } else if (ShapeOf(i) == kClosed) {
                    frame.messages += static_cast<uint32_t>(MessagesIn(i)) + IsMessage(i);
                    pos = CloseEnd(i);
                    continue;
                } else {
                    outcome = ShapeOf(i) == kCutShort ? kCut : kFails;
                }
            }
            // The content of the innermost open element ends here; so does the content read
            // from each token it passed. A child that does not close leaves its parent open
            // the same way.
            for (;;) {
                const Frame f = frames.back();
                frames.pop_back();
                for (size_t k = f.pendingFrom; k < pending.size(); ++k) {
                    tokens_[pending[k].token].reach = outcome;
                    tokens_[pending[k].token].messages = f.messages - pending[k].messagesBefore;
                }
                pending.resize(f.pendingFrom);
                uint8_t shape = outcome == kCut ? kCutShort : kUnbalanced;
                if (outcome < kCut &&
                    NameAt(tokens_[outcome].at + 2) == NameAt(tokens_[f.start].at + 1))
                    shape = kClosed;
                tokens_[f.start].flags |= shape;
                if (frames.empty()) return shape;
                if (shape == kClosed) {
                    frames.back().messages +=
                        static_cast<uint32_t>(MessagesIn(f.start)) + IsMessage(f.start);
                    pos = CloseEnd(f.start);
                    break;
                }
                outcome = shape == kCutShort ? kCut : kFails;
            }
        }
    }

    // Past the root's start tag, where the first message starts when a message comes
    // before any element that could be the root, or npos. An empty element before the root
    // is a broken piece. A comment or the like before it that is never closed is passed over
    // at its "<": the root may stand inside it.
    template <class Broken>
    size_t OpenRoot(Broken& broken) {
        size_t p = 0;
        while ((p = t_.find('<', p)) != std::string_view::npos) {
            const uint32_t i = TokenAt(p);
            if (i == kNone || KindOf(Read(i)) == kEnd) {
                ++p;
                continue;
            }
            const Token& token = tokens_[i];
            if (KindOf(token) == kSpecial) {
                p = token.after == kOpen ? p + 1 : token.after;
                continue;
            }
            if (IsMessage(i)) return p;
            if (token.after == kOpen) return std::string_view::npos;
            if (!(token.flags & kEmpty)) {
                root_ = NameAt(p + 1);
                return token.after;
            }
            broken(t_.substr(p, token.after - p));
            p = token.after;
        }
        return p;
    }
    // Where the last end tag of the root after `p` starts, or npos (always without a root).
    size_t RootEndAfter(size_t p) const {
        if (root_.empty()) return std::string_view::npos;
        for (size_t at = t_.size(); at > p + 1;) {
            at = t_.rfind("</", at - 1);
            if (at == std::string_view::npos || at <= p) break;
            if (NameAt(at + 2) == root_) return at;
        }
        return std::string_view::npos;
    }

    struct Starts {
        std::vector<size_t> all;
        std::vector<size_t> timed;  // those with a `tm` attribute
    };
    // An element open in the walk of Balance, and a token it passed whose reach is not
    // known yet.
    struct Frame {
        uint32_t start;
        size_t pendingFrom;  // its first token in `pending_`
        uint32_t messages;   // the message starts passed in its content so far
    };
    struct Pending {
        uint32_t token;
        uint32_t messagesBefore;  // the frame's count when the token was reached
    };

    std::string_view t_;
    std::string_view root_;
    size_t read_ = 0;
    std::vector<Token> tokens_;
    std::vector<Frame> frames_;
    std::vector<Pending> pending_;
    std::unordered_map<std::string_view, Starts> starts_;
    const std::vector<size_t>* messages_ = nullptr;  // the message starts, in `starts_`
    TerminatorSearch commentEnd_{"-->", false};
    TerminatorSearch cdataEnd_{"]]>", false};
    TerminatorSearch instructionEnd_{"?>", false};
    TerminatorSearch declarationStop_{"[>", true};
    TerminatorSearch subsetEnd_{"]", false};
    TerminatorSearch tagEnd_{">", false};
    TerminatorSearch doubleQuote_{"\"", false};
    TerminatorSearch singleQuote_{"'", false};
};

size_t& LastSplitRead() {
    thread_local size_t read = 0;
    return read;
}

// The elements of a reply that does not load which load by themselves, under a root of
// their own (empty when there is none), and where the text ends that its time stamp may be
// recovered from: before its first whole element, or, when none is whole, after its last
// broken one (the time stamps there are of messages lost either way; a message the reply
// was cut short inside of may come whole when asked for again); the whole reply when it
// has neither.
struct WholeElements {
    std::string batch;
    size_t recoverable = std::string_view::npos;
};

// Each element left out is logged, up to kLoggedBroken of them (a reply of thousands of
// broken messages would flood the log), then their number.
WholeElements WholeElementsOf(std::string_view text, pugi::xml_encoding encoding) {
    constexpr size_t kLoggedBroken = 100;
    WholeElements result;
    pugi::xml_document one;
    size_t whole = 0;
    size_t broken = 0;
    size_t brokenEnd = 0;
    const auto offset = [&](std::string_view span) {
        return static_cast<size_t>(span.data() - text.data());
    };
    const auto loads = [&](std::string_view span) {
        return !ServerXml::Load(one, span, encoding).has_value();
    };
    const auto take = [&](std::string_view span) {
        if (whole++ == 0) {
            result.batch = "<r>";
            result.recoverable = offset(span);
        }
        result.batch.append(span);
    };
    const auto skip = [&](std::string_view span) {
        brokenEnd = offset(span) + span.size();
        if (++broken > kLoggedBroken) return;
        constexpr size_t kShownBytes = 60;
        const std::string error =
            ServerXml::Load(one, span, encoding).value_or("does not load by itself");
        Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                    "skipped a broken message of the batch (" + error +
                        "): " + MaskSecrets(span.substr(0, kShownBytes)));
    };
    ElementSplitter splitter(text);
    splitter.Split(loads, take, skip);
    LastSplitRead() = splitter.BytesRead();
    if (broken > kLoggedBroken)
        Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                    "skipped " + std::to_string(broken) + " broken messages of the batch in all");
    if (whole == 0) {
        if (brokenEnd > 0) result.recoverable = brokenEnd;
        return result;
    }
    Log().Debug("ParseToSendLiveMessage whole messages of a broken reply", std::to_string(whole));
    result.batch += "</r>";
    return result;
}

// Delivers the elements of `text` that are whole by themselves, for a reply that does not
// load as one document; a broken one is left out alone, and one the reply ends inside of is
// not taken, so lastMsgTime stays before it and the next poll asks for it again. Returns
// whether pass 2 ran.
bool DeliverWholeElements(std::string_view text, pugi::xml_encoding encoding, DownBatchSink& sink,
                          WalkScratch& scratch) {
    const WholeElements whole = WholeElementsOf(text, encoding);
    if (whole.batch.empty()) {
        sink.RecoverLastMsgTime(std::string(text.substr(0, whole.recoverable)));
        return false;
    }
    pugi::xml_document doc;
    if (auto error = ServerXml::Load(doc, whole.batch, encoding)) {
        Log().Error("ParseToSendLiveMessage whole messages of a broken reply", *error);
        sink.RecoverLastMsgTime(std::string(text.substr(0, whole.recoverable)));
        return false;
    }
    TreeBatch batch(doc.document_element());
    Deliver(batch, sink, scratch);
    return true;
}

}  // namespace

size_t DownBatchWalker::LastSplitBytesRead() {
    return LastSplitRead();
}

bool DownBatchWalker::Walk(std::string& reply, DownBatchSink& sink, Reader reader) {
    Log().Debug("recive downmessage to handle", "");
    sink.LogReply(reply);

    // The form the server writes is read by the fast reader; anything else, and every
    // error, goes through the parser.
    WalkScratchScope scope;
    WalkScratch& scratch = scope.Get();
    if (reader == Reader::kFastWhenPossible && scratch.reader.Read(reply)) {
        if (scratch.reader.Elements().empty()) return false;
        FastBatch batch(scratch.reader);
        Deliver(batch, sink, scratch);
        return true;
    }

    pugi::xml_document doc;
    const ServerXml::Text prepared = ServerXml::Prepare(reply);
    if (auto error = ServerXml::Load(doc, prepared.text, prepared.encoding)) {
        Log().Debug("ParseToSendLiveMessage exception e ====", *error);
        std::string repaired = ServerXml::Repair(prepared.text);
        reply = std::move(repaired);
        Log().Debug("ParseToSendLiveMessage after Utf8ToAnsi&unescape&AnsiToUtf8 lm ====",
                    MaskReply(reply));
        if (auto again = ServerXml::Load(doc, reply, prepared.encoding)) {
            Log().Log(Loger::kStamp, "消息解析错误,请检查您的防火墙设置和网络连接信息", *again);
            return DeliverWholeElements(reply, prepared.encoding, sink, scratch);
        }
    }

    const pugi::xml_node root = doc.document_element();
    if (!root.first_child()) return false;
    TreeBatch batch(root);
    Deliver(batch, sink, scratch);
    return true;
}

}  // namespace Kestrum::Velquin
