#include "config/LoginConfig.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "config/TextList.h"
#include "platform/AsciiText.h"
#include "platform/Gbk.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

constexpr const char* kTag = "LoginConfig";

std::string Key(std::string_view list, int32_t index) {
    return std::string(list) + "." + std::to_string(index);
}

// Reads one list: `count` keys "<list>.N", empty entries dropped, and the entry at the
// stored index of the kept ones as the current one ("" when out of range).
void ReadList(const Platform::IniFile& ini, std::string_view list, std::string_view indexKey,
              std::vector<std::string>& entries, std::string& current) {
    const int32_t count = ini.ReadInteger(LoginConfig::kSection, std::string(list) + "sCount", 0);
    // The entries from one reading of the section: a damaged count must not make the
    // start read the whole file thousands of times.
    const std::map<std::string, std::string> section = ini.ReadSection(LoginConfig::kSection);
    for (int32_t i = 0; i < std::min(count, LoginConfig::kMaxEntries); ++i) {
        const auto it = section.find(Platform::AsciiLowerCopy(Key(std::string(list) + "s", i)));
        if (it != section.end() && !it->second.empty()) entries.push_back(it->second);
    }
    const int32_t index = ini.ReadInteger(LoginConfig::kSection, indexKey, 0);
    current = (index >= 0 && static_cast<size_t>(index) < entries.size())
                  ? entries[static_cast<size_t>(index)]
                  : std::string();
}

// Writes one list with its count and the index of the current entry (the last equal
// entry, 0 when none is equal); stale keys beyond the list are removed first.
bool WriteList(Platform::IniFile& ini, std::string_view list, std::string_view indexKey,
               const std::vector<std::string>& entries, const std::string& current) {
    const std::string name = std::string(list) + "s";
    const std::string countKey = name + "Count";
    const int32_t length = static_cast<int32_t>(entries.size());
    const int32_t old = std::min(ini.ReadInteger(LoginConfig::kSection, countKey, 0),
                                 std::max(length, LoginConfig::kMaxEntries));
    std::vector<std::string> stale;
    for (int32_t i = length; i < old; ++i) stale.push_back(Key(name, i));
    bool ok = stale.empty() || ini.DeleteKeys(LoginConfig::kSection, stale);
    ok &= ini.WriteInteger(LoginConfig::kSection, countKey, length);
    bool found = false;
    for (int32_t k = 0; k < length; ++k) {
        const std::string& entry = entries[static_cast<size_t>(k)];
        ok &= ini.WriteString(LoginConfig::kSection, Key(name, k), entry);
        if (entry == current) {
            ok &= ini.WriteInteger(LoginConfig::kSection, indexKey, k);
            found = true;
        }
    }
    if (!found) ok &= ini.WriteInteger(LoginConfig::kSection, indexKey, 0);
    return ok;
}

}  // namespace

LoginConfig::LoginConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    ReadList(ini_, "CorpID", "CurCorpIDIndex", corpIDs_, curCorpID_);
    ReadList(ini_, "OpID", "CurOpIDIndex", opIDs_, curOpID_);
    savePassword_ = ini_.ReadBool(kSection, "SavePassword", false);
    signatureSalt_ = ini_.ReadString(kSection, "SignatureSalt", kDefaultSignatureSalt);
    // An old file may hold passwords: move them out and rewrite the section at once,
    // so the file does not keep them until the program ends.
    if (MovePasswordsToStore(curCorpID_)) Save();
}

void LoginConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    MovePasswordsToStore(curCorpID_);
    if (!curCorpID_.empty() &&
        std::find(corpIDs_.begin(), corpIDs_.end(), curCorpID_) == corpIDs_.end())
        corpIDs_.push_back(curCorpID_);
    if (!curOpID_.empty() && std::find(opIDs_.begin(), opIDs_.end(), curOpID_) == opIDs_.end())
        opIDs_.push_back(curOpID_);
    bool ok = WriteList(ini_, "CorpID", "CurCorpIDIndex", corpIDs_, curCorpID_);
    ok &= WriteList(ini_, "OpID", "CurOpIDIndex", opIDs_, curOpID_);
    ok &= ini_.WriteBool(kSection, "SavePassword", savePassword_);
    ok &= ini_.WriteString(kSection, "SignatureSalt", signatureSalt_);
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("LoginConfig::Save", "Unable to write to " + ini_.Path());
}

bool LoginConfig::MovePasswordsToStore(const std::string& corpID) {
    bool changed = false;
    std::set<std::string> moved;     // operator IDs whose password this pass handled
    std::set<std::string> stripped;  // operator IDs of entries that lost a password
    Platform::SecretStore& store = Platform::SecretStore::Get();

    // The entry without its password item; nothing when no operator ID is left.
    auto strip = [&](const std::string& entry, bool& hadPassword) -> std::optional<std::string> {
        hadPassword = false;
        std::vector<std::string> items = SplitCommaText(entry);
        if (items.size() <= 1) return entry;
        hadPassword = true;
        changed = true;
        const std::string& id = items[0];
        const std::string& scrambled = items[1];
        // The first password of an operator wins, as the login window uses the first
        // entry of an operator.
        if (!id.empty() && !scrambled.empty() && moved.insert(id).second) {
            if (!store.Store(PasswordKey(corpID, id), UnscramblePassword(scrambled)))
                Log().Warn(kTag, "the remembered password of operator " + id +
                                     " is not kept: the secret store is not available");
        }
        if (id.empty()) return std::nullopt;
        return JoinCommaText({id});
    };

    std::vector<std::string> out;
    for (const std::string& entry : opIDs_) {
        bool hadPassword = false;
        std::optional<std::string> kept = strip(entry, hadPassword);
        if (!kept) continue;
        const bool duplicate = std::find(out.begin(), out.end(), *kept) != out.end();
        // Dropping the password may make two entries equal; keep the first of them.
        if (duplicate && (hadPassword || stripped.count(*kept))) continue;
        if (hadPassword) stripped.insert(*kept);
        out.push_back(std::move(*kept));
    }
    bool hadPassword = false;
    std::string current = strip(curOpID_, hadPassword).value_or(std::string());
    if (changed) {
        opIDs_ = std::move(out);
        curOpID_ = std::move(current);
    }
    return changed;
}

std::optional<std::string> LoginConfig::GetPassword(std::string_view corpID,
                                                    std::string_view opID) const {
    return Platform::SecretStore::Get().Lookup(PasswordKey(corpID, opID));
}

bool LoginConfig::SetPassword(std::string_view corpID, std::string_view opID,
                              std::string_view password) {
    return Platform::SecretStore::Get().Store(PasswordKey(corpID, opID), password);
}

bool LoginConfig::RemovePassword(std::string_view corpID, std::string_view opID) {
    return Platform::SecretStore::Get().Remove(PasswordKey(corpID, opID));
}

bool LoginConfig::CanRememberPasswords() {
    return Platform::SecretStore::Get().Available();
}

Platform::SecretKey LoginConfig::PasswordKey(std::string_view corpID, std::string_view opID) {
    return {kSecretKind, Platform::SecretStore::JoinKey({corpID, opID})};
}

std::string LoginConfig::ScramblePassword(std::string_view password,
                                          const std::function<int()>& random) {
    static std::mt19937 generator{std::random_device{}()};
    auto filler = [&random]() -> char {
        int r = random ? random() : static_cast<int>(generator() & 0x7FFFFFFF);
        r %= 56;
        if (r < 0) r += 56;
        return static_cast<char>(r + 65);
    };
    const std::vector<std::string_view> chars = Platform::Utf8Characters(password);
    std::string out;
    out.push_back(filler());
    if (!chars.empty()) {
        out += chars.front();
        for (size_t i = chars.size() - 1; i-- > 1;) out += chars[i];
        out += chars.back();
    }
    out.push_back(filler());
    out.push_back(filler());
    return out;
}

std::string LoginConfig::UnscramblePassword(std::string_view scrambled) {
    // By characters, not bytes: a password may hold non-ASCII characters, whose UTF-8
    // bytes must stay in their order.
    const std::vector<std::string_view> chars = Platform::Utf8Characters(scrambled);
    // A filler, the first character, the middle reversed, the last character, two fillers.
    if (chars.size() < 4) return "";
    std::string out(chars[1]);
    for (size_t i = chars.size() - 4; i > 1; --i) out += chars[i];
    out += chars[chars.size() - 3];
    return out;
}

}  // namespace Kestrum::Velquin::AppConfig
