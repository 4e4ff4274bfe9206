#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "crm/LMUpMessage2.h"
#include "crm/MemoryRecordSession.h"
#include "crm/TCRMManager.h"
#include "net/HttpRequest.h"
#include "platform/MessageTarget.h"
#include "support/WaitLimit.h"
#include "util/Event.h"

namespace Kestrum::Velquin {

void PrintTo(const ContactDetail& c, std::ostream* os);
void PrintTo(const ChatDetail& c, std::ostream* os);
void PrintTo(const ChatDesc& c, std::ostream* os);
void PrintTo(const ContactDesc& c, std::ostream* os);
void PrintTo(const DateTime& t, std::ostream* os);

namespace CrmTest {

// One request a FakeRequest was asked to make.
struct SentRequest {
    std::string method;  // "GET", "POST", "POSTEX"
    std::string url;
    std::string body;  // as the request layer writes it
    std::string session;

    friend bool operator==(const SentRequest&, const SentRequest&) = default;
};
void PrintTo(const SentRequest& r, std::ostream* os);

// The requests of the record commands, and the replies they get: installed as the
// commands' request factory for the life of the object.
class FakeServer {
public:
    FakeServer();
    ~FakeServer();

    // The reply of every later request (default "1"); `throwText` makes the send throw.
    void SetReply(std::string reply);
    void SetThrow(std::string message);
    std::vector<SentRequest> Sent() const;

    // Used by the fake requests.
    std::string Answer(SentRequest request);

private:
    mutable std::mutex mutex_;
    std::vector<SentRequest> sent_;
    std::string reply_ = "1";
    std::string throw_;
};

// Records every event of a manager, and every answer it is asked for, as one line:
// "Name(arg,arg,...)". The commands ExecuteWith runs against the manager get its answers.
class EventLog {
public:
    explicit EventLog(TCRMManager& manager);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Answers that log "name(ok)" and, for a page, "ContactPage(total,pages,page,size)" or
    // "ChatPage(...)" ("(none)" when no page came).
    RecordAnswer::Done Done(std::string name);
    RecordAnswer::Page<ContactDesc> ContactPage();
    RecordAnswer::Page<ChatDesc> ChatPage();
    // Gives `command` the logging answer of its kind.
    void Attach(LMUpMessage2& command);

    std::vector<std::string> lines;
    // The last card, chat and lists an event or answer carried.
    ContactDetail card;
    ChatDetail chat;
    ChatDesc entry;
    std::vector<ChatDesc> chats;
    std::vector<ContactDesc> contacts;

private:
    template <class Entry>
    RecordAnswer::Page<Entry> Page(std::string name, std::vector<Entry>& kept);

    TCRMManager& manager_;
    Util::EventBinding binding_;
};

// A manager over an in-memory session, a fake server and a window pumped by the test.
struct Harness {
    Harness();
    ~Harness();
    // Runs every finished command that reaches the window within `timeoutMs`, until
    // `count` came back.
    size_t Pump(size_t count = 1, int timeoutMs = Kestrum::Test::WaitLimitMs(5000));

    FakeServer server;
    MemoryRecordSession session;
    TCRMManager manager;
    Platform::ManualMessageTarget window;
    EventLog events{manager};
};

// Runs `command`'s result step on `reply` against `manager` directly.
void ExecuteWith(LMUpMessage2& command, const std::string& reply, TCRMManager& manager);

}  // namespace CrmTest
}  // namespace Kestrum::Velquin
