#include "protocol/down/DownBatchWalker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/ElementSplitter.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/MessageStamp.h"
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
    // Each `tp` and `tm` is read and converted once here; pass 2 reuses them. A node that
    // does not carry what every message carries (a `tp` and a `tm` that read as numbers)
    // gives neither a time stamp nor a message: only a message's `tm` moves lastMsgTime. It
    // is skipped alone, as is a skill list that fails: the rest of the batch is delivered.
    std::vector<FiledElement>& filed = scratch.filed;
    filed.reserve(batch.NodeCount());
    batch.ForEach(
        [&](uint32_t index, std::string_view tpText, std::string_view tmText, bool skipped) {
            if (skipped) return;
            const std::optional<MessageStamp> stamp = MessageStamp::Of(tpText, tmText);
            if (!stamp) {
                int64_t tm = 0;
                if (DecimalText::TryInt64(tmText, tm))
                    LogSkippedElement(index, "tp", tpText);
                else
                    LogSkippedElement(index, "tm", tmText);
                return;
            }
            const int32_t tp = stamp->tp;
            const int64_t tm = stamp->tm;
            if (!sink.IsPlausibleTime(tm)) return;
            sink.SetLastMsgTime(tm);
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
// (a text node without text is skipped; any other one has no numeric `tp` and `tm`), or a
// bare message that is the document's root.
class TreeBatch {
public:
    static TreeBatch ChildrenOf(const pugi::xml_node& root) {
        TreeBatch batch;
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
            batch.nodes_.push_back(node);
        return batch;
    }
    static TreeBatch Only(const pugi::xml_node& node) {
        TreeBatch batch;
        batch.nodes_.push_back(node);
        return batch;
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
    TreeBatch() = default;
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

// The time stamp of a piece at the top of a broken reply, as a start tag of its own
// ("<name tm="..."/>") for the recovery of lastMsgTime, which takes the value of the last
// `tm` it reads. Only a message gives one (the split gives no other piece a `tm`), and its
// `tm` is a number.
void AppendTime(const ElementSplitter::Piece& piece, std::string& times) {
    if (piece.tm.data() == nullptr) return;
    const size_t name = std::min(piece.text.find_first_of(" \t\r\n/>", 1), piece.text.size());
    times.append(piece.text.substr(0, name));
    times += " tm=\"";
    times.append(piece.tm);
    times += "\"/>";
}

// What a reply that does not load gives the walk: its pieces at the top that load by
// themselves, under a root of their own (empty when none does), and the time stamps that
// lastMsgTime may be recovered from when none does: those of the pieces before the first
// whole one; when none is whole, up to the last broken one (a message the reply was cut
// short inside of may come whole when asked for again), or, without a broken one, that of
// the piece the reply was cut short inside of. Only the start tag of a piece at the top
// gives a time stamp, never anything it holds.
struct WholeElements {
    std::string batch;
    std::string times;
};

// Each piece left out is logged, up to kLoggedBroken of them (a reply of thousands of
// broken messages would flood the log), then their number.
WholeElements WholeElementsOf(std::string_view text, pugi::xml_encoding encoding) {
    constexpr size_t kLoggedBroken = 100;
    WholeElements result;
    pugi::xml_document one;
    const std::vector<ElementSplitter::Piece> pieces = ElementSplitter(text).Split(
        [&](std::string_view span) { return !ServerXml::Load(one, span, encoding).has_value(); });
    size_t whole = 0;
    size_t broken = 0;
    size_t timed = pieces.size();  // the pieces whose time stamps count
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ElementSplitter::Piece& piece = pieces[i];
        if (piece.kind == ElementSplitter::Kind::kWhole) {
            if (whole++ == 0) {
                result.batch = "<r>";
                timed = i;
            }
            result.batch.append(piece.text);
        } else if (piece.kind == ElementSplitter::Kind::kBroken && ++broken <= kLoggedBroken) {
            constexpr size_t kShownBytes = 60;
            const std::string error =
                ServerXml::Load(one, piece.text, encoding).value_or("does not load by itself");
            Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                        "skipped a broken message of the batch (" + error +
                            "): " + MaskSecrets(piece.text.substr(0, kShownBytes)));
        }
    }
    if (broken > kLoggedBroken)
        Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                    "skipped " + std::to_string(broken) + " broken messages of the batch in all");
    if (whole == 0 && broken > 0 && pieces.back().kind == ElementSplitter::Kind::kCutShort) --timed;
    for (size_t i = 0; i < timed; ++i) AppendTime(pieces[i], result.times);
    if (whole == 0) return result;
    Log().Debug("ParseToSendLiveMessage whole messages of a broken reply", std::to_string(whole));
    result.batch += "</r>";
    return result;
}

// Delivers the pieces of `text` that are whole by themselves, for a reply that does not load
// as one document; a broken one is left out alone, and one the reply ends inside of is not
// taken, so lastMsgTime stays before it and the next poll asks for it again. Returns whether
// pass 2 ran.
bool DeliverWholeElements(std::string_view text, pugi::xml_encoding encoding, DownBatchSink& sink,
                          WalkScratch& scratch) {
    const WholeElements whole = WholeElementsOf(text, encoding);
    if (whole.batch.empty()) {
        sink.RecoverLastMsgTime(whole.times);
        return false;
    }
    pugi::xml_document doc;
    if (auto error = ServerXml::Load(doc, whole.batch, encoding)) {
        Log().Error("ParseToSendLiveMessage whole messages of a broken reply", *error);
        sink.RecoverLastMsgTime(whole.times);
        return false;
    }
    TreeBatch batch = TreeBatch::ChildrenOf(doc.document_element());
    Deliver(batch, sink, scratch);
    return true;
}

}  // namespace

std::string DownBatchWalker::TopLevelTimes(std::string_view reply) {
    std::string times;
    const std::vector<ElementSplitter::Piece> pieces =
        ElementSplitter(reply).Split([](std::string_view) { return true; });
    for (const ElementSplitter::Piece& piece : pieces)
        if (piece.kind != ElementSplitter::Kind::kCutShort) AppendTime(piece, times);
    return times;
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

    // A reply of one bare message loads with that message as its root: it is that one line,
    // and what it holds is its content. Only a root that carries what every message carries,
    // a `tp` and a `tm` that read as numbers, is one: a batch root with attributes of its
    // own (a `tm` stamped on the batch, a version) is walked as its children.
    const pugi::xml_node root = doc.document_element();
    if (MessageStamp::Of(root.attribute("tp").value(), root.attribute("tm").value())) {
        TreeBatch batch = TreeBatch::Only(root);
        Deliver(batch, sink, scratch);
        return true;
    }
    if (!root.first_child()) return false;
    TreeBatch batch = TreeBatch::ChildrenOf(root);
    Deliver(batch, sink, scratch);
    return true;
}

}  // namespace Kestrum::Velquin
