#include "config/HotKeyConfig.h"

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

HotKeyConfig::HotKeyConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    // Stored as an integer: any nonzero value reads as true, and Save writes back 1 or 0.
    fastSendStyle_ = ini_.ReadInteger(kSection, "FastSendStyle", 1) != 0;
    chatKey_ = ini_.ReadInteger(kSection, "ChatKey", 65);
    chatShift_ = ini_.ReadInteger(kSection, "ChatShift", 18);
    shiftAfterSendMsg_ = ini_.ReadBool(kSection, "ShiftAfterSendMsg", false);
}

void HotKeyConfig::Save() {
    // Every key goes into one batch, and Commit is called before `ok` is tested so the flush
    // happens even after a failed write. One warning covers all the failures.
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    bool ok = ini_.WriteInteger(kSection, "FastSendStyle", fastSendStyle_ ? 1 : 0);
    ok &= ini_.WriteInteger(kSection, "ChatKey", chatKey_);
    ok &= ini_.WriteInteger(kSection, "ChatShift", chatShift_);
    ok &= ini_.WriteBool(kSection, "ShiftAfterSendMsg", shiftAfterSendMsg_);
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("HotKeyConfig::Save", "Unable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
