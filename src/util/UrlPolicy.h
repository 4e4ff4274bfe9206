#pragma once
#include <string_view>

namespace Kestrum::Util {

// The one rule for every address the console follows, opens or fetches (a server's
// redirect or list entry, a listed server, the update page, a verification picture, a
// link in a message): only web addresses, and never from a secure address down to plain
// http, since the request may carry the session or the operator's data.

// "http://" or "https://" in any letter case, a host, and no blank or control character
// anywhere.
bool IsWebAddress(std::string_view url);
// "https://" in any letter case.
bool IsSecureAddress(std::string_view url);
// Whether `to` may be followed from `from`: a web address, and secure when `from` is.
bool MayFollow(std::string_view from, std::string_view to);

}  // namespace Kestrum::Util
