#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/SecretStore.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Login": the remembered company IDs and operator entries, the ones used last
// and the remember-password choice. GUI thread only.
//
// An operator entry is a comma text whose first item is the operator ID. "Config.ini"
// never holds a password: an entry that carries a second item (the login window's
// scrambled password, "ID,scrambled") has that item moved to the secret store, keyed
// by the current company ID and the operator ID, and keeps the operator ID alone. This
// happens to old entries found when the section is read (the section is then written
// back at once) and to entries set during the run when the section is written. Without
// a reachable secret store such a password is dropped, not written.
class LoginConfig {
public:
    static constexpr const char* kSection = "Login";
    static constexpr const char* kSecretKind = "login";
    // A damaged count larger than this reads this many entries.
    static constexpr int32_t kMaxEntries = 4096;

    explicit LoginConfig(Platform::IniFile ini);
    LoginConfig(const LoginConfig&) = delete;
    LoginConfig& operator=(const LoginConfig&) = delete;

    static LoginConfig& Instance();

    // Writes the section.
    void Save();

    std::vector<std::string> GetCorpIDs() const { return corpIDs_; }
    void SetCorpIDs(std::vector<std::string> ids) { corpIDs_ = std::move(ids); }
    std::string GetCurCorpID() const { return curCorpID_; }
    void SetCurCorpID(std::string id) { curCorpID_ = std::move(id); }
    std::vector<std::string> GetOpIDs() const { return opIDs_; }
    void SetOpIDs(std::vector<std::string> entries) { opIDs_ = std::move(entries); }
    std::string GetCurOpID() const { return curOpID_; }
    void SetCurOpID(std::string entry) { curOpID_ = std::move(entry); }
    bool GetSavePassword() const { return savePassword_; }
    void SetSavePassword(bool value) { savePassword_ = value; }

    // The text that the login request's signature mixes in ("SignatureSalt"); the server
    // checks the same value, so it is a setting, not a secret of the program.
    static constexpr std::string_view kDefaultSignatureSalt = "q7#Tz!mK2^wR9&vB4%xN";
    std::string GetSignatureSalt() const { return signatureSalt_; }

    // Remembered passwords in the secret store (plain, not scrambled). These act on the
    // store at once.
    std::optional<std::string> GetPassword(std::string_view corpID, std::string_view opID) const;
    // False when the store is unreachable or refused it.
    bool SetPassword(std::string_view corpID, std::string_view opID, std::string_view password);
    bool RemovePassword(std::string_view corpID, std::string_view opID);
    // Whether passwords can be remembered on this desktop at all.
    static bool CanRememberPasswords();
    static Platform::SecretKey PasswordKey(std::string_view corpID, std::string_view opID);

    // The password in the form the login request carries it: a filler, the first
    // character, the inner characters in reverse order, the last character and two more
    // fillers; each filler is the character (random mod 56) + 65. Characters are whole
    // UTF-8 characters, so the result stays valid text. `random` gives the numbers (a
    // seeded generator when empty).
    static std::string ScramblePassword(std::string_view password,
                                        const std::function<int()>& random = {});
    // The inverse of ScramblePassword: drop the first character and the last two, then
    // take the first remaining character, the ones from the second-last down to the
    // second, and the last. A text shorter than three characters gives "".
    static std::string UnscramblePassword(std::string_view scrambled);

private:
    // Moves password items of the operator entries to the secret store under
    // `corpID`; true when an entry changed.
    bool MovePasswordsToStore(const std::string& corpID);

    Platform::IniFile ini_;
    std::vector<std::string> corpIDs_;
    std::string curCorpID_;
    std::vector<std::string> opIDs_;
    std::string curOpID_;
    bool savePassword_ = false;
    std::string signatureSalt_;
};

}  // namespace Kestrum::Velquin::AppConfig
