#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

class Visitor;

// A flat hash table from a text to a visitor, read by the session's lookups. Open
// addressing with linear probing over slots of `kSlotBytes` (a cache line or a part of
// one): a slot holds the key's hash, the visitor and the key's bytes, or for a key too long
// for the slot the address where they are kept. A lookup of a key that fits its slot reads
// one slot whether it finds the key or not. A long key's bytes are not copied: the caller
// keeps them unchanged while the key is in the table.
template <size_t kSlotBytes>
class TextKeyTable {
public:
    // Keys up to this many bytes are kept in the slot.
    static constexpr size_t kInlineKey = kSlotBytes - 20;

    Visitor* Find(std::string_view key) const {
        if (size_ == 0) return nullptr;
        return slots_[Probe(key, Hash(key))].visitor;
    }
    // Maps `key` to `visitor`, adding the key when it is not there.
    void Set(std::string_view key, Visitor* visitor);
    // Takes the key out; nothing when it is not there.
    void Erase(std::string_view key);
    size_t Size() const { return size_; }

private:
    struct alignas(kSlotBytes) Slot {
        uint64_t hash = 0;  // 0: empty
        Visitor* visitor = nullptr;
        uint32_t size = 0;
        // The key's bytes, or for a long key the address where they are kept.
        char bytes[kInlineKey] = {};

        const char* Data() const {
            if (size <= kInlineKey) return bytes;
            const char* outside;
            std::memcpy(&outside, bytes, sizeof outside);
            return outside;
        }
    };
    static_assert(sizeof(Slot) == kSlotBytes && kInlineKey >= sizeof(const char*));

    static uint64_t Hash(std::string_view key);
    // The slot that holds `key`, or the empty slot where its probe ends.
    size_t Probe(std::string_view key, uint64_t hash) const;
    static void Fill(Slot& slot, std::string_view key, uint64_t hash, Visitor* visitor);
    void Grow();

    std::vector<Slot> slots_;  // a power of two of them, or none
    size_t size_ = 0;
};

extern template class TextKeyTable<32>;
extern template class TextKeyTable<64>;

}  // namespace Kestrum::Velquin
