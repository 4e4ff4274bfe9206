#pragma once
#include <string>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Alert": for every notice event a sound value ("AudioType=0__..." none,
// "AudioType=1__<resource>", "AudioType=2__<wave file>") and a pop-up value ("1" shows
// the notice). In memory each is one text of 17 lines, each line ended by CR LF, in
// event order. GUI thread only.
class AlertConfig {
public:
    static constexpr const char* kSection = "Alert";

    explicit AlertConfig(Platform::IniFile ini);
    AlertConfig(const AlertConfig&) = delete;
    AlertConfig& operator=(const AlertConfig&) = delete;

    static AlertConfig& Instance();

    // Writes line N of each text as `Audios.N` / `Popups.N`; an event whose line is
    // missing (a text of fewer than 17 lines) is written with its default.
    void Save();

    std::string GetAudios() const { return audios_; }
    void SetAudios(std::string text) { audios_ = std::move(text); }
    std::string GetPopups() const { return popups_; }
    void SetPopups(std::string text) { popups_ = std::move(text); }

    // "AudioType=1__On<event name>".
    static std::string DefaultAudio(size_t event);

private:
    Platform::IniFile ini_;
    std::string audios_;
    std::string popups_;
};

}  // namespace Kestrum::Velquin::AppConfig
