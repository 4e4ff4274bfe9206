#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crm/ChatTranscript.h"
#include "crm/RecordAnswers.h"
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
// calls HandleRecordDone: the command's result step updates the session's visitors, calls
// the answer the request was given (RecordAnswers.h) and, when what arrived is state
// several windows show (a visitor's card, its chat list, a chat record, the subject list,
// an evaluation settled), raises one of the events below. Everything but the command
// thread runs on the GUI thread; the events, lists and texts carry no lock.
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
    // Ends the command thread now (at exit, before the session object goes); what waits for
    // card reads is dropped with the queue.
    void Stop();
    // Starts a new command thread after Stop (a session object made after another one
    // went); does nothing while the thread runs.
    void Start();

    // --- operations (GUI thread) ---
    // The answers go to the caller alone; an empty one is skipped.
    void UpdateChatSubject(const std::string& subjectXml, RecordAnswer::Done answer = {});
    void UpdateContactCategory(const std::vector<std::string>& categories,
                               RecordAnswer::Done answer = {});
    void ListChatSubject();
    void ListCardCategory();
    void SaveContact(const std::string& visitorId, const std::string& cookieId,
                     const ContactDetail& card, RecordAnswer::Done answer = {});
    void RelateContact(const std::string& visitorId, const std::string& cookieId,
                       const ContactDetail& card, RecordAnswer::Done answer = {});
    void DeleteContactRelation(const std::string& visitorId, const std::string& cookieId,
                               RecordAnswer::Done answer = {});
    void SaveNewContact(const std::string& visitorId, const std::string& cookieId,
                        const ContactDetail& card, RecordAnswer::Done answer = {});
    // The visitor's card arrives as OnGetContactDetailDone (it is stored on the visitor).
    void GetVisitorContact(const std::string& visitorId, const std::string& cookieId);
    // Calls `then` once every read of the visitor's card asked for so far (GetVisitorContact)
    // has had its result step, at once when none is out; reads asked for later do not hold
    // it. The visitor's card is then the newest the server gave.
    void AfterCardReads(const std::string& visitorId, std::function<void()> then);
    void GetContact(const std::string& contactId, RecordAnswer::Card answer = {});
    void SearchContactByAddress(const std::string& visitorId, const std::string& cookieId,
                                const std::string& ip, int pageNumber,
                                RecordAnswer::Page<ContactDesc> answer = {});
    void SearchContact(const std::string& visitorId, int pageNumber, const ContactDetail& criteria,
                       RecordAnswer::Page<ContactDesc> answer = {});
    void SaveChat(const ChatDetail& chat, RecordAnswer::Done answer = {});
    void RelateChatToContact(const std::string& chatId, const std::string& contactId,
                             const std::string& newContactId, RecordAnswer::Done answer = {});
    void DeleteChatRelation(const std::string& chatId, const std::string& contactId,
                            RecordAnswer::Done answer = {});
    void RelateChat(const std::string& visitorId, const std::string& cookieId,
                    const ChatDetail& chat, RecordAnswer::Related answer = {});
    void EvaluateChat(const std::string& cookieId, const ChatDetail& chat);
    void UpdateSmsInfo(const std::string& smsId, const std::string& topic, const std::string& grade,
                       const std::string& remark, const std::string& phoneNumber);
    // A visitor's chat list arrives as OnListChatDone (it is stored on the visitor).
    void ListVisitorChats(const std::string& visitorId, const std::string& cookieId,
                          int pageNumber);
    void GetChat(const std::string& chatId, RecordAnswer::Chat answer = {});
    void SearchChatByAddress(const std::string& visitorId, const std::string& cookieId,
                             const std::string& ip, int pageNumber,
                             RecordAnswer::Page<ChatDesc> answer = {});
    void SearchChat(const std::string& visitorId, int pageNumber, const ChatDetail& criteria,
                    RecordAnswer::Page<ChatDesc> answer = {});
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

    // --- events: state that arrived, whoever asked for it (GUI thread, from result steps) ---
    // The subject list (SubjectXml) was replaced.
    Event<> OnGetChatSubjectDown;
    // A card arrived; a visitor's own card is stored on the visitor first.
    Event<const ContactDetail&> OnGetContactDetailDone;
    // A visitor's chat list (stored on it): total, pages, page, visitor ID, chats.
    Event<int, int, int, const std::string&, const std::vector<ChatDesc>&> OnListChatDone;
    // A chat record arrived (stored on the visitor that has the chat).
    Event<const ChatDetail&> OnGetChatDetailDone;
    // An evaluation was answered: chat ID or SMS ID, ok. The session's submitted list
    // holds what is settled with it.
    Event<const std::string&, bool> OnEvaluateChatDone;

private:
    // The reads of one visitor's card: how many were asked for and how many answered, and
    // what waits for a number of answers (in the order it came).
    struct CardReads {
        uint64_t asked = 0;
        uint64_t answered = 0;
        std::vector<std::pair<uint64_t, std::function<void()>>> waiting;
    };
    void CardReadAnswered(const std::string& visitorId);

    RecordSessionView* session_ = nullptr;
    std::unique_ptr<MemoryRecordSession> emptySession_;
    std::unique_ptr<TCRMCommandSender> sender_;
    bool stopped_ = false;
    std::map<std::string, CardReads> cardReads_;  // visitors with reads out or waited for
};

}  // namespace Kestrum::Velquin
