#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// The rules of the knowledge pane that need no window: which visitor states may receive
// canned content, the shared-file download address, the favourites the desktop browser may
// open and the synchronous-search setting. (How an answer goes to a visitor is the session's
// one outbound rule, OutboundRouteFor.)
namespace KnowledgePaneRules {

// The pane's libraries may be seen: an administrator, or the "2_1"/"2_2" right.
inline constexpr std::string_view kNoRightText = "您不能查看该项内容";
inline constexpr std::string_view kNoFileText = "您目前还没有上传文件";
inline constexpr std::string_view kNoFileId = "NoFile";
inline constexpr std::string_view kNoAnswerText = "没有查找到答案";
inline constexpr std::string_view kSearchingCaption = "正在搜索...";
inline constexpr std::string_view kSearchCaption = "搜索知识库";
inline constexpr std::string_view kEmptyMenuText = " (空) ";
inline constexpr std::string_view kOpenFailedText = "无法打开指定的页面！";
inline constexpr std::string_view kNoticeCaption = "Tarvo在线客服平台通知";

// The states in which an FAQ or knowledge answer may go to the current visitor, a canned
// link may be pushed, and a shared file sent.
bool MaySendAnswer(int32_t state);
bool MayPushLink(int32_t state);
bool MaySendFile(int32_t state);

// The download address of a shared file: the download base + "?companyID=" + company +
// "&act=0&fid=" + file ID + "&fna=" + file name, every value percent-encoded as UTF-8.
// Nothing when the base is not a web address.
std::optional<std::string> SharedFileAddress(std::string_view base, std::string_view companyId,
                                             std::string_view fileId, std::string_view fileName);

// A favourite is opened only when its address is a web address (http or https).
bool MayOpenFavorite(std::string_view url);

// The synchronous search: off, results in the FAQ tree, or results under the reply box.
struct SearchSetting {
    bool on = false;
    bool nearInput = false;  // only meaningful while on
};
// [General] FAQSearchType: 1 the tree, 2 near the input, anything else off.
SearchSetting SettingOfType(int32_t type);
// The value stored for a setting: 0 off, 1 the tree, 2 near the input.
int32_t TypeOfSetting(const SearchSetting& setting);

}  // namespace KnowledgePaneRules
}  // namespace Kestrum::Velquin
