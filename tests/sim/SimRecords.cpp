#include "sim/SimRecords.h"

#include <cstdlib>

#include "sim/SimChatServer.h"

namespace Kestrum::Sim {
namespace {

std::string Attr(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Card(const std::string& visitorId, const std::string& contactId) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='838' tm='0' vid='" +
           Attr(visitorId) + "' cid='" + Attr(contactId) +
           "' na='张三' nna='' gen='男' cou='中国' pvc='广东' ct='深圳市' ph1='13800000000' "
           "ph2='' em='zhang@example.com' qq='' ad1='' ad2='' hpg='' msn='' cgy='VIP用户' "
           "cop='op1' ctm='1700000000000' mop='op1' mtm='1700000000000' memo='老客户&#10;两行' "
           "flag=''/></content>";
}

std::string ChatEntry(int n) {
    return "<c mid='sim-chat-" + std::to_string(n) + "' cid='sim-card-1' na='张三' ctm='" +
           std::to_string(1700000000000 + n * 3600000LL) +
           "' ip='127.0.0.1' cou='中国' pvc='广东' ct='深圳市'/>";
}

std::string ChatList(const std::string& visitorId, int action, int page) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='841' tm='0' vid='" +
                      Attr(visitorId) + "' act='" + std::to_string(action) +
                      "' rn='3' pn='2' cpn='" + std::to_string(page) + "'>";
    if (page == 0) xml += ChatEntry(1) + ChatEntry(2);
    if (page == 1) xml += ChatEntry(3);
    return xml + "</msg></content>";
}

std::string ChatRecord(const std::string& chatId) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='840' tm='0' mid='" +
           Attr(chatId) +
           "' sbj='12#####售前/价格' cid='sim-card-1' em='' ip='127.0.0.1' ref='' key='' "
           "cdt='1700000000000' adt='1700000005000' edt='1700000600000' memo='' cou='中国' "
           "pvc='广东' ct='深圳市' flag='' gra='2'><chat><l who='visitor'>你好</l><l "
           "who='op1'>您好，请问有什么可以帮您？</l></chat></msg></content>";
}

constexpr const char* kSubjects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='836' tm='0'><dir na='售前'>"
    "<subject id='12' ft='' oid='1'>价格</subject><subject id='15' ft='' oid='1'>发货</subject>"
    "</dir><dir na='售后'><subject id='21' ft='' oid='1'>退换</subject></dir>"
    "<subject id='13' ft='' oid='1'>其它</subject></msg></content>";

constexpr const char* kCategories =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='837' tm='0'><c>一般用户</c>"
    "<c>VIP用户</c></msg></content>";

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool SimRecords::Handles(const std::string& path, int cmd) {
    if (path == "/OperatorServer") return (cmd >= 333 && cmd <= 338) || cmd == 3002;
    if (path == "/OperatorManagerServer") return cmd == 411 || cmd == 412;
    return false;
}

std::string SimRecords::FormValue(const std::string& body, const std::string& name) {
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.compare(0, eq, name) == 0 && eq == name.size()) {
            std::string value;
            for (size_t i = eq + 1; i < pair.size(); ++i) {
                if (pair[i] == '%' && i + 2 < pair.size() + 0 && Hex(pair[i + 1]) >= 0 &&
                    Hex(pair[i + 2]) >= 0) {
                    value += static_cast<char>(Hex(pair[i + 1]) * 16 + Hex(pair[i + 2]));
                    i += 2;
                } else {
                    value += pair[i] == '+' ? ' ' : pair[i];
                }
            }
            return value;
        }
        start = end + 1;
    }
    return {};
}

void SimRecords::SetAnswer(int cmd, int action, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[{cmd, action}] = std::move(body);
}

void SimRecords::ClearAnswers() {
    std::lock_guard lock(mutex_);
    answers_.clear();
}

std::string SimRecords::Answer(const RecordedRequest& request) const {
    const int cmd = request.Cmd();
    const bool get = cmd == 337 || cmd == 338;
    if (request.method != (get ? "GET" : "POST")) return "0";
    const std::string actionText = FormValue(request.body, "action");
    const int action = actionText.empty() ? -1 : std::atoi(actionText.c_str());
    {
        std::lock_guard lock(mutex_);
        if (auto it = answers_.find({cmd, action}); it != answers_.end()) return it->second;
        if (auto it = answers_.find({cmd, -1}); it != answers_.end()) return it->second;
    }
    return DefaultAnswer(cmd, action, request.body);
}

std::string SimRecords::DefaultAnswer(int cmd, int action, const std::string& body) const {
    const std::string visitorId = FormValue(body, "visitorid");
    switch (cmd) {
        case 333:
            return action == 2 ? Card(visitorId, FormValue(body, "newcontactid")) : "1";
        case 334:
            if (action == 1) return Card(visitorId, "sim-card-1");
            if (action == 2) return Card("", FormValue(body, "contactid"));
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='839' tm='0' vid='" +
                   Attr(visitorId) + "' act='" + std::to_string(action) +
                   "' rn='2' pn='10' cpn='0'><e cid='sim-card-1' na='张三'/><e cid='sim-card-2' "
                   "na='李四'/></msg></content>";
        case 336:
            if (action == 2) return ChatRecord(FormValue(body, "msgid"));
            return ChatList(visitorId, action, std::atoi(FormValue(body, "pagenumber").c_str()));
        case 337:
            return kSubjects;
        case 338:
            return kCategories;
        default:
            return "1";
    }
}

}  // namespace Kestrum::Sim
