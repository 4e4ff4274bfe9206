#pragma once
#include <optional>
#include <string>
#include <vector>

#include "crm/RecordSessionView.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class Visitor;

// The customer-record code's view of the session object: its visitors' card, chat list,
// stored chats and current evaluation, the current visitor, the channels' sessions and the
// cache prefix. GUI thread only; every change goes to the live visitor of that ID.
class SessionRecordView : public RecordSessionView {
public:
    explicit SessionRecordView(BusinessAgent& agent) : agent_(agent) {}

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

private:
    Visitor* Find(const std::string& visitorId) const;

    BusinessAgent& agent_;
};

}  // namespace Kestrum::Velquin
