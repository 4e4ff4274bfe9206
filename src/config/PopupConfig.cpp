/*
 * Reads one popup switch per notice event from section "Popup", each on by default, and writes
 * them all back in a single batch.
 */
#include "config/PopupConfig.h"

#include <string>

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

PopupConfig::PopupConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        popups_[i] = ini_.ReadBool(kSection, kNoticeEventNames[i], true);
}

void PopupConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    bool ok = true;
    for (size_t i = 0; i < kNoticeEventCount; ++i)
        ok &= ini_.WriteBool(kSection, kNoticeEventNames[i], popups_[i]);
    // Commit runs even after a failed write, and any failure gives a single warning.
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("PopupConfig::Save", "Unable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
