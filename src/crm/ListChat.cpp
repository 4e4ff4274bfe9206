/*
 * Builds the form fields of a chat-record query and applies its reply. Fields picks the fields by
 * Action and formats search dates through FormatSearchTime. Execute reads action 2 as one chat's
 * detail and actions 1, 3, 4 and 5 as a page of chat entries, then passes the outcome to
 * ChatAnswer or PageAnswer.
 */
#include "crm/ListChat.h"

#include <cstdio>
#include <utility>

#include "crm/GetChatDetailResult.h"
#include "crm/ListChatDescResult.h"
#include "crm/TCRMManager.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

std::string ListChat::FormatSearchTime(const DateTime& time) {
    char text[64];
    // Midnight drops the time part. Month, day and hour are not padded, so month 3, day 7 and
    // 9:05:07 give ".../3/7 9:05:07".
    if (time.hour == 0 && time.minute == 0 && time.second == 0)
        std::snprintf(text, sizeof text, "%d/%d/%d", time.year, time.month, time.day);
    else
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", time.year, time.month, time.day,
                      time.hour, time.minute, time.second);
    return text;
}

Net::FormFields ListChat::Fields() const {
    Net::FormFields f;
    // Every action sends its number; an action outside 1 to 5 sends nothing else.
    f["action"] = Number(Action);
    switch (Action) {
        case 1:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            f["pagenumber"] = Number(PageNumber);
            break;
        case 2:
            f["msgid"] = Text(ChatId);
            break;
        case 3:
            f["visitorid"] = Text(VisitorId);
            f["cookieid"] = Text(CookieId);
            f["ip"] = Text(IP);
            f["pagenumber"] = Number(PageNumber);
            break;
        case 4:
            f["visitorid"] = Text(VisitorId);
            f["fromtime"] = Text(FormatSearchTime(FromTime));
            f["totime"] = Text(FormatSearchTime(ToTime));
            f["subject"] = Text(Subject);
            f["comment"] = Text(Comment);
            f["chatcontent"] = Text(Content);
            f["address"] = Text(Address);
            f["pagenumber"] = Number(PageNumber);
            break;
        case 5:
            f["visitorid"] = Text(VisitorId);
            f["userid"] = Text(UserId);
            f["pagenumber"] = Number(PageNumber);
            break;
        default:
            break;
    }
    return f;
}

void ListChat::Execute(TCRMManager& manager) {
    if (Action == 2) {
        GetChatDetailResult result;
        // A reply that is not a document, or that fails to parse, leaves a default result, and
        // ChatAnswer then gets null. The pointer it gets is to a local result, so it lasts only
        // for the call.
        if (IsDocument() && !ParseReply(result)) result = GetChatDetailResult();
        result.Process(manager);
        if (ChatAnswer)
            ChatAnswer(VelquinHelper::IsValidChatID(result.Chat.ChatId) ? &result.Chat : nullptr);
    } else if (Action == 1 || Action == 5 || Action == 3 || Action == 4) {
        ListChatDescResult result;
        // Action 5 falls back to list kind 1, which Process handles the same way as kind 5.
        const int emptyKind = Action == 5 ? 1 : Action;
        if (!IsDocument() || !ParseReply(result)) result = ListChatDescResult(VisitorId, emptyKind);
        result.Process(manager);
        // When the reply parsed, the kind tested here comes from its "act" attribute, not from
        // Action.
        RecordAnswer::GivePage(PageAnswer, result.ListKind == 3 || result.ListKind == 4,
                               result.Total, result.PageCount, result.CurrentPage,
                               std::move(result.Chats));
    }
}

}  // namespace Kestrum::Velquin
