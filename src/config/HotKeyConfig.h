#pragma once
#include <cstdint>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "HotKey": the send key and the key that switches to the next chat (virtual
// key codes: `ChatKey` 65 to 90 for A to Z, `ChatShift` 17 Ctrl or 18 Alt). GUI thread
// only.
class HotKeyConfig {
public:
    static constexpr const char* kSection = "HotKey";

    explicit HotKeyConfig(Platform::IniFile ini);
    HotKeyConfig(const HotKeyConfig&) = delete;
    HotKeyConfig& operator=(const HotKeyConfig&) = delete;

    static HotKeyConfig& Instance();

    void Save();

    // True: a line is sent with Ctrl+Enter; false: with Enter.
    bool GetFastSendStyle() const { return fastSendStyle_; }
    void SetFastSendStyle(bool value) { fastSendStyle_ = value; }
    int32_t GetChatKey() const { return chatKey_; }
    void SetChatKey(int32_t key) { chatKey_ = key; }
    int32_t GetChatShift() const { return chatShift_; }
    void SetChatShift(int32_t key) { chatShift_ = key; }
    bool GetShiftAfterSendMsg() const { return shiftAfterSendMsg_; }
    void SetShiftAfterSendMsg(bool value) { shiftAfterSendMsg_ = value; }

private:
    Platform::IniFile ini_;
    bool fastSendStyle_ = true;
    int32_t chatKey_ = 65;
    int32_t chatShift_ = 18;
    bool shiftAfterSendMsg_ = false;
};

}  // namespace Kestrum::Velquin::AppConfig
