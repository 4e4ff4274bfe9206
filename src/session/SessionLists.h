#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kestrum::Velquin {

class Visitor;

// The visitor IDs whose grid rows the one-second clock redraws in one batch: insertion
// order, each ID once (IDs compared without regard to ASCII letter case).
class TGridUpdateCacheList {
public:
    // Appends the ID unless the list holds it already.
    void Add(const std::string& id);
    bool Contains(const std::string& id) const;
    // Takes the ID out (a visitor that left the model).
    void Remove(const std::string& id);
    size_t Count() const { return ids_.size(); }
    const std::string& Get(size_t index) const { return ids_.at(index); }
    const std::vector<std::string>& Items() const { return ids_; }
    void Clear();

private:
    std::vector<std::string> ids_;
    std::unordered_set<std::string> folded_;  // the IDs in lower case
};

// One ended chat waiting for the operator's evaluation.
struct TWaitForEvalue {
    std::string VisitorID;
    std::string RecordID;  // the key
    std::string Ckid;
    std::string VisitorName;
    int32_t Submitted = 0;
    std::string QuestionType;
    int32_t Grade = 5;
    std::string ChatSubject;
    std::string ChatMemo;
    bool IsSms = false;
    friend bool operator==(const TWaitForEvalue&, const TWaitForEvalue&) = default;
};

// Chats waiting for an evaluation (or whose evaluation waits to be confirmed), keyed by
// record ID; each entry shows as "评估与访客[name(record ID)]的对话". Owns its entries.
class TWaitForEvalueList {
public:
    TWaitForEvalueList() = default;
    TWaitForEvalueList(const TWaitForEvalueList&) = delete;
    TWaitForEvalueList& operator=(const TWaitForEvalueList&) = delete;

    // The first index whose RecordID, trimmed, equals `key` trimmed; -1 when none.
    int IndexOf(const std::string& key) const;
    // A new entry, or the one already under the record ID (then nothing changes).
    TWaitForEvalue* Add(const std::string& visitorId, const std::string& recordId,
                        const std::string& ckid, const std::string& name,
                        const std::string& questionType, int32_t grade,
                        const std::string& chatSubject, const std::string& chatMemo, bool isSms);
    TWaitForEvalue* Find(const std::string& key) const;
    // Takes the entry out of the list; the caller owns it. Null when absent.
    std::unique_ptr<TWaitForEvalue> Extract(const std::string& key);
    void Remove(const std::string& key);
    void Delete(int index);
    TWaitForEvalue* GetItem(int index) const;
    std::string GetKey(int index) const;
    // The caption shown for the entry at `index`; "" past the end.
    std::string GetCaption(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TWaitForEvalue>>> entries_;
};

// The lines of one navigation list of the main window with the visitor ID of each.
class TNavigationList {
public:
    static constexpr int kRequesting = 0;
    static constexpr int kTransfers = 1;
    static constexpr int kChattingWithMe = 2;
    static constexpr int kWaitingEvaluation = 3;

    explicit TNavigationList(int kind) : kind_(kind) {}

    // Appends the visitor's line (nothing for null); a kind-2 list rebuilds the line of a
    // visitor already in it.
    void AddOrUpdateVisitor(const Visitor* visitor);
    // Builds the line of a visitor already in the list again, whatever the kind, so it
    // shows the visitor's display name as it is now; false when the visitor is not in it.
    bool RebuildLine(const Visitor* visitor);
    void RemoveVisitor(const Visitor* visitor);
    // The index of the visitor's ID (ASCII case ignored); -1 for null or absent.
    int IndexOfVisitor(const Visitor* visitor) const;
    std::string GetVisitorID(int index) const;
    // The kind's heading with the number of lines, then the lines, each ended by CR LF.
    std::string GetSummary() const;

    int Kind() const { return kind_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    void Clear() {
        lines_.clear();
        ids_.clear();
    }

private:
    std::string LineOf(const Visitor& visitor) const;

    int kind_;
    std::vector<std::string> lines_;
    std::vector<std::string> ids_;
};

}  // namespace Kestrum::Velquin
