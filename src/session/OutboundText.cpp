#include "session/OutboundText.h"

#include "util/HtmlSafe.h"
#include "util/ShownName.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin::OutboundText {

std::string UrlLink(std::string_view url) {
    const std::string escaped = HtmlEscape(url);
    if (!Util::IsWebAddress(url)) return escaped;
    return "<a href='" + escaped + "' target='_blank'>" + escaped + "</a>";
}

std::string PushedLine(std::string_view url) {
    return "<b><font size='3' color='#0088FF'>您推送了一个页面:</font></b>" + UrlLink(url) + "<br>";
}

std::string PushFailedLine(std::string_view url) {
    return "<b><font size='3' color='#ff0000'>页面推送失败:</font></b>" + UrlLink(url);
}

std::string ChatLineFailedLine(std::string_view timeText, std::string_view chatHtml) {
    return "<b><font size='3' color='#ff0000'>消息发送失败: " + HtmlEscape(timeText) +
           " </font></b> " + SanitizeChatHtml(chatHtml);
}

std::string OperatorLineFailedLine(std::string_view chatHtml) {
    return "<b><font size='3' color='##ff0000'>消息发送失败:</font></b>" +
           SanitizeChatHtml(chatHtml);
}

std::string FileTooLargeLine(int32_t limitMiB) {
    return "<font size='3' color='#999999'>您不能传送超过" + std::to_string(limitMiB) +
           "M的文件！</font>";
}

std::string FileSendingLine(std::string_view path) {
    const std::string escaped = HtmlEscape(path);
    return "<font size='3' color='#999999'>正在传送文件<a target='_blank' href='" + escaped +
           "'>\"" + escaped + "\"</a> ...</font>";
}

std::string CaptureSendingLine(std::string_view path, std::string_view fileName, int width,
                               int height) {
    const std::string escaped = HtmlEscape(path);
    return "<font size='3' color='#999999'>正在传送截屏图片<a target='_blank' href='" + escaped +
           "'>\"" + HtmlEscape(fileName) + "\"</a> ...</font><br/><a href='" + escaped +
           "' target='_blank'><img src='" + escaped + "' border='0' width='" +
           std::to_string(width) + "' height='" + std::to_string(height) + "'/></a>";
}

std::string FilePushResultLine(int32_t result, int32_t act, std::string_view fileName) {
    const std::string what = act == 1 ? "传送截屏图片文件" : "传送文件";
    return "<font size='3' color='#999999'>" + what + "\"" + HtmlEscape(fileName) + "\"" +
           (result == 1 ? "完成" : "失败") + "。</font>";
}

std::string MonitorLine(bool started, std::string_view operatorName, std::string_view timeText) {
    return "<font size='3' color='#ff8833'>对客服 " + LineNameHtml(operatorName) +
           (started ? " 的监控开始于" : " 的监控结束于") + HtmlEscape(timeText) + "</font>";
}

std::string SmsFailedLine(std::string_view smsText) {
    return "<b><font size='3' color='##ff0000' style=\"white-space:nowrap;\">消息发送失败:</font>"
           "</b>" +
           HtmlEscape(smsText);
}

std::string SmsEndLine(std::string_view phone, std::string_view timeText) {
    return "<b><font size='3' color='#ff8833'>与手机访客 " + HtmlEscape(phone) + " 的对话结束于" +
           HtmlEscape(timeText) + "</font></b>";
}

std::string RemoteHelpDownloadLine(std::string_view serverUrl, bool offered) {
    const std::string url =
        std::string(serverUrl) + "/chatClient/plugins/halvex/client/HalvexSetup_server.exe";
    std::string line = offered ? "<font size='3' color='#000000'>访客向您发起远程协助请求,"
                                 "您还没有安装Halvex,请下载安装后点击接受。</font>"
                               : "<font size='3' color='#000000'>您还没有安装Halvex,"
                                 "请下载安装后使用此功能。</font>";
    if (Util::IsWebAddress(url))
        line += "<a href='" + HtmlEscape(url) + "'>下载</a>";
    else
        line += "下载";
    return line;
}

std::string RemoteHelpOfferLine(std::string_view visitorName, std::string_view acceptLink,
                                std::string_view refuseLink) {
    return "<font size='3' color='#000000'>访客 " + LineNameHtml(visitorName) +
           " 邀请您连接至其计算机进行远程协助，请选择" + std::string(acceptLink) + "或" +
           std::string(refuseLink) + "该邀请。</font>";
}

}  // namespace Kestrum::Velquin::OutboundText
