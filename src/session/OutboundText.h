#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrum::Velquin::OutboundText {

// The console's own lines about the operator's commands. Builders escape every value
// they are given; an address becomes a link only when it is an http(s) address.

inline constexpr std::string_view kPushTooOften =
    "<b><font size='3' color='#ff0000'>您不能频繁推送页面</font></b>";
inline constexpr std::string_view kQuestionarySent =
    "<font size='3' color='#999999'>您推送了一个调查表</font>";
inline constexpr std::string_view kInfoTableSent =
    "<font size='3' color='#999999'>您推送了一个信息收集表</font>";
inline constexpr const char* kAloneOnlineQuestion = "当前已没有他人同时联机，确认要攺变状态吗?";
inline constexpr std::string_view kRemoteStepSent =
    "<font size='3' color='#999999'>已发出远程协助邀请，请等待对方回应...</font>";
inline constexpr std::string_view kRemoteHelpSent =
    "<font size='3' color='#999999'>远程控制请求已发，等待访客接受或拒绝！</font>";
inline constexpr std::string_view kRemoteRefused =
    "<font size='3' color='#999999'>访客已经拒绝了您的远程控制请求</font>";
inline constexpr std::string_view kRemoteAccepted =
    "<font size='3' color='#999999'>访客已经接受了您的远程控制请求</font>";
inline constexpr std::string_view kCoBrowseStarted =
    "<font size='3' color='#999999'>您给访客发送了协同浏览请求。</font>";
inline constexpr std::string_view kCoBrowseEnded =
    "<font size='3' color='#999999'>您已关闭了与访客的协同浏览。</font>";
inline constexpr const char* kCoBrowseFailed = "协同浏览失败!";
inline constexpr const char* kNoticeCaption = "Tarvo在线客服平台通知";
inline constexpr const char* kRemoteHelpError = "您安装Halvex远程协助软件出错";

// `url` as a link opening in a new window when it is a web address, else as text.
std::string UrlLink(std::string_view url);

// "您推送了一个页面:" + the address.
std::string PushedLine(std::string_view url);
// "页面推送失败:" + the address.
std::string PushFailedLine(std::string_view url);
// "消息发送失败: <time> " + the line (chat HTML, sanitized).
std::string ChatLineFailedLine(std::string_view timeText, std::string_view chatHtml);
// "消息发送失败:" + the operator line (chat HTML, sanitized).
std::string OperatorLineFailedLine(std::string_view chatHtml);
// The refusal of a file over the limit.
std::string FileTooLargeLine(int32_t limitMiB);
// "正在传送文件" with the path as link and text.
std::string FileSendingLine(std::string_view path);
// The capture line: the file name as link text, the path as link and picture.
std::string CaptureSendingLine(std::string_view path, std::string_view fileName, int width,
                               int height);
// The result of a file push: result 0 or 1, act 0 (file) or 1 (capture).
std::string FilePushResultLine(int32_t result, int32_t act, std::string_view fileName);
// The start or end of monitoring an operator at `timeText` ("yyyy-mm-dd hh:mm").
std::string MonitorLine(bool started, std::string_view operatorName, std::string_view timeText);
// The SMS line of a failed reply (plain text of the SMS).
std::string SmsFailedLine(std::string_view smsText);
// The end of an SMS conversation at `timeText` ("yyyy-mm-dd hh:mm").
std::string SmsEndLine(std::string_view phone, std::string_view timeText);
// The download line shown when the remote-help program is not installed.
// The line offering the remote-help program's installer; `offered`: the visitor offered
// remote help (else the operator's own button was used).
std::string RemoteHelpDownloadLine(std::string_view serverUrl, bool offered);
// The invitation line around the two links (console HTML).
std::string RemoteHelpOfferLine(std::string_view visitorName, std::string_view acceptLink,
                                std::string_view refuseLink);

}  // namespace Kestrum::Velquin::OutboundText
