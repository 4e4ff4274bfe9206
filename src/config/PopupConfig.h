#pragma once
#include <array>

#include "config/NoticeEvents.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Popup": one switch per notice event, keyed by the event's name. Only read
// and written back; the notices themselves follow section "Alert".
class PopupConfig {
public:
    static constexpr const char* kSection = "Popup";

    explicit PopupConfig(Platform::IniFile ini);
    PopupConfig(const PopupConfig&) = delete;
    PopupConfig& operator=(const PopupConfig&) = delete;

    void Save();

private:
    Platform::IniFile ini_;
    std::array<bool, kNoticeEventCount> popups_{};
};

}  // namespace Kestrum::Velquin::AppConfig
