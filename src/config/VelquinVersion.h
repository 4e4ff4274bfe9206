#pragma once

namespace Kestrum::Velquin::AppConfig {

// The program's four-part file version (major.minor.release.build). It follows the
// project's version; a build may pass VELQUIN_FILE_VERSION to set it.
#ifdef VELQUIN_FILE_VERSION
inline constexpr const char* kVelquinFileVersion = VELQUIN_FILE_VERSION;
#else
inline constexpr const char* kVelquinFileVersion = "6.6.0.0";
#endif

}  // namespace Kestrum::Velquin::AppConfig
