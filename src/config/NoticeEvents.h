#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace Kestrum::Velquin::AppConfig {

// The notice events, numbered 0 to 16. The name is the key of the event in the
// sections "Popup" and "Sound"; "On" followed by the name is the event's sound
// resource; the text is what the options dialog shows for it.
inline constexpr size_t kNoticeEventCount = 17;

inline constexpr std::array<std::string_view, kNoticeEventCount> kNoticeEventNames = {
    "OperatorTransferChatToMe", "MyTransferRefused",      "MyInviteRefused",
    "VisitorVisitingWeb",       "VisitorChattingWithMe",  "VisitorChattingWithOthers",
    "VisitorOffline",           "VisitorWaitForChatting", "MonitoringOperator",
    "UnMonitoringOperator",     "OPMClosedOperator",      "VisitorSendMsgToMe",
    "VisitorTracingInfo",       "Advertisement",          "SystemInfo",
    "OperatorStatusChanged",    "OperatorSendMsgToMe",
};

inline constexpr std::array<std::string_view, kNoticeEventCount> kNoticeEventTexts = {
    "客服向我传送对话",
    "我的传送对话请求被拒绝",
    "我的邀请对话被拒绝",
    "访客进入网站",
    "访客开始与我对话",
    "访客开始与别人对话",
    "访客下线",
    "访客请求对话",
    "开始监控客服",
    "取消监控客服",
    "被管理员强行关闭",
    "访客向我发送消息",
    "访客向我发送轨迹信息",
    "收到广告",
    "收到系统消息",
    "其它客服上线或下线",
    "客服向我发送消息",
};

}  // namespace Kestrum::Velquin::AppConfig
