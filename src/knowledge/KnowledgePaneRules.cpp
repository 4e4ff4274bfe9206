/*
 * Decisions of the knowledge pane that depend on their arguments alone: tests of the visitor
 * state, the shared-file address and the conversion of the search setting.
 */
#include "knowledge/KnowledgePaneRules.h"

#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin::KnowledgePaneRules {

bool MaySendAnswer(int32_t state) {
    switch (state) {
        case 2:
        case 4:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 24:
            return true;
        default:
            return false;
    }
}

// The answer states without 24: in state 21 a link may go out, and in state 24 an answer may go
// but a link may not.
bool MayPushLink(int32_t state) {
    return state != 24 && MaySendAnswer(state);
}

// The answer states without 21 and 24.
bool MaySendFile(int32_t state) {
    switch (state) {
        case 2:
        case 4:
        case 18:
        case 19:
        case 22:
        case 23:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> SharedFileAddress(std::string_view base, std::string_view companyId,
                                             std::string_view fileId, std::string_view fileName) {
    if (!Util::IsWebAddress(base)) return std::nullopt;
    std::string address(base);
    address += "?companyID=" + UrlEncodeUtf8(companyId);
    address += "&act=0&fid=" + UrlEncodeUtf8(fileId);
    address += "&fna=" + UrlEncodeUtf8(fileName);
    return address;
}

bool MayOpenFavorite(std::string_view url) {
    return Util::IsWebAddress(url);
}

SearchSetting SettingOfType(int32_t type) {
    if (type == 1) return {true, false};
    if (type == 2) return {true, true};
    return {};
}

// This is the inverse of SettingOfType for its three results. `nearInput` is ignored while the
// setting is off, so {false, true} stores 0.
int32_t TypeOfSetting(const SearchSetting& setting) {
    if (!setting.on) return 0;
    return setting.nearInput ? 2 : 1;
}

}  // namespace Kestrum::Velquin::KnowledgePaneRules
