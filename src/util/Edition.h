#pragma once

namespace Kestrum::Velquin {

// The edition codes the console behaves differently in (the codes of the general
// settings' edition tokens "VER_DRAVESH" and "VER_LUMBREX"); every other edition behaves
// alike. The code in force: GeneralConfig::GetCurProgameVer, or GetEditionCode below the
// settings.
namespace Edition {
// Domain login, a signed login request, the fast server over https.
constexpr int kDravesh = 5;
// Login only through the protocol URL ("velquin:"), by token or password.
constexpr int kLumbrex = 6;
}  // namespace Edition

}  // namespace Kestrum::Velquin
