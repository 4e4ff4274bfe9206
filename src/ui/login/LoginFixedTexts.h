#pragma once
#include <string>

namespace Kestrum::Velquin {

// The fixed texts of the automatic login modes, kept as settings of section "Login" of
// "Config.ini" so that a site can change them; the defaults are the texts the server
// side expects out of the box.
//   DomainLoginText   the edition-5 domain login's company ID and password ("kex")
//   WebLoginPassword  the password a protocol-URL login sends for an operator without a
//                     remembered password ("580794")
class LoginFixedTexts {
public:
    static constexpr const char* kSection = "Login";
    static constexpr const char* kDomainLoginKey = "DomainLoginText";
    static constexpr const char* kWebLoginPasswordKey = "WebLoginPassword";
    static constexpr const char* kDefaultDomainLoginText = "kex";
    static constexpr const char* kDefaultWebLoginPassword = "580794";

    // Read from "Config.ini" in the program folder at each call.
    static std::string DomainLoginText();
    static std::string WebLoginPassword();
};

}  // namespace Kestrum::Velquin
