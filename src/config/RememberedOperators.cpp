/*
 * Keeps the login window's operator list in memory. The list is loaded from, and written back to,
 * LoginConfig's operator entries and current operator. Remembered passwords go through
 * LoginConfig's secret-store calls only when canRemember is true. Entries are addressed by their
 * position in entries_, and an out-of-range index counts as no entry.
 */
#include "config/RememberedOperators.h"

#include <utility>

#include "config/LoginConfig.h"
#include "config/TextList.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin::AppConfig {

RememberedOperators::RememberedOperators(LoginConfig& config, bool canRemember)
    : config_(config), canRemember_(canRemember) {}

void RememberedOperators::Load() {
    entries_.clear();
    for (const std::string& text : config_.GetOpIDs()) {
        std::vector<std::string> items = SplitCommaText(text);
        // Only the first comma item is kept, so "op1,xyz" gives ID "op1", and typed starts empty.
        if (items.empty() || items[0].empty()) continue;
        entries_.push_back({items[0], std::nullopt});
    }
}

int RememberedOperators::Find(const std::string& id) const {
    if (id.empty()) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (Platform::EqualsNoCase(entries_[i].id, id)) return static_cast<int>(i);
    return -1;
}

int RememberedOperators::FindExact(const std::string& id) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return static_cast<int>(i);
    return -1;
}

int RememberedOperators::CurrentEntry() const {
    const std::vector<std::string> current = SplitCommaText(config_.GetCurOpID());
    // Unlike Find, this matches the first item exactly; for example, a list a, b, a with current
    // "a" gives 2.
    if (current.empty()) return -1;
    // The last entry of that ID, should the list name it twice.
    int index = -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == current[0]) index = static_cast<int>(i);
    return index;
}

std::optional<std::string> RememberedOperators::Password(int entry,
                                                         const std::string& companyId) const {
    if (!Valid(entry)) return std::nullopt;
    const Entry& e = entries_[static_cast<size_t>(entry)];
    // A password typed this run wins over the store, even an empty one.
    if (e.typed) return e.typed;
    if (!canRemember_) return std::nullopt;
    std::optional<std::string> stored = config_.GetPassword(companyId, e.id);
    if (stored && stored->empty()) return std::nullopt;
    return stored;
}

void RememberedOperators::Add(Entry entry) {
    entries_.push_back(std::move(entry));
}

void RememberedOperators::SetTyped(int entry, std::string password) {
    if (Valid(entry)) entries_[static_cast<size_t>(entry)].typed = std::move(password);
}

bool RememberedOperators::RememberLogin(int entry, const std::string& companyId, bool remember) {
    // An out-of-range entry changes nothing and reports success.
    if (!Valid(entry)) return true;
    Entry& e = entries_[static_cast<size_t>(entry)];
    bool stored = true;
    if (canRemember_) {
        // Not remembering removes the stored password; remembering without a typed one leaves the
        // stored one as it is.
        if (!remember)
            config_.RemovePassword(companyId, e.id);
        else if (e.typed)
            stored = config_.SetPassword(companyId, e.id, *e.typed);
    }
    // typed is dropped even when the store could not be reached.
    if (!remember) e.typed.reset();
    config_.SetCurOpID(JoinCommaText({e.id}));
    return stored;
}

void RememberedOperators::Save() const {
    std::vector<std::string> ids;
    // Only IDs go back, so no typed password reaches the settings.
    for (const Entry& e : entries_) ids.push_back(JoinCommaText({e.id}));
    config_.SetOpIDs(std::move(ids));
}

void RememberedOperators::Clear(const std::vector<std::string>& companyIds) {
    if (canRemember_) {
        // The store keys passwords by company and operator, so every ID is removed under every
        // given company.
        for (const Entry& e : entries_)
            for (const std::string& company : companyIds) config_.RemovePassword(company, e.id);
    }
    entries_.clear();
    config_.SetOpIDs({});
    config_.SetCurOpID("");
}

}  // namespace Kestrum::Velquin::AppConfig
