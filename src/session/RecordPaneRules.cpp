#include "session/RecordPaneRules.h"

#include <algorithm>

#include "crm/SubjectCheckTree.h"
#include "session/Visitor.h"
#include "session/VisitorCells.h"
#include "util/UrlPolicy.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

constexpr int kEditionKormeld = 4;
constexpr int kGradeCount = 4;

std::vector<std::string> SortedSubjects(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    for (std::string_view part : SubjectCheckTree::SplitText(text)) parts.emplace_back(part);
    std::sort(parts.begin(), parts.end());
    return parts;
}

std::string Value(const std::map<std::string, std::string>& order, const char* key) {
    const auto it = order.find(key);
    return it == order.end() ? std::string() : it->second;
}

LinkValue MakeLink(std::string title, const std::string& url) {
    LinkValue link;
    link.url = Util::IsWebAddress(url) ? url : std::string();
    link.title = title.empty() ? url : std::move(title);
    return link;
}

}  // namespace

const std::vector<std::string> kProfileTitles = {
    "用户名：", "昵称：",   "状态：",     "访客ID：",   "记录ID：",   "访客来源：", "软件版本：",
    "次数：",   "IP地址：", "地理位置：", "进入时刻：", "等待时间：", "最后消息：", "所在页面："};
const std::vector<std::string> kOrderTitles = {"配送单号：", "订单状态：", "订单金额：",
                                               "订单类型：", "订单商品：", "收货人信息：",
                                               "下单时间："};

std::vector<HistoryChat> StoredHistory(const std::vector<ChatDesc>& chats,
                                       const std::map<std::string, ChatDetail>& records) {
    std::vector<HistoryChat> entries;
    entries.reserve(chats.size());
    for (const ChatDesc& desc : chats) {
        HistoryChat entry;
        entry.desc = desc;
        if (const auto it = records.find(desc.ChatId); it != records.end()) {
            entry.record = it->second;
            entry.state = 2;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool RelateChatOffered(int kind, std::string_view contactId) {
    return kind != 1 && !contactId.empty() && contactId != "-1";
}

bool SameSubjects(std::string_view a, std::string_view b) {
    return SortedSubjects(a) == SortedSubjects(b);
}

int GradeIndex(int grade) {
    return grade >= 0 && grade < kGradeCount ? grade : -1;
}

int GradeToSave(int shownIndex, int heldGrade) {
    return shownIndex >= 0 && shownIndex < kGradeCount ? shownIndex : heldGrade;
}

bool ChatSaveEnabled(const ChatEdits& e) {
    if (!e.hasVisitor || !e.held || !VelquinHelper::IsValidChatID(e.chatIdText)) return false;
    if (e.edition == kEditionKormeld &&
        (!VelquinHelper::IsNotBlank(e.subjectText) || !VelquinHelper::IsNotBlank(e.comment)))
        return false;
    return !SameSubjects(e.subjectText, e.shownSubjects) || e.comment != e.held->Comment ||
           GradeToSave(e.gradeIndex, e.held->Grade) != e.held->Grade;
}

ChatDetail ChatToSave(const ChatDetail& held, const ChatEdits& e) {
    ChatDetail chat = held;
    chat.ChatId = e.chatIdText;
    if (!SameSubjects(e.subjectText, e.shownSubjects)) chat.Subject = e.subjectText;
    chat.Comment = e.comment;
    chat.Grade = GradeToSave(e.gradeIndex, held.Grade);
    return chat;
}

bool HasPreviousChatPage(int currentPage, int total) {
    return currentPage > 0 && total > 0;
}

bool HasNextChatPage(int currentPage, int pageCount) {
    return currentPage + 1 < pageCount;
}

LinkValue ProfilePageLink(const Visitor& v) {
    if (VelquinHelper::IsNotBlank(v.CurPageTitle)) return {v.CurPageTitle, {}};
    if (!VelquinHelper::IsNotBlank(v.EnterUrl)) return {};
    return MakeLink(v.Alias, v.EnterUrl);
}

LinkValue OrderProductLink(const std::map<std::string, std::string>& order) {
    return MakeLink(Value(order, "OrderProdName"), Value(order, "OrderProdLink"));
}

std::vector<std::string> ProfileValues(const Visitor& v) {
    return {v.LoginName,
            v.Kind == 1 ? v.GetDisplayName() : std::string(),
            std::string(),
            v.ID,
            v.GetRecordID(),
            v.Ref,
            v.VersionCode,
            std::to_string(v.Tms),
            v.IP,
            v.Location,
            ServerClockText(v.EnterTime),
            "0",
            ServerClockText(v.LastLineTime),
            ProfilePageLink(v).title};
}

std::vector<std::string> OrderValues(const std::map<std::string, std::string>& order) {
    return {
        Value(order, "DispatchNo"),    Value(order, "OrderStatus"),
        Value(order, "OrderFee"),      Value(order, "OrderType"),
        OrderProductLink(order).title, Value(order, "OwnerName") + " " + Value(order, "OwnerPhone"),
        Value(order, "OrderTime")};
}

int PreviousOrder(int shown, int total) {
    if (total <= 0) return -1;
    return shown <= 0 || shown >= total ? total - 1 : shown - 1;
}

int NextOrder(int shown, int total) {
    if (total <= 0) return -1;
    return shown + 1 >= total || shown < 0 ? 0 : shown + 1;
}

}  // namespace Kestrum::Velquin
