#include "protocol/down/DownBatchWalker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
// of a message, wherever it stands. An element is whole when its start tag, content and end
// tag read as one element that loads by itself, before the next start of a message. One
// that does not (an end tag missing or wrong, a quote, comment, CDATA section or
// instruction left open, a stray end tag or "<", elements left open inside it, a message
// start inside it) is broken, and ends where the next message starts, or the next element
// of its own name, whatever it left open: a broken piece loses only itself, never a message
// after it. A comment, CDATA section, instruction or document type between messages that
// hides the start of a message, or that the text ends inside of, is broken up to that start.
// An end tag between messages (a stray one, or the root's) is skipped. An element the text
// ends inside of, with nothing after it (a reply cut short), is neither whole nor broken.
class ElementSplitter {
public:
    explicit ElementSplitter(std::string_view text)
        : t_(text), budget_(kBudgetPerByte * text.size() + kBudgetBase) {}

    // Calls whole(span) for each whole element (loads(span) tells whether a span loads by
    // itself) and broken(span) for each broken piece and each stray end tag that messages
    // follow, in document order.
    template <class Loads, class Whole, class Broken>
    void Split(Loads loads, Whole whole, Broken broken) {
        size_t p = OpenRoot();
        if (p == std::string_view::npos) return;
        Index();
        std::string_view lastName;              // of the last top-level element
        size_t stray = std::string_view::npos;  // a top-level end tag not yet followed
        while ((p = t_.find('<', p)) != std::string_view::npos) {
            const size_t q = SkipSpecial(p);
            if (q != p) {
                const size_t end = q == std::string_view::npos ? t_.size() : q;
                const size_t next = NextResync(p + 1, end, lastName);
                if (next != std::string_view::npos) {
                    broken(t_.substr(p, next - p));
                    p = next;
                    continue;
                }
                if (q == std::string_view::npos) return;
                p = q;
                continue;
            }
            if (At(p + 1) == '/') {
                // The root's end tag, or a stray one when a message follows it.
                std::string_view name;
                const size_t after = ReadEndTag(p, name);
                if (after == std::string_view::npos) return;
                if (stray == std::string_view::npos) stray = p;
                p = after;
                continue;
            }
            if (!IsNameStart(At(p + 1))) {
                ++p;  // a "<" that begins no markup, between messages
                continue;
            }
            if (stray != std::string_view::npos) {
                broken(t_.substr(stray, p - stray));
                stray = std::string_view::npos;
            }
            std::string_view name;
            ReadName(p + 1, name);
            lastName = name;
            const size_t message = NextMessage(p + 1, t_.size());
            const size_t next = NextResync(p + 1, t_.size(), name);
            // An element is read up to the next message start; once the scans have read the
            // text several times over (a reply of many broken pieces of one name), only up to
            // the next start of its name, so that the split stays linear in the text.
            size_t limit = budget_ > 0 ? message : next;
            if (limit == std::string_view::npos) limit = t_.size();
            size_t nested = 0;
            const size_t end = ScanElement(p, name, limit, nested);
            Spend((end == std::string_view::npos ? limit : end) - p);
            if (end != std::string_view::npos) {
                const std::string_view span = t_.substr(p, end - p);
                // Every start of its name inside it must be one of its own elements: one
                // hidden in a comment, a CDATA section or a quote may be a message that a
                // broken piece swallowed; and no message may start inside it.
                if ((message == std::string_view::npos || message >= end) &&
                    CountStarts(p + 1, end, name) == nested) {
                    Spend(span.size());  // loaded
                    if (loads(span)) {
                        whole(span);
                        p = end;
                        continue;
                    }
                }
                if (next == std::string_view::npos || next >= end) {
                    broken(span);
                    p = end;
                    continue;
                }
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

    // The bytes the split has read: by its element scans, its loads and its searches for
    // terminators.
    size_t BytesRead() const { return read_; }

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

private:
    static constexpr size_t kMaxOpen = 64;
    static constexpr size_t kBudgetPerByte = 8;
    static constexpr size_t kBudgetBase = 4096;

    void Spend(size_t amount) {
        read_ += amount;
        budget_ = amount >= budget_ ? 0 : budget_ - amount;
    }

    char At(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    size_t ReadName(size_t p, std::string_view& name) const {
        const size_t from = p;
        while (p < t_.size() && IsNameChar(t_[p])) ++p;
        name = t_.substr(from, p - from);
        return p;
    }
    // Whether the start tag whose name ends at `p` has a `tm` attribute, by the text up to
    // its first ">" or "<".
    bool StartTagCarriesTime(size_t p) const {
        const size_t stop = std::min(t_.find_first_of("<>", p), t_.size());
        return CarriesTime(t_.substr(p, stop - p));
    }
    // Where "<" and a name stand in the text, by name, in ascending order (the starts of
    // elements by the text alone, wherever they stand: in a comment, a CDATA section or a
    // quote too), and which of them are message starts.
    void Index() {
        for (size_t p = 0; (p = t_.find('<', p)) != std::string_view::npos; ++p) {
            if (!IsNameStart(At(p + 1))) continue;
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
    }
    const std::vector<size_t>& StartsOf(std::string_view name) const {
        static const std::vector<size_t> kNone;
        const auto it = starts_.find(name);
        return it == starts_.end() ? kNone : it->second.all;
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
    // Where a broken piece that starts before `from` ends: at the first message start or
    // start of `own` (the broken element's name, when it has one) in [from, to), or npos.
    size_t NextResync(size_t from, size_t to, std::string_view own) const {
        const size_t message = NextMessage(from, to);
        if (own.empty()) return message;
        return std::min(message, NextStart(from, to, own));
    }
    size_t CountStarts(size_t from, size_t to, std::string_view name) const {
        const std::vector<size_t>& starts = StartsOf(name);
        return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), to) -
                                   std::lower_bound(starts.begin(), starts.end(), from));
    }
    size_t Find(TerminatorSearch& search, size_t p) { return search.From(t_, p, read_); }
    // Past the end of the terminator searched from `p`, or npos.
    size_t PastNext(TerminatorSearch& search, size_t p, size_t size) {
        const size_t at = Find(search, p);
        return at == std::string_view::npos ? at : at + size;
    }
    // At a "<": past a comment, CDATA section, processing instruction or document type
    // that starts there (npos when the text ends inside it), else `p`.
    size_t SkipSpecial(size_t p) {
        const std::string_view rest = t_.substr(p);
        if (rest.starts_with("<!--")) return PastNext(commentEnd_, p + 4, 3);
        if (rest.starts_with("<![CDATA[")) return PastNext(cdataEnd_, p + 9, 3);
        if (rest.starts_with("<?")) return PastNext(instructionEnd_, p + 2, 2);
        if (rest.starts_with("<!")) {
            const size_t stop = Find(declarationStop_, p + 2);
            if (stop == std::string_view::npos || t_[stop] == '>')
                return PastNext(tagEnd_, p + 2, 1);
            const size_t subset = Find(subsetEnd_, stop);
            return subset == std::string_view::npos ? subset : PastNext(tagEnd_, subset, 1);
        }
        return p;
    }
    // At "<" and a name: past the start tag (quoted values may hold ">"), or at a "<"
    // that cuts it off; npos when the text ends inside it.
    size_t ReadStartTag(size_t p, std::string_view& name, bool& empty) {
        p = ReadName(p + 1, name);
        while (p < t_.size()) {
            const char c = t_[p];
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
    size_t ReadEndTag(size_t p, std::string_view& name) const {
        p = ReadName(p + 2, name);
        const size_t stop = t_.find_first_of("<>", p);
        if (stop == std::string_view::npos) return stop;
        return t_[stop] == '>' ? stop + 1 : stop;
    }
    // The element of `name` whose start tag is at `s`, read by its structure: past the end
    // tag that closes it (an end tag closes the open element of its name and every one
    // left open inside it; one that names no open element is stray), or npos when it is
    // not closed before `limit`. The names of at most kMaxOpen open elements are kept, and
    // deeper ones are closed by any end tag. `nested` counts the start tags of `name`
    // inside it.
    size_t ScanElement(size_t s, std::string_view name, size_t limit, size_t& nested) {
        std::string_view tag;
        bool empty = false;
        size_t p = ReadStartTag(s, tag, empty);
        if (p == std::string_view::npos || empty) return p;
        std::vector<std::string_view> open{tag};
        size_t deeper = 0;
        while ((p = t_.find('<', p)) < limit) {
            const size_t q = SkipSpecial(p);
            if (q == std::string_view::npos) return q;
            if (q != p) {
                p = q;
                continue;
            }
            if (At(p + 1) == '/') {
                const size_t after = ReadEndTag(p, tag);
                if (after == std::string_view::npos) return after;
                if (deeper > 0) {
                    --deeper;
                } else if (auto it = std::find(open.rbegin(), open.rend(), tag);
                           it != open.rend()) {
                    open.erase(std::prev(it.base()), open.end());
                }
                p = after;
                if (open.empty()) return p;
                continue;
            }
            if (!IsNameStart(At(p + 1))) {
                ++p;  // a "<" that begins no markup: the element is broken
                continue;
            }
            empty = false;
            const size_t after = ReadStartTag(p, tag, empty);
            if (after == std::string_view::npos) return after;
            nested += tag == name;
            if (!empty) {
                if (open.size() < kMaxOpen)
                    open.push_back(tag);
                else
                    ++deeper;
            }
            p = after;
        }
        return std::string_view::npos;
    }
    // Past the root's start tag; npos when there is none or it is empty ("<r/>"). A
    // comment or the like before it that is never closed is passed over at its "<": the
    // root may stand inside it.
    size_t OpenRoot() {
        size_t p = 0;
        while ((p = t_.find('<', p)) != std::string_view::npos) {
            const size_t q = SkipSpecial(p);
            if (q == std::string_view::npos) {
                ++p;
            } else if (q != p) {
                p = q;
            } else if (IsNameStart(At(p + 1))) {
                bool empty = false;
                const size_t after = ReadStartTag(p, root_, empty);
                return empty ? std::string_view::npos : after;
            } else {
                ++p;
            }
        }
        return p;
    }
    // Where the last end tag of the root after `p` starts, or npos.
    size_t RootEndAfter(size_t p) const {
        for (size_t at = t_.size(); at > p + 1;) {
            at = t_.rfind("</", at - 1);
            if (at == std::string_view::npos || at <= p) break;
            std::string_view name;
            ReadName(at + 2, name);
            if (name == root_) return at;
        }
        return std::string_view::npos;
    }

    struct Starts {
        std::vector<size_t> all;
        std::vector<size_t> timed;  // those with a `tm` attribute
    };

    std::string_view t_;
    std::string_view root_;
    size_t budget_;  // what the scans may still read before they stop at the next start
    size_t read_ = 0;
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

// Whether `text` holds the start tag of an element named `name` that has a `tm` attribute.
bool HoldsStartOf(std::string_view text, std::string_view name) {
    for (size_t at = 0; (at = text.find('<', at)) != std::string_view::npos; ++at) {
        if (text.substr(at + 1, name.size()) != name) continue;
        const size_t nameEnd = at + 1 + name.size();
        if (nameEnd < text.size() && ElementSplitter::IsNameChar(text[nameEnd])) continue;
        const size_t stop = std::min(text.find_first_of("<>", nameEnd), text.size());
        if (ElementSplitter::CarriesTime(text.substr(nameEnd, stop - nameEnd))) return true;
    }
    return false;
}

// Whether a message of the batch holds another message: an element of its own name with a
// time stamp. That is how a message whose end tag is missing reads when a later one has an
// end tag too many; the text is then split into its elements, so that the inner message
// is delivered as itself.
bool HoldsNestedMessage(const FlatBatch& reader) {
    for (const FlatElement& element : reader.Elements())
        if (element.kind == FlatElement::Content::kMarkup &&
            HoldsStartOf(element.content, element.name))
            return true;
    return false;
}

bool HoldsNestedMessage(const pugi::xml_node& root) {
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !child.first_child()) continue;
        const char* name = child.name();
        if (child.find_node([name](const pugi::xml_node& node) {
                return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0 &&
                       node.attribute("tm");
            }))
            return true;
    }
    return false;
}

// Delivers the elements of `text` that are whole by themselves, for a reply that does not
// load as one document or holds a message inside a message; a broken one is left out
// alone, and one the reply ends inside of is not taken, so lastMsgTime stays before it and
// the next poll asks for it again. Returns whether pass 2 ran.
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

void LogNestedMessage() {
    Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                "a message of the batch holds another one: the batch is split into its messages");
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
        if (!HoldsNestedMessage(scratch.reader)) {
            FastBatch batch(scratch.reader);
            Deliver(batch, sink, scratch);
            return true;
        }
        LogNestedMessage();
        const ServerXml::Text prepared = ServerXml::Prepare(reply);
        return DeliverWholeElements(prepared.text, prepared.encoding, sink, scratch);
    }

    pugi::xml_document doc;
    const ServerXml::Text prepared = ServerXml::Prepare(reply);
    std::string_view loaded = prepared.text;
    if (auto error = ServerXml::Load(doc, prepared.text, prepared.encoding)) {
        Log().Debug("ParseToSendLiveMessage exception e ====", *error);
        std::string repaired = ServerXml::Repair(prepared.text);
        reply = std::move(repaired);
        loaded = reply;
        Log().Debug("ParseToSendLiveMessage after Utf8ToAnsi&unescape&AnsiToUtf8 lm ====",
                    MaskReply(reply));
        if (auto again = ServerXml::Load(doc, reply, prepared.encoding)) {
            Log().Log(Loger::kStamp, "消息解析错误,请检查您的防火墙设置和网络连接信息", *again);
            return DeliverWholeElements(reply, prepared.encoding, sink, scratch);
        }
    }

    const pugi::xml_node root = doc.document_element();
    if (!root.first_child()) return false;
    if (HoldsNestedMessage(root)) {
        LogNestedMessage();
        doc.reset();
        return DeliverWholeElements(loaded, prepared.encoding, sink, scratch);
    }
    TreeBatch batch(root);
    Deliver(batch, sink, scratch);
    return true;
}

}  // namespace Kestrum::Velquin
