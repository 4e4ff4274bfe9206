#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// Whether this machine is joined to a (Kerberos / Active Directory) domain and who is
// logged on: the edition-5 domain login's view of the system. On Linux a joined machine
// is one that the system's realm tools list as a configured member ("realm list"); where
// those tools are missing, a default realm in "/etc/krb5.conf" counts as joined. Without
// either source the join state is unavailable.
struct DomainJoinInfo {
    enum class State {
        Unavailable,  // the join state cannot be learned
        NotJoined,    // workgroup, unjoined or unknown
        Joined,
    };
    State state = State::Unavailable;
    std::string domain;  // the domain or realm name when joined
    // The logged-on user's name, without a "@domain" suffix of the joined domain; nothing
    // when it could not be read.
    std::optional<std::string> userName;
};

// The pieces of the domain check that need no process or file: reading the tools'
// output and the user name.
class DomainJoin {
public:
    // The domain of the first realm that "realm list" reports as configured (a
    // "configured:" line whose value is not "no"); "" when none is.
    static std::string ConfiguredRealm(std::string_view realmListOutput);

    // The "default_realm" of the [libdefaults] section of a krb5.conf text; nothing when
    // it has none.
    static std::optional<std::string> DefaultRealm(std::string_view krb5Conf);

    // The user name with a "@<domain>" suffix removed when that suffix names `domain`
    // (ignoring ASCII letter case), as names of domain users may be written in full.
    static std::string StripDomain(std::string_view user, std::string_view domain);

    // The name of the user this process runs as; nothing when the system cannot say.
    static std::optional<std::string> CurrentUserName();

    // The state from the two sources: `realmList` the output of a successful
    // "realm list" (nothing when the tool is missing or failed), `krb5Conf` the text of
    // "/etc/krb5.conf" (nothing when it cannot be read). The user name is filled in
    // for a joined machine only.
    static DomainJoinInfo Decide(const std::optional<std::string>& realmList,
                                 const std::optional<std::string>& krb5Conf,
                                 const std::optional<std::string>& userName);
};

}  // namespace Kestrum::Velquin
