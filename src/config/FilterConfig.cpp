/*
 * Reads the eight view-filter switches of the "FilterConfig" object's section, all on by default,
 * and writes them back inside one batch so the file is written once. Unlike an && chain, Save
 * attempts every key and only then reports a failure.
 */
#include "config/FilterConfig.h"

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

FilterConfig::FilterConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    viewSurfer_ = ini_.ReadBool(kSection, "ViewSurfer", true);
    viewWaitFor_ = ini_.ReadBool(kSection, "ViewWaitFor", true);
    viewInviteNotResponse_ = ini_.ReadBool(kSection, "ViewInviteNotResponse", true);
    viewChatWithMe_ = ini_.ReadBool(kSection, "ViewChatWithMe", true);
    viewChatWithOthers_ = ini_.ReadBool(kSection, "ViewChatWithOthers", true);
    viewTransferToMe_ = ini_.ReadBool(kSection, "ViewTransferToMe", true);
    viewTransferToOthers_ = ini_.ReadBool(kSection, "ViewTransferToOthers", true);
    viewOffline_ = ini_.ReadBool(kSection, "ViewOffline", true);
}

void FilterConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    // &= keeps going after a failed key: ok ends false if any write failed, while the later keys
    // are still written.
    bool ok = ini_.WriteBool(kSection, "ViewSurfer", viewSurfer_);
    ok &= ini_.WriteBool(kSection, "ViewWaitFor", viewWaitFor_);
    ok &= ini_.WriteBool(kSection, "ViewInviteNotResponse", viewInviteNotResponse_);
    ok &= ini_.WriteBool(kSection, "ViewChatWithMe", viewChatWithMe_);
    ok &= ini_.WriteBool(kSection, "ViewChatWithOthers", viewChatWithOthers_);
    ok &= ini_.WriteBool(kSection, "ViewTransferToMe", viewTransferToMe_);
    ok &= ini_.WriteBool(kSection, "ViewTransferToOthers", viewTransferToOthers_);
    ok &= ini_.WriteBool(kSection, "ViewOffline", viewOffline_);
    // Commit runs before ok is consulted, so the batch is committed even after a failed key; one
    // warning covers every failure.
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("FilterConfig::Save", "Unable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
