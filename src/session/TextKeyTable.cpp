#include "session/TextKeyTable.h"

#include <functional>

namespace Kestrum::Velquin {

template <size_t kSlotBytes>
uint64_t TextKeyTable<kSlotBytes>::Hash(std::string_view key) {
    // The top bit marks a used slot, so no key hashes to the empty mark.
    return static_cast<uint64_t>(std::hash<std::string_view>{}(key)) | (uint64_t{1} << 63);
}

template <size_t kSlotBytes>
size_t TextKeyTable<kSlotBytes>::Probe(std::string_view key, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == 0) return i;
        if (slot.hash == hash && slot.size == key.size() &&
            std::memcmp(slot.Data(), key.data(), key.size()) == 0)
            return i;
    }
}

template <size_t kSlotBytes>
void TextKeyTable<kSlotBytes>::Fill(Slot& slot, std::string_view key, uint64_t hash,
                                    Visitor* visitor) {
    slot.hash = hash;
    slot.visitor = visitor;
    slot.size = static_cast<uint32_t>(key.size());
    if (key.size() <= kInlineKey) {
        if (!key.empty()) std::memcpy(slot.bytes, key.data(), key.size());
    } else {
        const char* outside = key.data();
        std::memcpy(slot.bytes, &outside, sizeof outside);
    }
}

template <size_t kSlotBytes>
void TextKeyTable<kSlotBytes>::Set(std::string_view key, Visitor* visitor) {
    // At most three quarters of the slots in use keeps the probes short.
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    const uint64_t hash = Hash(key);
    Slot& slot = slots_[Probe(key, hash)];
    if (slot.hash == 0) ++size_;
    // Filled again when found too: a long key's bytes may be kept elsewhere now.
    Fill(slot, key, hash, visitor);
}

template <size_t kSlotBytes>
void TextKeyTable<kSlotBytes>::Erase(std::string_view key) {
    if (size_ == 0) return;
    const size_t mask = slots_.size() - 1;
    size_t hole = Probe(key, Hash(key));
    if (slots_[hole].hash == 0) return;
    --size_;
    // Moves back each later slot of the run whose probe would pass the hole, so that no
    // probe stops early at it.
    for (size_t i = (hole + 1) & mask; slots_[i].hash != 0; i = (i + 1) & mask) {
        const size_t home = slots_[i].hash & mask;
        // Whether `home` lies cyclically in (hole, i]: then the slot stays.
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        hole = i;
    }
    slots_[hole] = Slot{};
}

template <size_t kSlotBytes>
void TextKeyTable<kSlotBytes>::Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.hash == 0) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

template class TextKeyTable<32>;
template class TextKeyTable<64>;

}  // namespace Kestrum::Velquin
