/*
 * Turns each record operation into one command object and sets its action code and fields.
 * PostToSender then resolves the server against Session() and queues the command on sender_.
 * Finished commands come back through HandleRecordDone on the GUI thread, which runs their result
 * step. cardReads_ counts the reads of each visitor's own card (ListContact action 1) that were
 * asked for and answered, so AfterCardReads can hold work until that card is current. Stop drops
 * the window, the queue and these counts; Start gives sender_ a fresh thread.
 */
#include "crm/TCRMManager.h"

#include <exception>
#include <utility>

#include "crm/ListCardCategory.h"
#include "crm/ListChat.h"
#include "crm/ListChatSubject.h"
#include "crm/ListContact.h"
#include "crm/MemoryRecordSession.h"
#include "crm/TCRMCommandSender.h"
#include "crm/UpdateChat.h"
#include "crm/UpdateChatSubject.h"
#include "crm/UpdateContact.h"
#include "crm/UpdateContactCategory.h"
#include "crm/UpdateSmsInfo.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

TCRMManager::TCRMManager()
    : emptySession_(std::make_unique<MemoryRecordSession>()),
      sender_(std::make_unique<TCRMCommandSender>()) {}

TCRMManager::~TCRMManager() {
    Stop();
}

TCRMManager& TCRMManager::GetInstance() {
    static TCRMManager manager;
    return manager;
}

void TCRMManager::SetSession(RecordSessionView* session) {
    session_ = session;
}

RecordSessionView& TCRMManager::Session() {
    // Falls back to the owned empty session, so callers get a usable reference before SetSession
    // is called or after it is cleared.
    return session_ ? *session_ : *emptySession_;
}

void TCRMManager::SetResultWindow(Platform::MessageTarget* window) {
    sender_->SetResultWindow(window);
}

void TCRMManager::Stop() {
    // The window is cleared before the join, so a command that finishes during shutdown is freed
    // instead of posted.
    sender_->SetResultWindow(nullptr);
    sender_->Stop();
    stopped_ = true;
    // The reads still out went with the queue; they will not be answered.
    cardReads_.clear();
}

void TCRMManager::Start() {
    // The new sender starts with no result window, so SetResultWindow must be called again or
    // finished commands are freed unexecuted.
    if (!stopped_) return;
    sender_ = std::make_unique<TCRMCommandSender>();
    stopped_ = false;
}

void TCRMManager::HandleRecordDone(Platform::Message& message) {
    // When the payload yields no command, the message is ignored.
    std::unique_ptr<LMUpMessage2> command = message.payload.Take<LMUpMessage2>();
    if (!command) return;
    // The box comes before the result step, and Execute still runs, so the caller's answer is
    // still called.
    if (!command->SendError().empty())
        Platform::ShowMessageBox("error", command->SendError(), Platform::Box::kOk, false);
    // Exceptions from the result step are logged under the command's class name and swallowed, so
    // the card-read count below still advances.
    try {
        command->Execute(*this);
    } catch (const std::exception& e) {
        Log().Error(std::string(command->ClassName()) + ".Execute", e.what());
    } catch (...) {
        Log().Error(std::string(command->ClassName()) + ".Execute", "unknown exception");
    }
    // A read of a visitor's card is answered once its result step ran, whatever it found.
    if (const auto* read = dynamic_cast<const ListContact*>(command.get());
        read && read->Action == 1)
        CardReadAnswered(read->VisitorId);
}

// Example: with asked 2 and answered 0, then is stored with the mark 2. A third read raises asked
// to 3, but then still runs when answered reaches 2. With no entry, or every read answered, then
// runs at once inside this call.
void TCRMManager::AfterCardReads(const std::string& visitorId, std::function<void()> then) {
    const auto it = cardReads_.find(visitorId);
    if (it == cardReads_.end() || it->second.answered >= it->second.asked) {
        then();
        return;
    }
    it->second.waiting.emplace_back(it->second.asked, std::move(then));
}

void TCRMManager::CardReadAnswered(const std::string& visitorId) {
    const auto it = cardReads_.find(visitorId);
    if (it == cardReads_.end()) return;  // asked for before a Stop
    CardReads& reads = it->second;
    ++reads.answered;
    // What waited for this answer runs after the entry is settled, since it may ask for
    // more (a save, another read).
    std::vector<std::function<void()>> ready;
    // Marks never decrease along waiting, because asked only grows while an entry exists. Popping
    // from the front while the mark is reached therefore collects every ready waiter.
    while (!reads.waiting.empty() && reads.waiting.front().first <= reads.answered) {
        ready.push_back(std::move(reads.waiting.front().second));
        reads.waiting.erase(reads.waiting.begin());
    }
    // A settled entry is erased so the map keeps only visitors with reads out or waiters; neither
    // it nor reads is used after this.
    if (reads.answered >= reads.asked && reads.waiting.empty()) cardReads_.erase(it);
    // A callback may call GetVisitorContact, which creates a fresh entry through operator[].
    for (auto& then : ready) then();
}

void TCRMManager::RequestTranscriptStylesheet(
    std::function<void(std::shared_ptr<const TranscriptStylesheet>)> done) {
    // The server is read once and captured, so Find looks up the same server the request was made
    // for.
    const std::string server = TFastServerDetector::GetInstance().GetFastUrl();
    // Fetch commands go straight to sender_ through this and skip PostToSender's ResolveServer;
    // after a Start they reach the new sender.
    Stylesheets.Request(
        server,
        [this, server, done = std::move(done)] {
            if (done) done(Stylesheets.Find(server));
        },
        [this](std::unique_ptr<LMUpMessage2> command) { sender_->Post(std::move(command)); });
}

void TCRMManager::PostToSender(std::unique_ptr<LMUpMessage2> command) {
    // The server is resolved here, on the GUI thread and against Session(), before the command
    // leaves for the command thread.
    command->ResolveServer(Session());
    // Post's result is ignored: after Stop the command is freed and its answer never runs.
    sender_->Post(std::move(command));
}

void TCRMManager::UpdateChatSubject(const std::string& subjectXml, RecordAnswer::Done answer) {
    // The class keyword is needed because the member function of the same name hides the class.
    auto c = std::make_unique<class UpdateChatSubject>();
    c->Xml = subjectXml;
    c->Answer = std::move(answer);
    PostToSender(std::move(c));
}

void TCRMManager::UpdateContactCategory(const std::vector<std::string>& categories,
                                        RecordAnswer::Done answer) {
    auto c = std::make_unique<class UpdateContactCategory>();
    c->Categories = categories;
    c->Answer = std::move(answer);
    PostToSender(std::move(c));
}

void TCRMManager::ListChatSubject() {
    PostToSender(std::make_unique<class ListChatSubject>());
}

void TCRMManager::ListCardCategory() {
    PostToSender(std::make_unique<class ListCardCategory>());
}

namespace {

std::unique_ptr<UpdateContact> MakeUpdateContact(int action, const std::string& visitorId,
                                                 const std::string& cookieId,
                                                 RecordAnswer::Done answer) {
    auto c = std::make_unique<UpdateContact>();
    c->Action = action;
    c->VisitorId = visitorId;
    c->CookieId = cookieId;
    c->Answer = std::move(answer);
    return c;
}

std::unique_ptr<UpdateChat> MakeUpdateChat(int action, const ChatDetail& chat,
                                           RecordAnswer::Done answer = {}) {
    auto c = std::make_unique<UpdateChat>();
    c->Action = action;
    c->Chat = chat;
    c->Answer = std::move(answer);
    return c;
}

std::unique_ptr<ListChat> MakeListChat(int action, const std::string& visitorId, int page) {
    auto c = std::make_unique<ListChat>();
    c->Action = action;
    c->VisitorId = visitorId;
    c->PageNumber = page;
    return c;
}

}  // namespace

void TCRMManager::SaveContact(const std::string& visitorId, const std::string& cookieId,
                              const ContactDetail& card, RecordAnswer::Done answer) {
    // Action 1 saves the card; on success its result step stores Card on the visitor.
    auto c = MakeUpdateContact(1, visitorId, cookieId, std::move(answer));
    c->Card = card;
    PostToSender(std::move(c));
}

void TCRMManager::RelateContact(const std::string& visitorId, const std::string& cookieId,
                                const ContactDetail& card, RecordAnswer::Done answer) {
    // Action 2 sends only Card.ContactId, as the new contact to relate the visitor to.
    auto c = MakeUpdateContact(2, visitorId, cookieId, std::move(answer));
    c->Card = card;
    PostToSender(std::move(c));
}

void TCRMManager::DeleteContactRelation(const std::string& visitorId, const std::string& cookieId,
                                        RecordAnswer::Done answer) {
    // Action 3 carries no card; on success the visitor's card is cleared and its chats are listed
    // again.
    PostToSender(MakeUpdateContact(3, visitorId, cookieId, std::move(answer)));
}

void TCRMManager::SaveNewContact(const std::string& visitorId, const std::string& cookieId,
                                 const ContactDetail& card, RecordAnswer::Done answer) {
    // Action 4 creates a card, and its result step then reads the visitor's card back.
    auto c = MakeUpdateContact(4, visitorId, cookieId, std::move(answer));
    c->Card = card;
    PostToSender(std::move(c));
}

void TCRMManager::GetVisitorContact(const std::string& visitorId, const std::string& cookieId) {
    auto c = std::make_unique<ListContact>();
    c->Action = 1;
    c->VisitorId = visitorId;
    c->CookieId = cookieId;
    // The read is counted only while running: a stopped sender frees the command, so no answer
    // would come and a waiter on this count would never run.
    if (!stopped_) ++cardReads_[visitorId].asked;
    PostToSender(std::move(c));
}

void TCRMManager::GetContact(const std::string& contactId, RecordAnswer::Card answer) {
    // Action 2 reads a card by its ID and is not counted, since HandleRecordDone answers card
    // reads only for action 1.
    auto c = std::make_unique<ListContact>();
    c->Action = 2;
    c->ContactId = contactId;
    c->CardAnswer = std::move(answer);
    PostToSender(std::move(c));
}

void TCRMManager::SearchContactByAddress(const std::string& visitorId, const std::string& cookieId,
                                         const std::string& ip, int pageNumber,
                                         RecordAnswer::Page<ContactDesc> answer) {
    auto c = std::make_unique<ListContact>();
    c->Action = 3;
    c->PageAnswer = std::move(answer);
    c->VisitorId = visitorId;
    c->CookieId = cookieId;
    c->IP = ip;
    c->PageNumber = pageNumber;
    PostToSender(std::move(c));
}

void TCRMManager::SearchContact(const std::string& visitorId, int pageNumber,
                                const ContactDetail& criteria,
                                RecordAnswer::Page<ContactDesc> answer) {
    // Action 4 sends only part of the criteria: the first phone, the first address, and Updator as
    // Updater.
    auto c = std::make_unique<ListContact>();
    c->Action = 4;
    c->PageAnswer = std::move(answer);
    c->VisitorId = visitorId;
    c->PageNumber = pageNumber;
    c->Name = criteria.Name;
    c->Email = criteria.Email;
    c->HomePage = criteria.HomePage;
    c->Phone = criteria.Phone1;
    c->Address = criteria.Address1;
    c->Category = criteria.Category;
    c->Memo = criteria.Memo;
    c->Creator = criteria.Creator;
    c->Updater = criteria.Updator;
    PostToSender(std::move(c));
}

void TCRMManager::SaveChat(const ChatDetail& chat, RecordAnswer::Done answer) {
    auto c = MakeUpdateChat(1, chat, std::move(answer));
    c->VisitorId = chat.VisitorId;
    PostToSender(std::move(c));
}

void TCRMManager::RelateChatToContact(const std::string& chatId, const std::string& contactId,
                                      const std::string& newContactId, RecordAnswer::Done answer) {
    // Only the two IDs are set on the chat; the visitor is the session's current one, or empty
    // when there is none.
    ChatDetail chat;
    chat.ChatId = chatId;
    chat.ContactId = contactId;
    auto c = MakeUpdateChat(2, chat, std::move(answer));
    c->NewContactId = newContactId;
    c->VisitorId = Session().CurrentVisitorId().value_or("");
    PostToSender(std::move(c));
}

void TCRMManager::DeleteChatRelation(const std::string& chatId, const std::string& contactId,
                                     RecordAnswer::Done answer) {
    ChatDetail chat;
    chat.ChatId = chatId;
    chat.ContactId = contactId;
    auto c = MakeUpdateChat(3, chat, std::move(answer));
    c->VisitorId = Session().CurrentVisitorId().value_or("");
    PostToSender(std::move(c));
}

void TCRMManager::RelateChat(const std::string& visitorId, const std::string& cookieId,
                             const ChatDetail& chat, RecordAnswer::Related answer) {
    // Action 4 reports through Related instead of Answer.
    auto c = MakeUpdateChat(4, chat);
    c->Related = std::move(answer);
    c->VisitorId = visitorId;
    c->CookieId = cookieId;
    PostToSender(std::move(c));
}

void TCRMManager::EvaluateChat(const std::string& cookieId, const ChatDetail& chat) {
    // Action 5 has no answer; its outcome arrives as OnEvaluateChatDone.
    auto c = MakeUpdateChat(5, chat);
    c->CookieId = cookieId;
    c->VisitorId = chat.VisitorId;
    PostToSender(std::move(c));
}

void TCRMManager::UpdateSmsInfo(const std::string& smsId, const std::string& topic,
                                const std::string& grade, const std::string& remark,
                                const std::string& phoneNumber) {
    auto c = std::make_unique<class UpdateSmsInfo>();
    c->SmsId = smsId;
    c->Topic = topic;
    c->Grade = grade;
    c->Remark = remark;
    c->PhoneNumber = phoneNumber;
    PostToSender(std::move(c));
}

void TCRMManager::ListVisitorChats(const std::string& visitorId, const std::string& cookieId,
                                   int pageNumber) {
    auto c = MakeListChat(1, visitorId, pageNumber);
    c->CookieId = cookieId;
    PostToSender(std::move(c));
}

void TCRMManager::GetChat(const std::string& chatId, RecordAnswer::Chat answer) {
    // Action 2 reads one chat by ID, with no visitor set.
    auto c = std::make_unique<ListChat>();
    c->Action = 2;
    c->ChatId = chatId;
    c->ChatAnswer = std::move(answer);
    PostToSender(std::move(c));
}

void TCRMManager::SearchChatByAddress(const std::string& visitorId, const std::string& cookieId,
                                      const std::string& ip, int pageNumber,
                                      RecordAnswer::Page<ChatDesc> answer) {
    auto c = MakeListChat(3, visitorId, pageNumber);
    c->PageAnswer = std::move(answer);
    c->CookieId = cookieId;
    c->IP = ip;
    PostToSender(std::move(c));
}

void TCRMManager::SearchChat(const std::string& visitorId, int pageNumber,
                             const ChatDetail& criteria, RecordAnswer::Page<ChatDesc> answer) {
    // The criteria map over as follows: PickTime and EndTime bound the time range, and Area is
    // sent as the address.
    auto c = MakeListChat(4, visitorId, pageNumber);
    c->PageAnswer = std::move(answer);
    c->FromTime = criteria.PickTime;
    c->ToTime = criteria.EndTime;
    c->Subject = criteria.Subject;
    c->Comment = criteria.Comment;
    c->Content = criteria.Content;
    c->Address = criteria.Area;
    PostToSender(std::move(c));
}

void TCRMManager::ListUserChats(const std::string& visitorId, const std::string& userId,
                                int pageNumber) {
    // Action 5 lists by user ID; UpdateContact uses it for visitors of kind 1.
    auto c = MakeListChat(5, visitorId, pageNumber);
    c->UserId = userId;
    PostToSender(std::move(c));
}

}  // namespace Kestrum::Velquin
