/*
 * Pools texts process-wide, keyed by their own characters. The constructor finds an entry or makes
 * one, and each copy raises the entry's holder count. Release lowers the count and frees the entry
 * with its last holder. Every count change and map edit happens under the pool's mutex. The empty
 * text never enters the pool.
 */
#include "util/SharedText.h"

#include <mutex>
#include <unordered_map>

namespace Kestrum::Util {

struct SharedText::Entry {
    explicit Entry(std::string_view value) : text(value) {}
    const std::string text;
    size_t holders = 1;  // changed under the pool's lock
};

namespace {

// The pool: each distinct text once, found by its own characters. Never destroyed, so a
// SharedText held by a static object may still be dropped at exit.
struct Pool {
    std::mutex lock;
    // Each key views the string inside its entry, so the map entry must be erased before the entry
    // is deleted.
    std::unordered_map<std::string_view, SharedText::Entry*> entries;  // keys view Entry::text
};

Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty()) return;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto found = pool.entries.find(text);
    if (found != pool.entries.end()) {
        entry_ = found->second;
        ++entry_->holders;
        return;
    }
    entry_ = new Entry(text);
    pool.entries.emplace(entry_->text, entry_);
}

SharedText::SharedText(const SharedText& other) : entry_(other.entry_) {
    if (!entry_) return;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    ++entry_->holders;
}

SharedText& SharedText::operator=(const SharedText& other) {
    if (entry_ != other.entry_) {
        SharedText copy(other);
        // The old entry passes to copy and is released when copy goes out of scope.
        std::swap(entry_, copy.entry_);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        Release();
        entry_ = other.entry_;
        other.entry_ = nullptr;
    }
    return *this;
}

const std::string& SharedText::str() const {
    // An empty SharedText reads as this static empty string.
    static const std::string kEmpty;
    return entry_ ? entry_->text : kEmpty;
}

void SharedText::Release() {
    if (!entry_) return;
    // The entry is deleted after the lock is dropped; it is already out of the map, so no other
    // thread can find it.
    Entry* doomed = nullptr;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.lock);
        if (--entry_->holders == 0) {
            pool.entries.erase(std::string_view(entry_->text));
            doomed = entry_;
        }
    }
    delete doomed;
    entry_ = nullptr;
}

size_t SharedText::PooledCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.entries.size();
}

}  // namespace Kestrum::Util
