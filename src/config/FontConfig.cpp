/*
 * Reads the [Font] style text and default flag from the file when constructed, and on Save writes
 * both in one batch, warning once if any write fails.
 */
#include "config/FontConfig.h"

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

FontConfig::FontConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    fontStyle_ = ini_.ReadString(kSection, "FontStyle", "");
    isDefault_ = ini_.ReadBool(kSection, "isDefault", false);
}

void FontConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    bool ok = ini_.WriteBool(kSection, "isDefault", isDefault_);
    ok &= ini_.WriteString(kSection, "FontStyle", fontStyle_);
    // Commit is called first so the batch is flushed even after a failed write.
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("FontConfig::Save", "Unable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
