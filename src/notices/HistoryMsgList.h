#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin::Balloon {

// Writes one diagnostic line (the debugger output stream in the program).
using DebugSink = std::function<void(std::string_view)>;

// Kinds of unhandled entries.
enum : uint8_t {
    kKindTransfer = 0,  // a colleague transfers a chat to me
    kKindWaiting = 1,   // chat requests waiting (one entry for all of them)
    kKindVisitor = 2,   // a visitor's messages
    kKindOperator = 3,  // an operator's messages
};

// One unhandled entry as it goes in and out of the list; also what a click on a balloon
// or a row reports to the main window (as a copy).
struct HistoryMsgItem {
    uint8_t kind = 0;
    std::string fullText;   // the notice's headline as it came
    std::string shortText;  // the headline on one line; the waiting title for kind 1
    std::string id;         // visitor ID (0, 2), operator ID (3), last request's ID (1)
    int32_t count = 0;      // how many notices the entry stands for

    bool operator==(const HistoryMsgItem&) const = default;
};
void PrintTo(const HistoryMsgItem& item, std::ostream* os);

// The unhandled messages and chats: transfers, operator messages and visitor messages, at
// most one entry per ID in each, plus the one waiting entry. Rows are numbered in display
// order: the waiting entry (while its count is at least 1), the transfers, the operator
// entries, the visitor entries. GUI thread only.
class HistoryMsgList {
public:
    static constexpr const char* kDefaultWaitingTitle = "未处理的请求对话";

    explicit HistoryMsgList(DebugSink debug = {});

    // Adds a notice: raises the count of the entry it belongs to, or appends a new entry
    // with count 1. Returns the entry's count; 0 after a failure.
    int32_t Add(const HistoryMsgItem& item);
    // The count the entry of `item` has after counting `item` in; 0 when there is none
    // (and nothing changed). A transfer's count is always 1.
    int32_t Scan(const HistoryMsgItem& item);
    // Removes by kind: transfers by ID (and those whose text holds the ID's first five
    // characters), one chat request, the visitor's entry, every operator entry.
    void Del(const HistoryMsgItem& item);
    // The row `index` in display order; false when there is no such row.
    bool Record(int index, HistoryMsgItem& out);
    // Number of rows (the waiting entry counts while its count is above 0).
    int Count() const;
    bool IsEmpty() const;
    // Frees every entry and sets the waiting count to 0; the waiting texts stay.
    void Clear();

    void SetWaitingCount(int32_t n) { waiting_.count = n; }
    int32_t WaitingCount() const { return waiting_.count; }
    size_t TransferCount() const { return transfers_.size(); }
    size_t OperatorCount() const { return operators_.size(); }
    size_t VisitorCount() const { return visitors_.size(); }
    const std::string& WaitingTitle() const { return waitingTitle_; }
    void SetWaitingTitle(std::string title) { waitingTitle_ = std::move(title); }

    // Every entry in display order (the waiting entry only while counted).
    std::vector<HistoryMsgItem> Rows() const;

private:
    struct Entry {
        std::string fullText, shortText, id;
        int32_t count = 0;
    };
    std::vector<Entry>* ListOf(uint8_t kind);
    void Report(const char* where, const std::exception& e) const;

    DebugSink debug_;
    std::vector<Entry> visitors_;
    std::vector<Entry> operators_;
    std::vector<Entry> transfers_;
    Entry waiting_;
    std::string waitingTitle_ = kDefaultWaitingTitle;
};

}  // namespace Kestrum::Velquin::Balloon
