#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// A URL, query or request text fit for the log: the values of password, oldPassword,
// newPassword, hashcode, token, vcode, pass, sessionID, HttpSession and jsessionid
// (keys compared without regard to case, after "?", "&" or ";") become "***", and so
// does the value after "JSESSIONID=" in a cookie line.
std::string MaskSecrets(std::string_view text);

// An XML answer fit for the log: the text of each element named like one of those keys
// (for example "<sessionid>") becomes "***".
std::string MaskSecretElements(std::string_view xml);

}  // namespace Kestrum::Velquin
