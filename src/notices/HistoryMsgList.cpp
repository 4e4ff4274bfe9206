/*
 * Keeps the unhandled entries in three vectors of Entry, one per kind, plus a single waiting Entry
 * whose count stands for all waiting requests. Add goes through Scan first and appends only when
 * no entry of that ID exists; Record maps a row number onto the waiting entry and the vectors in
 * display order, and Rows walks Record. Each method catches std::exception and reports it through
 * the optional debug sink.
 */
#include "notices/HistoryMsgList.h"

#include <algorithm>
#include <exception>

#include "platform/Gbk.h"

namespace Kestrum::Velquin::Balloon {

// Writes an item as one readable line, with the kind as a number.
void PrintTo(const HistoryMsgItem& item, std::ostream* os) {
    *os << "{kind " << int(item.kind) << ", full \"" << item.fullText << "\", short \""
        << item.shortText << "\", id \"" << item.id << "\", count " << item.count << "}";
}

HistoryMsgList::HistoryMsgList(DebugSink debug) : debug_(std::move(debug)) {}

void HistoryMsgList::Report(const char* where, const std::exception& e) const {
    if (debug_) debug_(std::string("[Error_Balloon]HistoryMsgList::") + where + " [" + e.what());
}

// The waiting kind has no vector, so it and unknown kinds give nullptr.
std::vector<HistoryMsgList::Entry>* HistoryMsgList::ListOf(uint8_t kind) {
    switch (kind) {
        case kKindTransfer:
            return &transfers_;
        case kKindVisitor:
            return &visitors_;
        case kKindOperator:
            return &operators_;
        default:
            return nullptr;
    }
}

int32_t HistoryMsgList::Add(const HistoryMsgItem& item) {
    try {
        // The waiting kind is handled inside Scan. Example: a second visitor notice from ID "v1"
        // returns 2 here without appending.
        if (int32_t count = Scan(item); count != 0) return count;
        std::vector<Entry>* list = ListOf(item.kind);
        if (!list) return 0;
        list->push_back(Entry{item.fullText, item.shortText, item.id, 1});
        return 1;
    } catch (const std::exception& e) {
        Report("Add", e);
        return 0;
    }
}

int32_t HistoryMsgList::Scan(const HistoryMsgItem& item) {
    try {
        // Each waiting notice overwrites the texts with the newest request's and raises the one
        // shared count; the short text is always the current waiting title.
        if (item.kind == kKindWaiting) {
            waiting_.fullText = item.fullText;
            waiting_.shortText = waitingTitle_;
            waiting_.id = item.id;
            return ++waiting_.count;
        }
        std::vector<Entry>* list = ListOf(item.kind);
        if (!list) return 0;
        // Exact ID match; the first entry found is counted.
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const Entry& e) { return e.id == item.id; });
        if (it == list->end()) return 0;
        // A repeated transfer of one visitor stays one request.
        it->count = item.kind == kKindTransfer ? 1 : it->count + 1;
        return it->count;
    } catch (const std::exception& e) {
        Report("Scan", e);
        return 0;
    }
}

void HistoryMsgList::Del(const HistoryMsgItem& item) {
    try {
        switch (item.kind) {
            case kKindTransfer: {
                // The first five characters of the ID (whole characters of the text).
                std::string head;
                // Example: ID "abcdefgh" gives "abcde"; a three-character ID uses all three. An
                // empty ID gives an empty head, which the check skips, so only entries with an
                // empty ID go.
                const auto chars = Platform::Utf8Characters(item.id);
                for (size_t i = 0; i < chars.size() && i < 5; ++i) head.append(chars[i]);
                std::erase_if(transfers_, [&](const Entry& e) {
                    return e.id == item.id ||
                           (!head.empty() && e.shortText.find(head) != std::string::npos);
                });
                break;
            }
            case kKindWaiting:
                // Each removal lowers the count by one; the last one resets the whole entry, texts
                // included.
                if (waiting_.count > 1) {
                    --waiting_.count;
                } else {
                    waiting_ = Entry{};
                }
                break;
            case kKindVisitor: {
                auto it = std::find_if(visitors_.begin(), visitors_.end(),
                                       [&](const Entry& e) { return e.id == item.id; });
                // Only the first entry of the ID goes; Add keeps at most one per ID.
                if (it != visitors_.end()) visitors_.erase(it);
                break;
            }
            case kKindOperator:
                // Every operator message is read on the one operator-chat page.
                operators_.clear();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Report("Del", e);
    }
}

bool HistoryMsgList::Record(int index, HistoryMsgItem& out) {
    try {
        // Row 0 is the waiting row whenever it is counted; the other rows then shift down by one
        // to index the vectors.
        if (index == 0 && waiting_.count >= 1) {
            out = HistoryMsgItem{kKindWaiting, waiting_.fullText, waitingTitle_, waiting_.id,
                                 waiting_.count};
            return true;
        }
        // Example: waiting count 2, one transfer, two operators: index 1 gives i 0, the transfer;
        // index 3 gives i 2, the second operator entry.
        if (index < 0 || index >= Count()) return false;
        size_t i = static_cast<size_t>(index);
        if (waiting_.count >= 1) --i;
        const Entry* e = nullptr;
        uint8_t kind = 0;
        if (i < transfers_.size()) {
            e = &transfers_[i];
            kind = kKindTransfer;
        } else if (i - transfers_.size() < operators_.size()) {
            e = &operators_[i - transfers_.size()];
            kind = kKindOperator;
        } else {
            // at() throws past the visitor list; the catch turns that into false.
            e = &visitors_.at(i - transfers_.size() - operators_.size());
            kind = kKindVisitor;
        }
        out = HistoryMsgItem{kind, e->fullText, e->shortText, e->id, e->count};
        return true;
    } catch (const std::exception& e) {
        Report("Record", e);
        return false;
    }
}

int HistoryMsgList::Count() const {
    return static_cast<int>(transfers_.size() + operators_.size() + visitors_.size()) +
           (waiting_.count > 0 ? 1 : 0);
}

bool HistoryMsgList::IsEmpty() const {
    return transfers_.empty() && operators_.empty() && visitors_.empty() && waiting_.count <= 0;
}

void HistoryMsgList::Clear() {
    transfers_.clear();
    operators_.clear();
    visitors_.clear();
    // Only the count is reset, so Count and IsEmpty drop the waiting row while its texts remain.
    waiting_.count = 0;
}

std::vector<HistoryMsgItem> HistoryMsgList::Rows() const {
    std::vector<HistoryMsgItem> rows;
    // Record only reads the list, so calling it through a non-const reference leaves this object
    // unchanged.
    auto& self = const_cast<HistoryMsgList&>(*this);
    for (int i = 0, n = Count(); i < n; ++i) {
        HistoryMsgItem item;
        if (self.Record(i, item)) rows.push_back(std::move(item));
    }
    return rows;
}

}  // namespace Kestrum::Velquin::Balloon
