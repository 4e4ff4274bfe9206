// The simulated server's side of the channel threads: long-poll messages kept until a poll
// acknowledges them, and faults drawn at random.
#include <string>

#include "sim/SimChatServer.h"

namespace Kestrum::Sim {
namespace {

// The tm attribute of a queued message element; -1 when it has none.
int64_t TmOf(const std::string& element) {
    // The leading space keeps etm="..." from matching. stoll reads digits up to the closing quote,
    // so tm="1500" gives 1500; a value with no digits or one too large gives -1.
    const std::string key = " tm=\"";
    size_t at = element.find(key);
    if (at == std::string::npos) return -1;
    try {
        return std::stoll(element.substr(at + key.size()));
    } catch (...) {
        return -1;
    }
}

}  // namespace

void SimChatServer::SetAckByLastMsgTime(bool on) {
    std::lock_guard lock(mutex_);
    ackMode_ = on;
}

void SimChatServer::SetRandomFaults(RandomFaults faults) {
    std::lock_guard lock(mutex_);
    // Reseeding here makes one seed draw the same faults for the same sequence of requests;
    // ClearRandomFaults does not reseed.
    random_.seed(faults.seed);
    randomFaults_ = std::move(faults);
}

void SimChatServer::ClearRandomFaults() {
    std::lock_guard lock(mutex_);
    randomFaults_ = RandomFaults{};
}

size_t SimChatServer::QueuedMessageCount() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

size_t SimChatServer::AnsweredMessageCount() const {
    std::lock_guard lock(mutex_);
    return answeredMessages_;
}

void SimChatServer::DropQueuedMessages() {
    std::lock_guard lock(mutex_);
    queued_.clear();
}

// Takes no lock itself. It pops only from the front and stops at the first later element. With tm
// 100, 200 and 300 queued and lastMsgTime=200, the first two go and 300 stays. A missing or
// unreadable lastMsgTime acknowledges nothing.
void SimChatServer::AckPolledMessages(const RecordedRequest& poll) {
    if (!ackMode_) return;
    int64_t last = -1;
    try {
        last = std::stoll(poll.Param("lastMsgTime"));
    } catch (...) {
        return;
    }
    // An empty answer queued stays until a poll is answered with it.
    while (!queued_.empty() && !queued_.front().empty() && TmOf(queued_.front()) <= last)
        queued_.pop_front();
}

bool SimChatServer::HasAnswerAfter(int64_t lastMsgTime) const {
    for (const auto& e : queued_) {
        // An empty entry counts only at the front; further back it ends the scan. With tm 100, an
        // empty entry and tm 300 queued, lastMsgTime=100 gives false.
        if (e.empty()) return &e == &queued_.front();  // an empty answer due now
        if (TmOf(e) > lastMsgTime) return true;
    }
    return false;
}

void SimChatServer::QueueEmptyReply() {
    {
        std::lock_guard lock(mutex_);
        // An empty string marks the empty answer; waiters on cv_ are woken after the lock is
        // released.
        queued_.emplace_back();
    }
    cv_.notify_all();
}

void SimChatServer::SetMaxMessagesPerReply(size_t count) {
    std::lock_guard lock(mutex_);
    maxPerReply_ = count;
}

// Leaves the queue as it is, since entries leave only through AckPolledMessages. A maxPerReply_ of
// 0 means no limit. With tm 100, 200 and 300 queued, lastMsgTime=100 and a limit of 1 take only
// 200; taking nothing returns an empty string.
std::string SimChatServer::AckModeBatch(int64_t lastMsgTime) {
    std::string body;
    size_t taken = 0;
    for (const auto& e : queued_) {
        if (e.empty() || (maxPerReply_ != 0 && taken == maxPerReply_)) break;
        if (TmOf(e) > lastMsgTime) {
            body += e;
            ++taken;
        }
    }
    answeredMessages_ += taken;
    if (body.empty()) return body;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>" + body + "</msgs>";
}

bool SimChatServer::TakeRandomFault(int cmd, FaultSpec& fault) {
    const RandomFaults& r = randomFaults_;
    // An empty cmds list lets every command draw; otherwise cmd must be in it. A uniform draw
    // below probability yields a fault whose kind is picked uniformly.
    if (r.probability <= 0.0 || r.kinds.empty()) return false;
    if (!r.cmds.empty()) {
        bool hit = false;
        for (int c : r.cmds) hit = hit || c == cmd;
        if (!hit) return false;
    }
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (chance(random_) >= r.probability) return false;
    std::uniform_int_distribution<size_t> pick(0, r.kinds.size() - 1);
    fault = FaultSpec{r.kinds[pick(random_)], cmd, 1, r.delayMs};
    return true;
}

}  // namespace Kestrum::Sim

namespace Kestrum::Sim {

void SimChatServer::SetSessionCheck(bool on) {
    std::lock_guard lock(mutex_);
    sessionCheck_ = on;
}

void SimChatServer::AddSession(const std::string& id) {
    std::lock_guard lock(mutex_);
    validSessions_.insert(id);
}

// While the check is on, every command except 301 and 342 is then rejected until AddSession adds
// an ID.
void SimChatServer::ExpireSessions() {
    std::lock_guard lock(mutex_);
    validSessions_.clear();
}

bool SimChatServer::SessionRejected(const RecordedRequest& request) const {
    const int cmd = request.Cmd();
    // Commands 301 and 342 pass without a session. The ID is cut from the Cookie header up to the
    // next ';', so "a=1; JSESSIONID=abc; b=2" gives abc.
    if (cmd == 301 || cmd == 342) return false;
    std::string cookie = request.Header("Cookie");
    const std::string key = "JSESSIONID=";
    size_t at = cookie.find(key);
    std::string id = at == std::string::npos ? std::string() : cookie.substr(at + key.size());
    if (size_t semi = id.find(';'); semi != std::string::npos) id.resize(semi);
    std::lock_guard lock(mutex_);
    return sessionCheck_ && validSessions_.count(id) == 0;
}

}  // namespace Kestrum::Sim
