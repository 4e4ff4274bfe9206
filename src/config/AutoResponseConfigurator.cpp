/*
 * Loads and saves the "AutoResponse" section and tracks which values the server has overridden.
 * ApplyServerReplies stores the operator's values in own_ or ownAutoMessage_ before writing the
 * server's over the public members. Save writes those stored values instead of the live ones, so
 * the file keeps the operator's choice. The process-wide object is made lazily by GetInstance and
 * saved by SaveIfMade or by Shutdown, which also destroys it.
 */
#include "config/AutoResponseConfigurator.h"

#include <memory>

#include "config/ConfigModule.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// Never destroyed by the runtime: saving at static destruction could outlive the logger.
AutoResponseConfigurator* g_instance = nullptr;

}  // namespace

// Missing keys take the same defaults as the members' initializers.
AutoResponseConfigurator::AutoResponseConfigurator(Platform::IniFile ini) : ini_(std::move(ini)) {
    AutoPick = ini_.ReadBool(kSection, "AutoPick", false);
    AutoPickTimeout = ini_.ReadInteger(kSection, "AutoPickTimeout", 30);
    AutoWelcome = ini_.ReadBool(kSection, "AutoWelcome", false);
    Welcome = ini_.ReadString(kSection, "Welcome", "Welcome!");
    AutoMessage = ini_.ReadBool(kSection, "AutoMessage", false);
    IsClearWaitTimer = ini_.ReadBool(kSection, "IsClearWaitTimer", true);
    AutoResponseCount = ini_.ReadInteger(kSection, "AutoResponseCount", 3);
    AutoMessageTimeout = ini_.ReadInteger(kSection, "AutoMessageTimeout", 60);
    Message = ini_.ReadString(kSection, "Message", "Wait a moment,please!");
}

AutoResponseConfigurator::~AutoResponseConfigurator() {
    Save();
}

AutoResponseConfigurator& AutoResponseConfigurator::GetInstance() {
    if (!g_instance)
        g_instance =
            new AutoResponseConfigurator(Platform::IniFile(AppConfig::ConfigModule::ConfigPath()));
    return *g_instance;
}

// delete runs the destructor, which saves; a later GetInstance would build a new object from the
// file.
void AutoResponseConfigurator::Shutdown() {
    delete g_instance;
    g_instance = nullptr;
}

void AutoResponseConfigurator::SaveIfMade() {
    if (g_instance) g_instance->Save();
}

auto AutoResponseConfigurator::Current() const -> OwnValues {
    return {AutoMessage, IsClearWaitTimer, AutoResponseCount, AutoMessageTimeout};
}

void AutoResponseConfigurator::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    // own_ holds only while serverManaged_; otherwise the live members are the operator's values,
    // except AutoMessage after a server switch-off, which ownAutoMessage_ holds.
    OwnValues own = serverManaged_ ? own_ : Current();
    if (!serverManaged_ && ownAutoMessage_) own.autoMessage = *ownAutoMessage_;
    // The && chain stops at the first failed write, so the keys after it are not written.
    bool ok = ini_.WriteBool(kSection, "AutoPick", AutoPick) &&
              ini_.WriteInteger(kSection, "AutoPickTimeout", AutoPickTimeout) &&
              ini_.WriteBool(kSection, "AutoWelcome", AutoWelcome) &&
              ini_.WriteString(kSection, "Welcome", Welcome) &&
              ini_.WriteBool(kSection, "AutoMessage", own.autoMessage) &&
              ini_.WriteInteger(kSection, "AutoMessageTimeout", own.autoMessageTimeout) &&
              ini_.WriteString(kSection, "Message", Message) &&
              ini_.WriteBool(kSection, "IsClearWaitTimer", own.isClearWaitTimer) &&
              ini_.WriteInteger(kSection, "AutoResponseCount", own.autoResponseCount);
    // Commit runs first so the batch is committed even after a failed key.
    ok = batch.Commit() && ok;
    if (!ok)
        Log().Error("AutoResponseConfigurator::Save",
                    "可能文件操作失败，信息如下：\r\nUnable to write to " + ini_.Path());
}

std::string AutoResponseConfigurator::GetMessage(int32_t index) const {
    // Both bounds apply: with AutoResponseCount 2 and three replies, index 2 gives "".
    if (index < 0 || index >= AutoResponseCount) return {};
    if (static_cast<size_t>(index) >= replies_.size()) return {};
    return replies_[static_cast<size_t>(index)];
}

void AutoResponseConfigurator::ApplyServerReplies(bool ar, std::vector<std::string> replies,
                                                  int32_t rt, int32_t dt, bool cwt) {
    // Switched off, the automatic reply stops; the server's list and limits stay as they
    // were until its next message. The operator's own switch is kept for the file.
    if (!ar) {
        // Only the first switch-off records the operator's value; a second one would otherwise
        // record the false set just below.
        if (!serverManaged_ && !ownAutoMessage_) ownAutoMessage_ = AutoMessage;
        AutoMessage = false;
        return;
    }
    if (!serverManaged_) {
        // On the first takeover the operator's values are kept, folding in an AutoMessage stored
        // by an earlier switch-off; later server messages leave own_ as it is.
        own_ = Current();
        if (ownAutoMessage_) own_.autoMessage = *ownAutoMessage_;
        ownAutoMessage_.reset();
    }
    serverManaged_ = true;
    replies_ = std::move(replies);
    AutoResponseCount = rt;
    AutoMessageTimeout = dt;
    IsClearWaitTimer = cwt;
    AutoMessage = true;
}

void AutoResponseConfigurator::SetOwnAutoMessage(bool on) {
    // Clearing the stored value makes AutoMessage itself the operator's value again.
    AutoMessage = on;
    ownAutoMessage_.reset();
}

}  // namespace Kestrum::Velquin
