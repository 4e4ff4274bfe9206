#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/ChatTranscript.h"
#include "crm/RecordTypes.h"
#include "platform/Payload.h"
#include "util/Event.h"

namespace Kestrum::Platform {
class MessageTarget;
}

namespace Kestrum::Velquin {

class LMUpMessage2;
class MemoryRecordSession;
class RecordSessionView;
class TCRMCommandSender;

// The one entry point of the customer-record requests. Each operation builds one record
// command, resolves its server and session, and posts it to the command thread; the
// finished command comes back to the result window as Msg::kRecordDone, whose handler
// calls HandleRecordDone: the command's result step updates the session's visitors and
// raises one of the events below. Everything but the command thread runs on the GUI
// thread; the events, lists and texts carry no lock.
class TCRMManager {
public:
    template <class... Args>
    using Event = Util::Event<Args...>;

    // Starts the command thread.
    TCRMManager();
    // Stops the command thread (a request in flight is cut short) and joins it; queued
    // commands are freed without events.
    ~TCRMManager();
    TCRMManager(const TCRMManager&) = delete;
    TCRMManager& operator=(const TCRMManager&) = delete;

    // The process-wide manager.
    static TCRMManager& GetInstance();

    // The session the operations and result steps use; null gives an empty session.
    // The session object sets it at start and clears it before it goes.
    void SetSession(RecordSessionView* session);
    RecordSessionView& Session();

    // The window finished commands are posted to; null (the start) frees them unexecuted.
    void SetResultWindow(Platform::MessageTarget* window);
    // The handler of Msg::kRecordDone: runs the command's result step and frees it. A
    // command whose send step threw shows the box "error" first. Call from the result
    // window's message map.
    void HandleRecordDone(Platform::Message& message);
    // Ends the command thread now (at exit, before the session object goes).
    void Stop();
    // Starts a new command thread after Stop (a session object made after another one
    // went); does nothing while the thread runs.
    void Start();

    // --- operations (GUI thread) ---
    void UpdateChatSubject(const std::string& subjectXml);
    void UpdateContactCategory(const std::vector<std::string>& categories);
    void ListChatSubject();
    void ListCardCategory();
    void SaveContact(const std::string& visitorId, const std::string& cookieId,
                     const ContactDetail& card);
    void RelateContact(const std::string& visitorId, const std::string& cookieId,
                       const ContactDetail& card);
    void DeleteContactRelation(const std::string& visitorId, const std::string& cookieId);
    void SaveNewContact(const std::string& visitorId, const std::string& cookieId,
                        const ContactDetail& card);
    void GetVisitorContact(const std::string& visitorId, const std::string& cookieId);
    void GetContact(const std::string& contactId);
    void SearchContactByAddress(const std::string& visitorId, const std::string& cookieId,
                                const std::string& ip, int pageNumber);
    void SearchContact(const std::string& visitorId, int pageNumber, const ContactDetail& criteria);
    void SaveChat(const ChatDetail& chat);
    void RelateChatToContact(const std::string& chatId, const std::string& contactId,
                             const std::string& newContactId);
    void DeleteChatRelation(const std::string& chatId, const std::string& contactId);
    void RelateChat(const std::string& visitorId, const std::string& cookieId,
                    const ChatDetail& chat);
    void EvaluateChat(const std::string& cookieId, const ChatDetail& chat);
    void UpdateSmsInfo(const std::string& smsId, const std::string& topic, const std::string& grade,
                       const std::string& remark, const std::string& phoneNumber);
    void ListVisitorChats(const std::string& visitorId, const std::string& cookieId,
                          int pageNumber);
    void GetChat(const std::string& chatId);
    void SearchChatByAddress(const std::string& visitorId, const std::string& cookieId,
                             const std::string& ip, int pageNumber);
    void SearchChat(const std::string& visitorId, int pageNumber, const ChatDetail& criteria);
    void ListUserChats(const std::string& visitorId, const std::string& userId, int pageNumber);

    // Calls `done` once the transcript stylesheet of the server that stored chats are read
    // from (the fast server) is ready or could not be had; its argument is the stylesheet
    // or null. The fetch, when one is needed, waits on the command thread.
    void RequestTranscriptStylesheet(
        std::function<void(std::shared_ptr<const TranscriptStylesheet>)> done);

    // Resolves the command's server and posts it to the command thread.
    void PostToSender(std::unique_ptr<LMUpMessage2> command);

    // --- shared record state (GUI thread) ---
    std::vector<std::string> SubjectTitles;
    std::vector<std::string> CardCategories;
    std::string SubjectXml;
    TranscriptStylesheets Stylesheets;

    // --- events (GUI thread, raised from result steps) ---
    Event<> OnGetChatSubjectDown;
    Event<bool> OnUpdateChatSubjectDone;                     // ok
    Event<bool> OnUpdateContactCategoryDone;                 // ok
    Event<const std::string&, bool> OnSaveNewContactDone;    // visitor ID, ok
    Event<const std::string&, bool, int> OnSaveContactDone;  // visitor ID, ok, action
    Event<int, int, const std::vector<ContactDesc>&, int> OnSearchContactDone;  // total, pages,
                                                                                // cards, page
    Event<const ContactDetail&> OnGetContactDetailDone;
    Event<bool> OnRelateContactDone;
    Event<bool> OnDeleteContactRelationDone;
    Event<const std::string&, bool> OnSaveChatDone;  // chat ID, ok
    // total, pages, page, visitor ID, chats
    Event<int, int, int, const std::string&, const std::vector<ChatDesc>&> OnListChatDone;
    Event<int, int, int, const std::vector<ChatDesc>&> OnSearchChatDone;  // total, pages, page
    Event<const ChatDetail&> OnGetChatDetailDone;
    Event<const std::string&, bool> OnEvaluateChatDone;  // chat ID or SMS ID, ok
    // visitor ID, chat ID, ok
    Event<const std::string&, const std::string&, bool> OnRelateChatToContactDone;
    // visitor ID, ok, the chat, its new entry
    Event<const std::string&, bool, const ChatDetail&, const ChatDesc&> OnRelateChatDone;
    // visitor ID, chat ID, ok
    Event<const std::string&, const std::string&, bool> OnDeleteChatRelationDone;
    // Raised after every result step, also one that failed or raised nothing (a failed
    // single-chat fetch, a reply that answered another list): command code, action (0
    // for the commands without one). A window waiting on a request ends its wait here.
    Event<int, int> OnRequestFinished;

private:
    RecordSessionView* session_ = nullptr;
    std::unique_ptr<MemoryRecordSession> emptySession_;
    std::unique_ptr<TCRMCommandSender> sender_;
    bool stopped_ = false;
};

}  // namespace Kestrum::Velquin
