/*
 * Loads the [General] section into fields when constructed and writes every field back in Save,
 * logging one warning when any write fails. The constructor also takes the product version from
 * the executable's version text, maps the stored edition token to a code, publishes that code
 * through SetEditionCode, and then filters the stored grid column list against the edition's full
 * list. The static helpers do the version parsing, the token mapping both ways and the column
 * filtering, and they work without an instance.
 */
#include "config/GeneralConfig.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "config/TextList.h"
#include "platform/AsciiText.h"
#include "util/Loger.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// The full column lists, each named by the edition codes that EditionColumnList returns it for.
// Every item has the form title=width.
constexpr std::string_view kColumns456 =
    "访客ID=60,记录ID=60,姓名=60,次数=60,IP地址=60,地理位置=60,进入时刻=60,等待时间=60,"
    "最后消息=60,离开时刻=60,客服=60,最近访问页面=160,语种=60";
constexpr std::string_view kColumns3 =
    "访客ID=60,记录ID=60,姓名=60,次数=60,IP地址=60,地理位置=60,进入时刻=60,等待时间=60,"
    "最后消息=60,离开时刻=60,对话时长=60,客服=60,最近访问页面=160,语种=60,登录名=60,备注=60";
constexpr std::string_view kColumns2 =
    "访客ID=60,记录ID=60,姓名=60,登录名=60,次数=60,IP地址=60,地理位置=60,进入时刻=60,"
    "等待时间=60,最后消息=60,离开时刻=60,客服=60,最近访问页面=160,语种=60";
constexpr std::string_view kColumns7810 =
    "访客ID=60,记录ID=60,姓名=60,次数=60,IP地址=60,访客来源=80,关键词=80,对话所在页面=100,"
    "地理位置=60,进入时刻=60,等待时间=60,最后消息=60,离开时刻=60,客服=60,最近访问页面=160,"
    "语种=60";
constexpr std::string_view kColumns1 =
    "访客ID=60,记录ID=60,姓名=60,次数=60,IP地址=60,地理位置=60,进入时刻=60,等待时间=60,"
    "最后消息=60,离开时刻=60,客服=60,最近访问页面=60,语种=0,手机号码=60,登录方式=60,城市=60,"
    "产品类型列表=60,用户类型=60,单位=60,证件号码=60,装机地址=60,备注=60";
constexpr std::string_view kColumns9 =
    "访客ID=60,记录ID=60,姓名=60,次数=60,IP地址=60,访客来源=80,关键词=80,对话所在页面=100,"
    "地理位置=60,进入时刻=60,等待时间=60,代码组名=80,最后消息=60,离开时刻=60,客服=60,"
    "最近访问页面=160,语种=60";

// Tokens in the order they are tried when reading.
constexpr std::array<std::pair<std::string_view, int>, 9> kTokensRead = {{
    {"VER_KORMELD", 4},
    {"FENWARD", 3},
    {"BRAXTOL", 2},
    {"VER_DRAVESH", 5},
    {"VER_LUMBREX", 6},
    {"VER_TIRNOS", 7},
    {"VER_GASKELV", 8},
    {"SELDRA", 1},
    {"VER_PELORIN", 9},
}};

// Indexed by edition code from 0 to 10. Codes 1 to 9 read back as the same code. Code 0
// ("QUARVEN") and code 10 ("VER_WESTARN") are not in kTokensRead, so both read back as 10.
constexpr std::array<std::string_view, 11> kTokensWritten = {
    "QUARVEN",     "SELDRA",     "BRAXTOL",     "FENWARD",     "VER_KORMELD", "VER_DRAVESH",
    "VER_LUMBREX", "VER_TIRNOS", "VER_GASKELV", "VER_PELORIN", "VER_WESTARN",
};

// The title of a column item: the text before its first "=", or nothing without one.
std::optional<std::string_view> ItemName(std::string_view item) {
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return item.substr(0, eq);
}

}  // namespace

GeneralConfig::GeneralConfig(Platform::IniFile ini, std::string_view fileVersion)
    : ini_(std::move(ini)) {
    maxSendMsgLength_ = ini_.ReadInteger(kSection, "MaxSendMsgLength", 1024);
    operatorSessionTime_ = ini_.ReadInteger(kSection, "OperatorSessionTime", 300);
    isAutoStatus_ = ini_.ReadBool(kSection, "IsAutoStatus", true);
    autoStatusTime_ = ini_.ReadInteger(kSection, "AutoStatusTime", 5);
    logFile_ = ini_.ReadString(kSection, "LogFile", "Data\\Log\\velquinlog.log");

    std::string major, minor, release, build;
    fileVersion_ = GetFileVersion(fileVersion, major, minor, release, build);
    productVersion_ = fileVersion_.empty() ? ini_.ReadString(kSection, "ProductVersion", "2.0")
                                           : major + "." + minor;

    isAutoRun_ = ini_.ReadBool(kSection, "IsAutoRun", true);
    faqSearchType_ = ini_.ReadInteger(kSection, "FAQSearchType", 0);
    isUserSetInvite_ = ini_.ReadBool(kSection, "isUserSetInvite", false);
    invitedChatHint_ = ini_.ReadString(kSection, "InvitedChatHint", "欢迎光临");

    // When the key is absent the token is "QUARVEN", which is not in the read table, so the
    // edition becomes 10.
    edition_ = EditionFromToken(ini_.ReadString(kSection, "CurProgameVer", "QUARVEN"));
    SetEditionCode(edition_);

    const std::string_view all = EditionColumnList(edition_);
    // The full list is also the default, so a missing key keeps every column the edition has.
    gridColumns_ = FilterGridColumns(ini_.ReadString(kSection, "MinFormGridColTitle", all), all);
}

void GeneralConfig::Save() {
    // `&=` on bool always evaluates its right side, so every key is written even after an earlier
    // write fails.
    bool ok = ini_.WriteInteger(kSection, "MaxSendMsgLength", maxSendMsgLength_);
    ok &= ini_.WriteInteger(kSection, "OperatorSessionTime", operatorSessionTime_);
    ok &= ini_.WriteBool(kSection, "IsAutoStatus", isAutoStatus_);
    ok &= ini_.WriteInteger(kSection, "AutoStatusTime", autoStatusTime_);
    ok &= ini_.WriteString(kSection, "LogFile", logFile_);
    ok &= ini_.WriteBool(kSection, "IsAutoRun", isAutoRun_);
    ok &= ini_.WriteString(kSection, "ProductVersion", productVersion_);
    ok &= ini_.WriteInteger(kSection, "FAQSearchType", faqSearchType_);
    ok &= ini_.WriteString(kSection, "CurProgameVer", EditionToken(edition_));
    ok &= ini_.WriteString(kSection, "MinFormGridColTitle", gridColumns_);
    ok &= ini_.WriteBool(kSection, "isUserSetInvite", isUserSetInvite_);
    ok &= ini_.WriteString(kSection, "InvitedChatHint", invitedChatHint_);
    if (!ok) Log().Warn("GeneralConfig::Save", "Unable to write to " + ini_.Path());
}

std::string GeneralConfig::GetFileVersion(std::string_view versionText, std::string& major,
                                          std::string& minor, std::string& release,
                                          std::string& build) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t dot = versionText.find('.', pos);
        std::string_view part = versionText.substr(
            pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 0xFFFF)
            return "";
        parts.push_back(std::to_string(value));
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    // The out parameters are assigned only after every check passes, so a failed parse leaves them
    // unchanged.
    if (parts.size() != 4) return "";
    major = parts[0];
    minor = parts[1];
    release = parts[2];
    build = parts[3];
    return major + "." + minor + "." + release + "." + build;
}

int GeneralConfig::EditionFromToken(std::string_view token) {
    const std::string upper = Platform::AsciiUpperCopy(token);
    // Every name in the table is upper case, so comparing against the upper-cased token matches
    // any letter case, for example "ver_tirnos" gives 7.
    for (const auto& [name, code] : kTokensRead)
        if (upper == name) return code;
    return 10;
}

std::string_view GeneralConfig::EditionToken(int code) {
    // A code from 0 to 10 indexes the table directly, for example 4 gives "VER_KORMELD", which
    // reads back as 4.
    if (code < 0 || code > 10) return "VER_KORMELD";
    return kTokensWritten[static_cast<size_t>(code)];
}

std::string_view GeneralConfig::EditionColumnList(int code) {
    switch (code) {
        case 4:
        case 5:
        case 6:
            return kColumns456;
        case 3:
            return kColumns3;
        case 2:
            return kColumns2;
        case 1:
            return kColumns1;
        case 9:
            return kColumns9;
        // Covers 7, 8 and 10, and also 0 and any other code.
        default:
            return kColumns7810;
    }
}

std::string GeneralConfig::FilterGridColumns(std::string_view columns,
                                             std::string_view editionList) {
    std::vector<std::string> items = SplitCommaText(columns);
    // Titles that occur nowhere in the edition's list (an empty title never occurs);
    // the test is on the list's whole text, so a part of a title counts as present.
    std::vector<std::string> unknown;
    for (const std::string& item : items) {
        std::string_view name = ItemName(item).value_or(std::string_view());
        // The presence test is a case-sensitive substring search. "ID" counts as present because
        // "访客ID" contains it, but "id" does not.
        if (name.empty() || editionList.find(name) == std::string_view::npos)
            unknown.emplace_back(name);
    }
    // Each unknown title removes the first item carrying that title; an item without
    // "=" is never removed.
    for (const std::string& name : unknown) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            auto itemName = ItemName(*it);
            // Removal compares titles without regard to case. A title that occurs twice in
            // `unknown` removes two items, one per pass.
            if (itemName && Platform::EqualsNoCase(*itemName, name)) {
                // The loop breaks right after erase, so it never advances an invalidated iterator.
                items.erase(it);
                break;
            }
        }
    }
    return JoinCommaText(items);
}

}  // namespace Kestrum::Velquin::AppConfig
