#pragma once
#include <array>
#include <string>

#include "config/NoticeEvents.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Sound": one wave file per notice event, keyed by the event's name. Only
// read and written back; the notices themselves follow section "Alert".
class SoundConfig {
public:
    static constexpr const char* kSection = "Sound";

    explicit SoundConfig(Platform::IniFile ini);
    SoundConfig(const SoundConfig&) = delete;
    SoundConfig& operator=(const SoundConfig&) = delete;

    void Save();

    // "Media\Sound\<name>.WAV"; event 7 keeps its old file name.
    static std::string DefaultSound(size_t event);

private:
    Platform::IniFile ini_;
    std::array<std::string, kNoticeEventCount> sounds_;
};

}  // namespace Kestrum::Velquin::AppConfig
