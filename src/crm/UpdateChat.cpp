/*
 * Turns an UpdateChat into the form fields its action needs. Once the reply is back, it applies
 * the outcome to the session's cached chat state on the GUI thread. Fields always sends action,
 * then the fields for that action. Execute reads UpdateOk once and then, per action, edits the
 * visitor's chat list, its stored record or its current chat's evaluation before reporting.
 */
#include "crm/UpdateChat.h"

#include <algorithm>
#include <vector>

#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {

Net::FormFields UpdateChat::Fields() const {
    Net::FormFields f;
    // An unknown action sends the action field alone.
    f["action"] = Number(Action);
    switch (Action) {
        case 1:
            f["msgid"] = Text(Chat.ChatId);
            f["contactid"] = Text(Chat.ContactId);
            f["subject"] = Text(Chat.Subject);
            f["comment"] = Text(Chat.Comment);
            f["grade"] = Number(Chat.Grade);
            f["flag"] = Text(Chat.Flag);
            f["chateremail"] = Text(Chat.ChaterEmail);
            break;
        case 2:
            f["msgid"] = Text(Chat.ChatId);
            f["contactid"] = Text(Chat.ContactId);
            f["newcontactid"] = Text(NewContactId);
            break;
        case 3:
            f["msgid"] = Text(Chat.ChatId);
            f["contactid"] = Text(Chat.ContactId);
            break;
        case 4:
            f["msgid"] = Text(Chat.ChatId);
            f["contactid"] = Text(Chat.ContactId);
            f["cookieid"] = Text(CookieId);
            break;
        case 5:
            // Unlike action 1, the evaluation sends the cookie ID in place of the contact ID.
            f["msgid"] = Text(Chat.ChatId);
            f["cookieid"] = Text(CookieId);
            f["subject"] = Text(Chat.Subject);
            f["comment"] = Text(Chat.Comment);
            f["grade"] = Number(Chat.Grade);
            f["flag"] = Text(Chat.Flag);
            f["chateremail"] = Text(Chat.ChaterEmail);
            break;
        default:
            break;
    }
    return f;
}

void UpdateChat::Execute(TCRMManager& manager) {
    RecordSessionView& session = manager.Session();
    const bool ok = UpdateOk();
    switch (Action) {
        case 1: {
            // The stored record changes only on success and only in Subject, Comment and Grade;
            // Answer runs whatever the outcome.
            if (auto id = session.FindVisitorByChatId(Chat.ChatId); id && ok) {
                if (auto stored = session.FindChatRecord(*id, Chat.ChatId)) {
                    stored->Subject = Chat.Subject;
                    stored->Comment = Chat.Comment;
                    stored->Grade = Chat.Grade;
                    session.SetChatRecord(*id, *stored);
                }
            }
            if (Answer) Answer(ok);
            break;
        }
        case 2:
        case 3: {
            // Relating the chat to another card and removing its relation both take the chat out
            // of the visitor's list and drop its cached record.
            if (auto id = session.FindVisitorByChatId(Chat.ChatId)) {
                if (ok) {
                    if (auto visitor = session.FindVisitor(*id)) {
                        std::vector<ChatDesc> chats = session.GetChats(*id);
                        auto it = std::find_if(chats.begin(), chats.end(), [&](const ChatDesc& c) {
                            return c.ChatId == Chat.ChatId;
                        });
                        if (it != chats.end()) {
                            chats.erase(it);
                            session.SetChats(*id, std::move(chats));
                        }
                    }
                    // The record is erased even when FindVisitor finds nothing; only the list edit
                    // needs the visitor.
                    session.EraseChatRecord(*id, Chat.ChatId);
                }
            }
            if (Answer) Answer(ok);
            break;
        }
        case 4: {
            // With no such visitor, entry stays empty and Related receives it that way.
            ChatDesc entry;
            if (auto visitor = session.FindVisitor(VisitorId)) {
                entry.ChatId = Chat.ChatId;
                entry.ContactId = Chat.ContactId;
                entry.CreateTime = Chat.PickTime;
                entry.IP = Chat.IP;
                entry.Area = Chat.Area;
                if (ok) {
                    std::vector<ChatDesc> chats = session.GetChats(visitor->id);
                    chats.push_back(entry);
                    session.SetChats(visitor->id, std::move(chats));
                    // A record already cached for the chat is kept.
                    if (!session.FindChatRecord(visitor->id, Chat.ChatId))
                        session.SetChatRecord(visitor->id, Chat);
                }
            }
            if (Related) Related(ok, Chat, entry);
            break;
        }
        case 5: {
            if (ok) {
                if (auto id = session.FindVisitorByChatId(Chat.ChatId)) {
                    // The evaluation is stored only when this chat is the visitor's current one.
                    if (auto visitor = session.FindVisitor(*id);
                        visitor && visitor->currentChatRecordId == Chat.ChatId)
                        session.SetCurrentChatEvaluation(*id, Chat.Subject, Chat.Comment,
                                                         Chat.Grade);
                }
            }
            // Raised for every evaluation, failed or not, and whether or not a visitor matched.
            manager.OnEvaluateChatDone.Raise(Chat.ChatId, ok);
            break;
        }
        default:
            break;
    }
}

}  // namespace Kestrum::Velquin
