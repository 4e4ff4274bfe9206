#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// A URL, query or request text fit for the log: the values of password, oldPassword,
// newPassword, hashcode, token, vcode, pass, sessionID, HttpSession and jsessionid
// (keys compared without regard to case, standing at the start or after a character that
// is no part of a name) become "***", up to "&" or a blank (a path parameter such as
// ";jsessionid=" also up to ";" or "?"); so does the value after "JSESSIONID=" in a
// cookie line. The remote-assistance value after "remotoid" (written without "=") is
// masked the same way.
std::string MaskSecrets(std::string_view text);

// An XML answer fit for the log: the content of each element named like one of those
// keys (for example "<sessionid>"), up to its end tag, becomes "***".
std::string MaskSecretElements(std::string_view xml);

// A reply of the server fit for the log: MaskSecretElements, then MaskSecrets (which also
// masks attributes named like the keys).
std::string MaskReply(std::string_view reply);

}  // namespace Kestrum::Velquin
