/*
 * Reads the "evalue" section into members at construction and writes them back in Save, inside one
 * batch so the file is written once. Save's && chain stops at the first key that fails; the
 * failure and the file's path go to the error log.
 */
#include "config/EvalueConfig.h"

#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {

EvalueConfig::EvalueConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    // This key is read and written in lower case, unlike the others in the section.
    chatEndBeginEvalue_ = ini_.ReadBool(kSection, "chatendbeginevalue", false);
    splashWaitEvalueBox_ = ini_.ReadBool(kSection, "SplashWaitEvalueBox", true);
    defaultEvalueTopic_ = ini_.ReadString(kSection, "DefaultEvalueTopic", "");
    isCloseEvalueWnd_ = ini_.ReadBool(kSection, "IsCloseEvalueWnd", false);
    isCloseSearchFaq_ = ini_.ReadBool(kSection, "IsCloseSearchFaq", false);
    isCloseAutoAcceptWaitForChat_ = ini_.ReadBool(kSection, "IsCloseAutoAcceptWaitForChat", false);
    // Stored in an atomic because the sending thread reads it; the constructor's assignment stores
    // into it.
    isViewInstantTyping_ = ini_.ReadBool(kSection, "IsViewInstantTyping", false);
    // Each missing key takes the same default as its member's initializer.
    searchType_ = ini_.ReadInteger(kSection, "SearchType", 1);
}

void EvalueConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    bool ok =
        ini_.WriteBool(kSection, "chatendbeginevalue", chatEndBeginEvalue_) &&
        ini_.WriteBool(kSection, "SplashWaitEvalueBox", splashWaitEvalueBox_) &&
        ini_.WriteString(kSection, "DefaultEvalueTopic", defaultEvalueTopic_) &&
        ini_.WriteBool(kSection, "IsCloseEvalueWnd", isCloseEvalueWnd_) &&
        ini_.WriteBool(kSection, "IsCloseSearchFaq", isCloseSearchFaq_) &&
        ini_.WriteBool(kSection, "IsCloseAutoAcceptWaitForChat", isCloseAutoAcceptWaitForChat_) &&
        ini_.WriteBool(kSection, "IsViewInstantTyping", isViewInstantTyping_.load()) &&
        ini_.WriteInteger(kSection, "SearchType", searchType_);
    // Commit runs first so the batch is committed even when a key failed; ok ends false if either
    // failed.
    ok = batch.Commit() && ok;
    if (!ok)
        Log().Error("EvalueConfig::Save",
                    "可能文件操作失败，信息如下：\r\nUnable to write to " + ini_.Path());
}

}  // namespace Kestrum::Velquin::AppConfig
