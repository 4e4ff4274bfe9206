/*
 * Reads one wave-file path per notice event from section "Sound", defaulting each to a path built
 * from the event's name, and writes all paths back in a single batch on Save.
 */
#include "config/SoundConfig.h"

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

SoundConfig::SoundConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        sounds_[i] = ini_.ReadString(kSection, kNoticeEventNames[i], DefaultSound(i));
}

void SoundConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    bool ok = true;
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        ok &= ini_.WriteString(kSection, kNoticeEventNames[i], sounds_[i]);
    // Commit comes first, so the batch is committed even after a failed write.
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("SoundConfig::Save", "Unable to write to " + ini_.Path());
}

std::string SoundConfig::DefaultSound(size_t event) {
    if (event == 7) return "Media\\Sound\\VisitrrWaitForChatting.WAV";
    return "Media\\Sound\\" + std::string(kNoticeEventNames.at(event)) + ".WAV";
}

}  // namespace Kestrum::Velquin::AppConfig
