#pragma once
#include <string>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Font": the chat input's font as the main window serialises it. GUI thread
// only.
class FontConfig {
public:
    static constexpr const char* kSection = "Font";

    explicit FontConfig(Platform::IniFile ini);
    FontConfig(const FontConfig&) = delete;
    FontConfig& operator=(const FontConfig&) = delete;

    static FontConfig& Instance();

    void Save();

    std::string GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(std::string style) { fontStyle_ = std::move(style); }
    bool GetIsDefault() const { return isDefault_; }
    void SetIsDefault(bool value) { isDefault_ = value; }

private:
    Platform::IniFile ini_;
    std::string fontStyle_;
    bool isDefault_ = false;
};

}  // namespace Kestrum::Velquin::AppConfig
