/*
 * Supplies gtest printers for the record types and the test doubles that the record-command tests
 * run against. FakeServer installs a request factory, so each request a command builds is a
 * FakeRequest that sends GET, POST and PostEx through Answer. Answer logs the request under a
 * mutex and returns the canned reply, or throws. EventLog binds to a manager's events and
 * registers itself in a static map keyed by that manager, so ExecuteWith can find it and attach
 * logging answers to a command before running the command's result step. Harness wires a manager
 * to an in-memory session and a manually pumped window whose messages go back to the manager's
 * HandleRecordDone.
 */
#include "crm/CrmTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "crm/ListChat.h"
#include "crm/ListContact.h"
#include "crm/UpdateChat.h"
#include "crm/UpdateChatSubject.h"
#include "crm/UpdateContact.h"
#include "crm/UpdateContactCategory.h"
#include "net/HttpText.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

// Fields print in order with no zero padding, so 2024, 3, 1, 13, 5, 0 prints as "2024-3-1 13:5:0".
void PrintTo(const DateTime& t, std::ostream* os) {
    *os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
        << t.second;
}

// Short keys keep gtest failure messages compact; Memo goes through PrintToString so line breaks
// such as "\r\n" appear escaped inside quotes instead of splitting the message.
void PrintTo(const ContactDetail& c, std::ostream* os) {
    *os << "{vid=" << c.VisitorId << " cid=" << c.ContactId << " na=" << c.Name
        << " nna=" << c.Nickname << " gen=" << c.Sex << " cou=" << c.Country
        << " pvc=" << c.Province << " ct=" << c.City << " ph=" << c.Phone1 << "/" << c.Phone2
        << " em=" << c.Email << " qq=" << c.QQ << " ad=" << c.Address1 << "/" << c.Address2
        << " hpg=" << c.HomePage << " msn=" << c.MSN << " cgy=" << c.Category
        << " cop=" << c.Creator << " ctm=";
    // Nested times use the DateTime overload above, so every time in a message has the same shape.
    PrintTo(c.CreateTime, os);
    *os << " mop=" << c.Updator << " mtm=";
    PrintTo(c.UpdateTime, os);
    *os << " memo=" << ::testing::PrintToString(c.Memo) << " flag=" << c.Flag << "}";
}

// Comment and Content can hold several lines, so they are printed quoted and escaped like Memo.
void PrintTo(const ChatDetail& c, std::ostream* os) {
    *os << "{mid=" << c.ChatId << " cid=" << c.ContactId << " sbj=" << c.Subject
        << " gra=" << c.Grade << " em=" << c.ChaterEmail
        << " memo=" << ::testing::PrintToString(c.Comment) << " cdt=";
    PrintTo(c.WaitForTime, os);
    *os << " adt=";
    PrintTo(c.PickTime, os);
    *os << " edt=";
    PrintTo(c.EndTime, os);
    *os << " ip=" << c.IP << " area=" << c.Area << " ref=" << c.Referrer << " key=" << c.Keyword
        << " content=" << ::testing::PrintToString(c.Content) << " flag=" << c.Flag
        << " vid=" << c.VisitorId << "}";
}

void PrintTo(const ChatDesc& c, std::ostream* os) {
    *os << "{mid=" << c.ChatId << " cid=" << c.ContactId << " na=" << c.Name << " ctm=";
    PrintTo(c.CreateTime, os);
    *os << " ip=" << c.IP << " area=" << c.Area << "}";
}

void PrintTo(const ContactDesc& c, std::ostream* os) {
    *os << "{cid=" << c.ContactId << " na=" << c.Name << "}";
}

namespace CrmTest {
namespace {

// Every GET, POST and PostEx succeeds, and its reply text comes from the server. PostStream fails,
// the _MSG calls return 0, and proxy and stop-signal settings are ignored. The session id is kept
// per request object.
class FakeRequest : public Net::HttpRequest {
public:
    explicit FakeRequest(FakeServer* server) : server_(server) {}
    void SetProxy(const std::string&, int, const std::string&, const std::string&) override {}
    bool Get(const std::string& url, std::string& reply) override {
        // The session id current at send time is recorded, so tests can check which session a
        // command used.
        reply = server_->Answer({"GET", url, "", session_});
        return true;
    }
    bool Post(const std::string& url, const Net::FormFields& fields, std::string& reply) override {
        // The body is built with the request layer's own form encoding, so expected strings
        // compare the encoded bytes.
        reply = server_->Answer({"POST", url, Net::BuildFormBody(fields), session_});
        return true;
    }
    bool PostStream(const std::string&, std::istream&, std::string&) override { return false; }
    std::string GetSessionId() override { return session_; }
    void SetSessionId(const std::string& id) override { session_ = id; }
    int32_t Post_MSG(const std::string&, const Net::FormFields&, int, int, int) override {
        return 0;
    }
    int32_t Get_MSG(const std::string&, int, int, int) override { return 0; }
    bool PostEx(const std::string& url, const Net::FormFields& fields,
                std::wstring& reply) override {
        // The method is logged as "POSTEX", so tests can tell a wide-reply send from a plain POST.
        const std::string text =
            server_->Answer({"POSTEX", url, Net::BuildFormBody(fields), session_});
        reply = Net::WidenReply(text);
        return true;
    }
    void SetStopSignal(std::shared_ptr<Platform::StopSignal>) override {}

private:
    FakeServer* server_;
    std::string session_;
};

}  // namespace

// Every command created while this server lives gets a FakeRequest that points back here, so the
// server must outlive all such requests.
FakeServer::FakeServer() {
    LMUpMessage2::SetRequestFactory([this] { return std::make_unique<FakeRequest>(this); });
}

FakeServer::~FakeServer() {
    // Clearing the factory keeps later commands from reaching a destroyed server.
    LMUpMessage2::SetRequestFactory(nullptr);
}

void FakeServer::SetReply(std::string reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void FakeServer::SetThrow(std::string message) {
    std::lock_guard lock(mutex_);
    throw_ = std::move(message);
}

std::vector<SentRequest> FakeServer::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::string FakeServer::Answer(SentRequest request) {
    std::lock_guard lock(mutex_);
    // The request is logged before the throw check, so a send that throws still shows up in
    // Sent().
    sent_.push_back(std::move(request));
    if (!throw_.empty()) throw std::runtime_error(throw_);
    return reply_;
}

void PrintTo(const SentRequest& r, std::ostream* os) {
    *os << r.method << " " << r.url << " [" << r.body << "] session=" << r.session;
}

namespace {

// Every logged answer shows success as "1" and failure as "0".
std::string Flag(bool ok) {
    return ok ? "1" : "0";
}

// The log of each manager, whose answers ExecuteWith gives the commands it runs.
std::map<const TCRMManager*, EventLog*>& Logs() {
    // The map is a function-local static, so it exists on first use. A second log for the same
    // manager replaces the first entry.
    static std::map<const TCRMManager*, EventLog*> logs;
    return logs;
}

}  // namespace

EventLog::EventLog(TCRMManager& m) : manager_(m) {
    // Registering here is what lets ExecuteWith find this log for commands run against the
    // manager.
    Logs()[&m] = this;
    binding_.Bind(m.OnGetChatSubjectDown, [this] { lines.push_back("OnGetChatSubjectDown()"); });
    binding_.Bind(m.OnGetContactDetailDone, [this](const ContactDetail& c) {
        card = c;
        lines.push_back("OnGetContactDetailDone(" + c.ContactId + ")");
    });
    // For example, total 12, pages 2, page 1, v "x" and 10 entries log
    // "OnListChatDone(12,2,1,x,10)" and replace chats.
    binding_.Bind(m.OnListChatDone, [this](int total, int pages, int page, const std::string& v,
                                           const std::vector<ChatDesc>& list) {
        chats = list;
        lines.push_back("OnListChatDone(" + std::to_string(total) + "," + std::to_string(pages) +
                        "," + std::to_string(page) + "," + v + "," + std::to_string(list.size()) +
                        ")");
    });
    binding_.Bind(m.OnGetChatDetailDone, [this](const ChatDetail& c) {
        chat = c;
        lines.push_back("OnGetChatDetailDone(" + c.ChatId + ")");
    });
    binding_.Bind(m.OnEvaluateChatDone, [this](const std::string& id, bool ok) {
        lines.push_back("OnEvaluateChatDone(" + id + "," + Flag(ok) + ")");
    });
}

EventLog::~EventLog() {
    // Unregistering keeps ExecuteWith from attaching answers through a log that no longer exists.
    Logs().erase(&manager_);
}

RecordAnswer::Done EventLog::Done(std::string name) {
    // For example, Done("SaveChat") answered with false logs "SaveChat(0)".
    return
        [this, name = std::move(name)](bool ok) { lines.push_back(name + "(" + Flag(ok) + ")"); };
}

template <class Entry>
RecordAnswer::Page<Entry> EventLog::Page(std::string name, std::vector<Entry>& kept) {
    // kept is captured by reference, so it must be a member of this log that outlives the answer.
    // A null page logs "(none)" and leaves kept unchanged.
    return [this, name = std::move(name), &kept](const RecordPage<Entry>* page) {
        if (!page) {
            lines.push_back(name + "(none)");
            return;
        }
        kept = page->entries;
        // A page with total 25, pageCount 3, page 2 and 10 entries logs "ContactPage(25,3,2,10)".
        lines.push_back(name + "(" + std::to_string(page->total) + "," +
                        std::to_string(page->pageCount) + "," + std::to_string(page->page) + "," +
                        std::to_string(page->entries.size()) + ")");
    };
}

RecordAnswer::Page<ContactDesc> EventLog::ContactPage() {
    return Page<ContactDesc>("ContactPage", contacts);
}

RecordAnswer::Page<ChatDesc> EventLog::ChatPage() {
    return Page<ChatDesc>("ChatPage", chats);
}

void EventLog::Attach(LMUpMessage2& command) {
    // The first matching command type wins. Commands of any other type keep the answers they
    // already had.
    if (auto* c = dynamic_cast<UpdateContact*>(&command)) {
        static const char* const kNames[] = {"", "SaveContact", "RelateContact",
                                             "DeleteContactRelation", "SaveNewContact"};
        // Actions 1 to 4 index the names, and the empty slot 0 is never picked. Any other action,
        // such as 9, logs as "UpdateContact".
        c->Answer = Done(c->Action >= 1 && c->Action <= 4 ? kNames[c->Action] : "UpdateContact");
    } else if (auto* c = dynamic_cast<UpdateChat*>(&command)) {
        static const char* const kNames[] = {"", "SaveChat", "RelateChatToContact",
                                             "DeleteChatRelation"};
        c->Answer = Done(c->Action >= 1 && c->Action <= 3 ? kNames[c->Action] : "UpdateChat");
        // Relating a chat also keeps the related detail and its list entry, so tests can inspect
        // both.
        c->Related = [this](bool ok, const ChatDetail& related, const ChatDesc& e) {
            chat = related;
            entry = e;
            lines.push_back("RelateChat(" + Flag(ok) + "," + related.ChatId + ")");
        };
    } else if (auto* c = dynamic_cast<ListContact*>(&command)) {
        // Only actions 3 and 4 get the page answer; other actions keep theirs.
        if (c->Action == 3 || c->Action == 4) c->PageAnswer = ContactPage();
    } else if (auto* c = dynamic_cast<ListChat*>(&command)) {
        if (c->Action == 3 || c->Action == 4) c->PageAnswer = ChatPage();
    } else if (auto* c = dynamic_cast<UpdateChatSubject*>(&command)) {
        c->Answer = Done("UpdateChatSubject");
    } else if (auto* c = dynamic_cast<UpdateContactCategory*>(&command)) {
        c->Answer = Done("UpdateContactCategory");
    }
}

// Each message the window pumps goes to the manager, so finished commands run their result step on
// the test thread inside Pump.
Harness::Harness() : window([this](Platform::Message& m) { manager.HandleRecordDone(m); }) {
    manager.SetSession(&session);
    manager.SetResultWindow(&window);
}

Harness::~Harness() {
    // The manager stops while its session is still set. Members are then destroyed in reverse
    // order, so the event log unbinds before the manager goes and the server clears the factory
    // last.
    manager.Stop();
    manager.SetSession(nullptr);
}

// One PumpFor can deliver fewer messages than asked, so the loop repeats. It stops at the first
// empty wait, so a timeout returns less than count: count 2 with deliveries of 1 then 0 returns 1.
size_t Harness::Pump(size_t count, int timeoutMs) {
    size_t done = 0;
    while (done < count) {
        size_t n = window.PumpFor(timeoutMs);
        if (n == 0) break;
        done += n;
    }
    return done;
}

void ExecuteWith(LMUpMessage2& command, const std::string& reply, TCRMManager& manager) {
    // With no log registered for this manager, the command keeps its own answers.
    if (const auto log = Logs().find(&manager); log != Logs().end()) log->second->Attach(command);
    // The reply has to be set before Execute, because the result step reads it.
    command.SetReply(reply);
    command.Execute(manager);
}

}  // namespace CrmTest
}  // namespace Kestrum::Velquin
