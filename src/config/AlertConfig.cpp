/*
 * Loads and saves the "Alert" section, keeping each notice event's sound and pop-up value as one
 * line of a CR LF text in memory, in event order. The constructor builds both texts from numbered
 * keys; Save splits them back into lines and writes each under its numbered key, inside one batch
 * so the file is written once.
 */
#include "config/AlertConfig.h"

#include "config/NoticeEvents.h"
#include "config/TextList.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// Key("Audios", 2) gives "Audios.2".
std::string Key(const char* list, size_t index) {
    return std::string(list) + "." + std::to_string(index);
}

}  // namespace

AlertConfig::AlertConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    // A missing key takes its event's default, so each text gets one line per event, each ended by
    // CR LF.
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        audios_.append(ini_.ReadString(kSection, Key("Audios", i), DefaultAudio(i))).append("\r\n");
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        popups_.append(ini_.ReadString(kSection, Key("Popups", i), "1")).append("\r\n");
}

void AlertConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    const std::vector<std::string> audios = SplitLines(audios_);
    const std::vector<std::string> popups = SplitLines(popups_);
    // &= records a failure but goes on, so the keys after a failed one are still written.
    bool ok = true;
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        ok &= ini_.WriteString(kSection, Key("Audios", i),
                               i < audios.size() ? audios[i] : DefaultAudio(i));
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        ok &= ini_.WriteString(kSection, Key("Popups", i), i < popups.size() ? popups[i] : "1");
    // Commit runs before ok is consulted, so the batch is committed even when a key failed.
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("AlertConfig::Save", "Unable to write to " + ini_.Path());
}

std::string AlertConfig::DefaultAudio(size_t event) {
    return "AudioType=1__On" + std::string(kNoticeEventNames.at(event));
}

}  // namespace Kestrum::Velquin::AppConfig
