#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Kestrum::Velquin::AppConfig {

class LoginConfig;

// The operators the login window offers, in the order of its list: each by operator ID,
// with the password typed for it during this run (kept in memory only). Remembered
// passwords live in the secret store under the company ID; this list reads and writes
// them, and the entries and current operator of the settings, for the window. GUI thread
// only.
class RememberedOperators {
public:
    struct Entry {
        std::string id;
        std::optional<std::string> typed;
        bool operator==(const Entry&) const = default;
    };

    // `canRemember`: whether the secret store can hold passwords on this desktop.
    RememberedOperators(LoginConfig& config, bool canRemember);

    // Takes the entries of the settings (the operator ID is the first item of each; an
    // entry without one is skipped), replacing those held.
    void Load();
    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry named `id`, ignoring letter case; -1 when none is (or `id` is empty).
    int Find(const std::string& id) const;
    // The entry named exactly `id`; -1 when none is.
    int FindExact(const std::string& id) const;
    // The entry of the settings' current operator; -1 when none is.
    int CurrentEntry() const;
    // The password remembered for an entry: the one typed in this run, else the secret
    // store's for `companyId` (an empty one counts as none).
    std::optional<std::string> Password(int entry, const std::string& companyId) const;
    // Appends an entry.
    void Add(Entry entry);
    // A password typed for an entry in this run.
    void SetTyped(int entry, std::string password);
    // After a successful login of an entry under `companyId`: with `remember` its typed
    // password goes to the secret store, without it the stored and the typed one are
    // forgotten; the operator becomes the settings' current one. False when the store
    // refused the password.
    bool RememberLogin(int entry, const std::string& companyId, bool remember);
    // The entries' operator IDs into the settings.
    void Save() const;
    // Forgets every entry with its passwords under each of `companyIds`, and empties the
    // settings' list and current operator.
    void Clear(const std::vector<std::string>& companyIds);

private:
    bool Valid(int entry) const {
        return entry >= 0 && static_cast<size_t>(entry) < entries_.size();
    }

    LoginConfig& config_;
    bool canRemember_;
    std::vector<Entry> entries_;
};

}  // namespace Kestrum::Velquin::AppConfig
