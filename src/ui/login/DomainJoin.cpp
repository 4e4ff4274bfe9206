/*
 * Reads the domain join state from text. ConfiguredRealm parses "realm list" output, DefaultRealm
 * parses krb5.conf, StripDomain removes a "@domain" suffix, and CurrentUserName asks the user
 * database for the effective user. Decide combines these results, preferring the realm list over
 * krb5.conf, and names a user only when a domain was found.
 */
#include "ui/login/DomainJoin.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/AsciiText.h"

namespace Kestrum::Velquin {
namespace {

// Splits on '\n' only. Empty lines in the middle are kept, and a trailing piece without '\n' is
// kept only when it is not empty: "a\n\nb\n" gives "a", "", "b", and "" gives nothing.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string DomainJoin::ConfiguredRealm(std::string_view realmListOutput) {
    // Each realm is a line of its own followed by indented "key: value" lines.
    std::string realm;
    for (std::string_view raw : Lines(realmListOutput)) {
        if (Platform::TrimBlanks(raw).empty()) continue;
        // Indentation is judged on the untrimmed line. An unindented line starts a new realm, an
        // indented one is a key of the latest realm, and keys before any realm are skipped.
        const bool indented = raw.front() == ' ' || raw.front() == '\t';
        std::string_view line = Platform::TrimBlanks(raw);
        if (!indented) {
            realm.assign(line);
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || realm.empty()) continue;
        if (!Platform::EqualsNoCase(Platform::TrimBlanks(line.substr(0, colon)), "configured"))
            continue;
        std::string_view value = Platform::TrimBlanks(line.substr(colon + 1));
        // For "CORP\n  configured: kerberos-member" the result is "CORP"; a "configured: no" line
        // lets the search go on to the next realm.
        if (!value.empty() && !Platform::EqualsNoCase(value, "no")) return realm;
    }
    return {};
}

std::optional<std::string> DomainJoin::DefaultRealm(std::string_view krb5Conf) {
    bool inLibdefaults = false;
    for (std::string_view raw : Lines(krb5Conf)) {
        std::string_view line = Platform::TrimBlanks(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // A section header decides whether later lines belong to [libdefaults]; a header without
        // ']' ends that section. Lines starting with '#' or ';' are comments.
        if (line.front() == '[') {
            size_t close = line.find(']');
            inLibdefaults = close != std::string_view::npos &&
                            Platform::EqualsNoCase(Platform::TrimBlanks(line.substr(1, close - 1)),
                                                   "libdefaults");
            continue;
        }
        if (!inLibdefaults) continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!Platform::EqualsNoCase(Platform::TrimBlanks(line.substr(0, eq)), "default_realm"))
            continue;
        std::string_view value = Platform::TrimBlanks(line.substr(eq + 1));
        // The first non-empty default_realm wins; an empty value lets the search go on.
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

std::string DomainJoin::StripDomain(std::string_view user, std::string_view domain) {
    // Only the text after the last '@' is compared, ignoring case: "ann@CORP" with domain "corp"
    // gives "ann", "ann@OTHER" comes back whole, and an empty domain never strips.
    size_t at = user.rfind('@');
    if (at != std::string_view::npos && !domain.empty() &&
        Platform::EqualsNoCase(user.substr(at + 1), domain))
        return std::string(user.substr(0, at));
    return std::string(user);
}

std::optional<std::string> DomainJoin::CurrentUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no size; a 16384-byte buffer is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A zero return with a null result means there is no entry for the user; an empty name counts
    // as no name as well.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name || !*found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

DomainJoinInfo DomainJoin::Decide(const std::optional<std::string>& realmList,
                                  const std::optional<std::string>& krb5Conf,
                                  const std::optional<std::string>& userName) {
    DomainJoinInfo info;
    // A realm list that was read decides alone, even when it lists no configured realm
    // (NotJoined); krb5.conf is used only when there is no realm list.
    if (realmList) {
        info.domain = ConfiguredRealm(*realmList);
    } else if (krb5Conf) {
        info.domain = DefaultRealm(*krb5Conf).value_or(std::string());
    } else {
        return info;  // unavailable
    }
    if (info.domain.empty()) {
        info.state = DomainJoinInfo::State::NotJoined;
        return info;
    }
    info.state = DomainJoinInfo::State::Joined;
    if (userName && !userName->empty()) {
        std::string user = StripDomain(*userName, info.domain);
        // A name that is only the domain suffix, such as "@CORP", strips to empty and leaves
        // userName unset.
        if (!user.empty()) info.userName = std::move(user);
    }
    return info;
}

}  // namespace Kestrum::Velquin
