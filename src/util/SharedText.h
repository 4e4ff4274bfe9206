#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Kestrum::Util {

// An immutable text that is held once however many records carry it: equal texts share
// one pooled copy, counted by their holders and freed with the last of them. Made for
// values that repeat across thousands of records (a visitor's country, city, language,
// entry page, server address), where a std::string per record costs 32 bytes plus a heap
// copy of each long value. An empty text holds nothing; the object is one pointer.
//
// Reads as a const std::string& (the pooled copy), so it passes wherever one is taken.
// Any thread may make, copy and drop SharedTexts; the pool is locked.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view text);  // NOLINT: a text converts implicitly, as std::string
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
    SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
    SharedText(const SharedText& other);
    SharedText(SharedText&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
    SharedText& operator=(const SharedText& other);
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText() { Release(); }

    const std::string& str() const;
    operator const std::string&() const { return str(); }  // NOLINT
    operator std::string_view() const { return str(); }    // NOLINT
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    size_t size() const { return str().size(); }
    bool empty() const { return entry_ == nullptr; }
    void clear() { Release(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.entry_ == b.entry_;  // equal texts share one entry
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const SharedText& a, std::string_view b) {
        return a.str() + std::string(b);
    }
    friend std::string operator+(std::string_view a, const SharedText& b) {
        return std::string(a) + b.str();
    }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }

    // The number of distinct texts pooled now (all holders together).
    static size_t PooledCount();

    struct Entry;  // a pooled text with its holder count

private:
    void Release();

    Entry* entry_ = nullptr;
};

}  // namespace Kestrum::Util
