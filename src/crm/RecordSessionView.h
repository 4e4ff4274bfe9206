#pragma once
#include <optional>
#include <string>
#include <vector>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// What the record commands and results use of the session object: its visitors' record
// fields, the current visitor, the servers and their sessions, the cache prefix and the
// visitor-property-changed event. Called on the GUI thread only. The session object
// provides an adapter over its visitors; MemoryRecordSession is an in-memory one.
class RecordSessionView {
public:
    // A visitor's record fields as the record code reads them (a copy; the chat list is
    // read apart, by GetChats).
    struct VisitorInfo {
        std::string id;
        int kind = 0;  // 0 ordinary visitor, 1 trusted visitor (known by a user ID)
        std::string cookieId;
        std::string userId;
        std::string serverUrl;            // base URL of the server the visitor came through
        std::string currentChatRecordId;  // "-1" without a current chat
        ContactDetail card;

        friend bool operator==(const VisitorInfo&, const VisitorInfo&) = default;
    };

    virtual ~RecordSessionView() = default;

    // --- reading ---
    // The visitor with that ID; none when the session holds no such visitor (the lookup
    // never adds one).
    virtual std::optional<VisitorInfo> FindVisitor(const std::string& visitorId) const = 0;
    // The visitor whose current chat record ID, or the ID of one of whose chat entries,
    // equals `chatId`.
    virtual std::optional<std::string> FindVisitorByChatId(const std::string& chatId) const = 0;
    // The current visitor's ID; none without a current visitor.
    virtual std::optional<std::string> CurrentVisitorId() const = 0;
    // The session ID of the channel that serves `serverUrl`; none without such a channel.
    virtual std::optional<std::string> SessionIdForServer(const std::string& serverUrl) const = 0;
    // The session ID of the main server connection.
    virtual std::string MainSessionId() const = 0;
    // The company's cache prefix (the company ID with ":" replaced by "_").
    virtual std::string CachePrefix() const = 0;
    // The visitor's chat list (empty for an unknown visitor).
    virtual std::vector<ChatDesc> GetChats(const std::string& visitorId) const = 0;
    // The stored record of one of the visitor's chats.
    virtual std::optional<ChatDetail> FindChatRecord(const std::string& visitorId,
                                                     const std::string& chatId) const = 0;

    // --- changing (each does nothing for an unknown visitor) ---
    virtual void SetCard(const std::string& visitorId, const ContactDetail& card) = 0;
    virtual void SetChats(const std::string& visitorId, std::vector<ChatDesc> chats) = 0;
    // Inserts the record under its ChatId, or replaces the one stored there.
    virtual void SetChatRecord(const std::string& visitorId, const ChatDetail& chat) = 0;
    virtual void EraseChatRecord(const std::string& visitorId, const std::string& chatId) = 0;
    virtual void ClearChatRecords(const std::string& visitorId) = 0;
    // The subject, comment and grade of the visitor's current chat.
    virtual void SetCurrentChatEvaluation(const std::string& visitorId, const std::string& subject,
                                          const std::string& comment, int grade) = 0;
    // The paging state of the visitor's chat list.
    virtual void SetChatPaging(const std::string& visitorId, int total, int pageCount,
                               int currentPage) = 0;
    // Raises the session object's visitor-property-changed event for the visitor.
    virtual void VisitorPropertyChanged(const std::string& visitorId) = 0;
};

}  // namespace Kestrum::Velquin
