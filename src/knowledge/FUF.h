#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// One shared (frequently used) file of the company.
class FUFItem {
public:
    std::string fid = "0";
    std::string fna = "0";  // the file name
    int32_t fsz = 0;        // the size
    std::string oid = "0";  // the owner's operator ID

    bool operator==(const FUFItem&) const = default;
};

// The ordered list of shared files; owns its items.
class FUFList {
public:
    FUFItem* Add(std::unique_ptr<FUFItem> item);
    // Removes the entry that holds `item` (which is deleted); false when it is not listed.
    bool Remove(const FUFItem* item);
    // Deletes the entry at `index`; nothing for an index outside the list.
    void Delete(size_t index);
    // The item at `index`, null outside the list.
    FUFItem* Item(size_t index) const;
    size_t Count() const { return items_.size(); }
    // Deletes every item, the last first.
    void Clear();

private:
    std::vector<std::unique_ptr<FUFItem>> items_;
};

// The shared files (message 847): a flat list without a version and without a cache file.
class FUF : public LMDownMessage {
public:
    static constexpr int32_t kType = 847;

    FUF() : LMDownMessage(kType) {}
    FUF(const FUF&) = delete;
    FUF& operator=(const FUF&) = delete;

    // Clears the list, then reads one item from each child element, whatever its name;
    // a missing attribute or a `fsz` that is not a decimal number throws at that point.
    void ContinueRestore(const DownElement& node) override;
    // The bare list of `fuf` elements without header: the content of the delete command.
    std::string GetXml() const override;
    // Clears this list and appends a copy of every item of `other`; nothing for null.
    void Assign(const FUF* other);

    FUFList& List() { return list_; }
    const FUFList& List() const { return list_; }

private:
    FUFList list_;
};

}  // namespace Kestrum::Velquin
