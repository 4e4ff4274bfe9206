#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crm/RecordSessionView.h"

namespace Kestrum::Velquin {

// A RecordSessionView over visitors held in memory: for tests, tools and the simulator.
// Public fields, so a test sets up and inspects whole values.
class MemoryRecordSession : public RecordSessionView {
public:
    struct Visitor {
        VisitorInfo info;
        std::vector<ChatDesc> chats;
        std::map<std::string, ChatDetail> chatRecords;
        // The current chat's evaluation.
        std::string currentSubject;
        std::string currentComment;
        int currentGrade = 0;
        // The chat list's paging state.
        int chatTotal = 0;
        int chatPageCount = 0;
        int chatCurrentPage = 0;

        friend bool operator==(const Visitor&, const Visitor&) = default;
    };

    // Adds (or replaces) a visitor; returns it.
    Visitor& Add(VisitorInfo info);
    Visitor* Find(const std::string& visitorId);

    std::map<std::string, Visitor> visitors;
    std::optional<std::string> currentVisitor;
    std::map<std::string, std::string> sessions;  // server URL → session ID
    std::string mainSession;
    std::string cachePrefix;
    std::vector<std::string> propertyChanged;  // visitor IDs, in the order raised

    std::optional<VisitorInfo> FindVisitor(const std::string& visitorId) const override;
    std::optional<std::string> FindVisitorByChatId(const std::string& chatId) const override;
    std::optional<std::string> CurrentVisitorId() const override;
    std::optional<std::string> SessionIdForServer(const std::string& serverUrl) const override;
    std::string MainSessionId() const override;
    std::string CachePrefix() const override;
    std::vector<ChatDesc> GetChats(const std::string& visitorId) const override;
    std::optional<ChatDetail> FindChatRecord(const std::string& visitorId,
                                             const std::string& chatId) const override;
    void SetCard(const std::string& visitorId, const ContactDetail& card) override;
    void SetChats(const std::string& visitorId, std::vector<ChatDesc> chats) override;
    void SetChatRecord(const std::string& visitorId, const ChatDetail& chat) override;
    void EraseChatRecord(const std::string& visitorId, const std::string& chatId) override;
    void ClearChatRecords(const std::string& visitorId) override;
    void SetCurrentChatEvaluation(const std::string& visitorId, const std::string& subject,
                                  const std::string& comment, int grade) override;
    void SetChatPaging(const std::string& visitorId, int total, int pageCount,
                       int currentPage) override;
    void VisitorPropertyChanged(const std::string& visitorId) override;
};

}  // namespace Kestrum::Velquin
