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

// Whether the path of `url` is one of the chat servers' command addresses: a step of it,
// up to any ";", is "OperatorServer", "OperatorManagerServer" or "CBServer" as any server
// may read it: in any letter case, percent-decoded as often as it decodes, with "\" taken
// for "/", whatever the scheme, host and port. Only the channel's own commands go there;
// no other request of the console ever does. A name that is only part of a step
// ("/faq/CBServer01.xml") is no command address.
bool IsCommandAddress(std::string_view url);
// Whether a web address's path, decoded once, names a file plainly: steps that are
// neither empty nor "." or "..", and no "\", ";", "%" or control character, so that no
// server reads it as another address (a path that must stay inside a folder).
bool IsPlainFilePath(std::string_view url);
// What every picture the console fetches by the exact address a chat line or a file
// notice gave must be: a web address that is no command address. Each redirect step of
// its fetch is checked as well (see CurlHttpRequest::SetRedirectLimit).
bool MayFetchPicture(std::string_view url);

}  // namespace Kestrum::Util
