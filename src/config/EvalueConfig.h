#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "evalue": the chat evaluation and typing options. GUI thread only, except
// the instant-typing switch, which the sending thread reads.
class EvalueConfig {
public:
    static constexpr const char* kSection = "evalue";

    explicit EvalueConfig(Platform::IniFile ini);
    EvalueConfig(const EvalueConfig&) = delete;
    EvalueConfig& operator=(const EvalueConfig&) = delete;

    static EvalueConfig& Instance();

    // Writes the keys in order and stops at the first one that cannot be written. The
    // write-back runs after the windows are gone, so the failure ("可能文件操作失败，
    // 信息如下：" and the reason) goes to the log.
    void Save();

    bool GetChatEndBeginEvalue() const { return chatEndBeginEvalue_; }
    void SetChatEndBeginEvalue(bool value) { chatEndBeginEvalue_ = value; }
    bool GetSplashWaitEvalueBox() const { return splashWaitEvalueBox_; }
    void SetSplashWaitEvalueBox(bool value) { splashWaitEvalueBox_ = value; }
    std::string GetDefaultEvalueTopic() const { return defaultEvalueTopic_; }
    void SetDefaultEvalueTopic(std::string topic) { defaultEvalueTopic_ = std::move(topic); }
    bool GetIsCloseEvalueWnd() const { return isCloseEvalueWnd_; }
    void SetIsCloseEvalueWnd(bool value) { isCloseEvalueWnd_ = value; }
    bool GetIsCloseAutoAcceptWaitForChat() const { return isCloseAutoAcceptWaitForChat_; }
    void SetIsCloseAutoAcceptWaitForChat(bool value) { isCloseAutoAcceptWaitForChat_ = value; }
    bool GetIsViewInstantTyping() const { return isViewInstantTyping_.load(); }
    void SetIsViewInstantTyping(bool value) { isViewInstantTyping_.store(value); }

private:
    Platform::IniFile ini_;
    bool chatEndBeginEvalue_ = false;
    bool splashWaitEvalueBox_ = true;
    std::string defaultEvalueTopic_;
    bool isCloseEvalueWnd_ = false;
    bool isCloseSearchFaq_ = false;
    bool isCloseAutoAcceptWaitForChat_ = false;
    std::atomic<bool> isViewInstantTyping_{false};
    int32_t searchType_ = 1;
};

}  // namespace Kestrum::Velquin::AppConfig
