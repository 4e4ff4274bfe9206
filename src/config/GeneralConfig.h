#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "config/VelquinVersion.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "General": operator options, the edition code (1 to 10) from the token in
// `CurProgameVer`, the product version and the visitor grid's columns. Used on the GUI
// thread only; the edition code is also published through SetEditionCode for the
// lower layers.
class GeneralConfig {
public:
    static constexpr const char* kSection = "General";

    // Reads the section; `fileVersion` is the executable's four-part version ("" when
    // it has none, which makes the product version come from the file).
    explicit GeneralConfig(Platform::IniFile ini,
                           std::string_view fileVersion = kVelquinFileVersion);
    GeneralConfig(const GeneralConfig&) = delete;
    GeneralConfig& operator=(const GeneralConfig&) = delete;

    static GeneralConfig& Instance();

    // Writes the section.
    void Save();

    int GetCurProgameVer() const { return edition_; }
    std::string GetProductVersion() const { return productVersion_; }
    std::string GetFileVersion() const { return fileVersion_; }
    std::string GetLogFile() const { return logFile_; }

    bool GetIsAutoStatus() const { return isAutoStatus_; }
    void SetIsAutoStatus(bool value) { isAutoStatus_ = value; }
    int32_t GetAutoStatusTime() const { return autoStatusTime_; }
    void SetAutoStatusTime(int32_t minutes) { autoStatusTime_ = minutes; }
    bool GetIsAutoRun() const { return isAutoRun_; }
    void SetIsAutoRun(bool value) { isAutoRun_ = value; }
    int32_t GetFAQSearchType() const { return faqSearchType_; }
    void SetFAQSearchType(int32_t type) { faqSearchType_ = type; }
    bool GetIsUserSetInvite() const { return isUserSetInvite_; }
    void SetIsUserSetInvite(bool value) { isUserSetInvite_ = value; }
    std::string GetInvitedChatHint() const { return invitedChatHint_; }
    void SetInvitedChatHint(std::string text) { invitedChatHint_ = std::move(text); }
    std::string GetInviteContent() const { return inviteContent_; }
    void SetInviteContent(std::string text) { inviteContent_ = std::move(text); }
    std::string GetMinFormGridColTitle() const { return gridColumns_; }
    void SetMinFormGridColTitle(std::string columns) { gridColumns_ = std::move(columns); }
    std::string GetAllGridColTitle() const { return std::string(EditionColumnList(edition_)); }
    void SetMaxSendMsgLength(int32_t length) { maxSendMsgLength_ = length; }
    void SetOperatorSessionTime(int32_t seconds) { operatorSessionTime_ = seconds; }

    // The version reader: the four numbers of a version text "a.b.c.d" (each 0 to
    // 65535) as decimal texts without leading zeros, joined by "."; "" and the parts
    // left untouched when the text is no such version.
    static std::string GetFileVersion(std::string_view versionText, std::string& major,
                                      std::string& minor, std::string& release, std::string& build);

    // Edition code of a token (any letter case): the table's code, 10 for any other.
    static int EditionFromToken(std::string_view token);
    // Token written for an edition code; "VER_KORMELD" for a code outside 0 to 10.
    static std::string_view EditionToken(int code);
    // The edition's full column list ("title=width,...").
    static std::string_view EditionColumnList(int code);
    // Drops the items of a column text whose title the edition's list does not hold.
    static std::string FilterGridColumns(std::string_view columns, std::string_view editionList);

private:
    Platform::IniFile ini_;
    int32_t maxSendMsgLength_ = 1024;
    int32_t operatorSessionTime_ = 300;
    bool isAutoStatus_ = true;
    int32_t autoStatusTime_ = 5;
    std::string logFile_;
    std::string productVersion_;
    std::string fileVersion_;
    bool isAutoRun_ = true;
    int32_t faqSearchType_ = 0;
    bool isUserSetInvite_ = false;
    std::string invitedChatHint_;
    std::string inviteContent_;
    std::string gridColumns_;
    int edition_ = 10;
};

}  // namespace Kestrum::Velquin::AppConfig
