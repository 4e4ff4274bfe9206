#pragma once
#include <string>
#include <vector>

#include "crm/LMDownMessage2.h"
#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// A page of chat entries (841). For a visitor's own list (kinds 1 and 5) Process replaces
// the visitor's chat list and paging state and raises OnListChatDone; for a search (kinds
// 3 and 4) it drops the chats the visitor already has and keeps the rest in Chats. Drops
// lower the total.
class ListChatDescResult : public LMDownMessage2 {
public:
    ListChatDescResult() : LMDownMessage2(841) {}
    // An empty result of a request that got no usable answer.
    ListChatDescResult(std::string visitorId, int listKind);

    void ContinueRestore(const DownElement& element) override;
    bool ReadsChildren() const override { return true; }
    void Process(TCRMManager& manager) override;

    std::string VisitorId;
    int ListKind = 0;
    int Total = 0;
    int PageCount = 0;
    int CurrentPage = 0;
    int PageSize = 0;
    std::vector<ChatDesc> Chats;

protected:
    void ContinueRestoreWithChildren(const DownElement& element,
                                     std::span<const FlatElement> children,
                                     const FlatBatch& batch) override;

private:
    // Reads the message's attributes around `readEntries`, which adds the entries.
    template <class ReadEntries>
    void ReadList(const DownElement& element, ReadEntries readEntries);
    // Adds the entries of child elements read by the fast reader.
    void AddEntries(std::span<const FlatElement> children, const FlatBatch& batch);
    // Adds one entry from its attributes, which `attributes` passes to a callback as
    // name-value pairs.
    template <class Attributes>
    void AddEntry(const Attributes& attributes);
    void Drop();
};

}  // namespace Kestrum::Velquin
