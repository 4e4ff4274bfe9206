#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sim/ScenarioScript.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Kestrum::Sim {

class ScenarioPlayer;
class SimFiles;
class SimLibraries;
class SimRecords;

// One request as the simulated server received it.
struct RecordedRequest {
    std::string method;
    std::string path;   // "/OperatorServer"
    std::string query;  // the raw text after "?"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int64_t receivedMs = 0;  // steady clock

    // The first value of a query key, percent-decoded; "" when missing.
    std::string Param(const std::string& key) const;
    bool HasParam(const std::string& key) const;
    // The command number of the query ("cmd"), -1 when there is none.
    int Cmd() const;
    // The first header of that name (compared without regard to case); "".
    std::string Header(const std::string& name) const;
    size_t HeaderCount(const std::string& name) const;
};

// What to answer a login request (command 301) with: the attributes of the receipt.
struct LoginReply {
    int rtp = 1;         // 0 refused, 1 accepted, 2 redirect, 3 server list
    std::string server;  // "" → the server's own base URL
    int ptp = 4;
    int sta = 1;
    int old = 0;
    std::string impt;  // verification picture address, for a refusal
    std::string rm;
    std::string oid = "op1";
    std::string plg = "1_1,2_1,3_1";
    std::string text;  // the element's text
};

enum class Fault {
    Delay,        // answer normally after `delayMs`
    Stall,        // hold the request `delayMs` (or until released), then answer normally
    Reset,        // send the head, then drop the connection before the body
    Status500,    // answer "500 Internal Server Error"
    NotNumeric,   // answer the word "ok" where a number is due
    Garbage,      // answer bytes that are neither XML nor a number
    RouteCookie,  // set the session cookie with a ".node1" route suffix
    Redirect,     // answer "302 Found" to another path of this server
    // SimHostileFaults.cpp:
    Drip,       // announce a body of `bytes` (default 1 MB) and send one byte every `delayMs`
    HugeBatch,  // answer a valid batch of at least `bytes` bytes, its tm above lastMsgTime
    CutBatch,   // answer the poll's batch cut right after its last tm value, with a
                // Content-Length that matches (nothing on the HTTP level shows the cut)
};

struct FaultSpec {
    Fault kind = Fault::Status500;
    int cmd = -1;   // the command it hits; -1: every request
    int times = 1;  // how many requests it hits; -1: all of them
    int delayMs = 0;
    size_t bytes = 0;  // Drip and HugeBatch
};

// Faults drawn at random for requests that no queued FaultSpec hits.
struct RandomFaults {
    double probability = 0.0;  // of each request of the commands below
    std::vector<Fault> kinds;  // one drawn with equal chance
    std::vector<int> cmds;     // the commands hit; empty: every command
    int delayMs = 0;           // for Delay and Stall
    uint32_t seed = 1;
};

// A chat server on 127.0.0.1 that speaks the console's protocol: login receipts, long-poll
// batches, numeric answers, message IDs (325), reachability probes (327) and server lists
// (342). It records every request and injects faults on demand. Paths: "/OperatorServer",
// "/OperatorManagerServer" and "/CBServer" carry commands; everything else is 404.
class SimChatServer {
public:
    SimChatServer();
    ~SimChatServer();
    SimChatServer(const SimChatServer&) = delete;
    SimChatServer& operator=(const SimChatServer&) = delete;

    // Binds `port` (0: a free one) on 127.0.0.1 and serves on a thread of its own;
    // returns once it accepts.
    bool Start(int port = 0);
    // Waits until the pool of worker threads that answer requests is up, every worker
    // started: Start returns once the server accepts, which can be before. False when
    // `timeoutMs` passed first.
    bool WaitForWorkers(int timeoutMs) const;
    // Releases held requests and stops; idempotent.
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;
    // The address of the verification picture a refusal can name (impt); the server
    // answers it with a small bitmap.
    std::string VerifyPictureUrl() const { return BaseUrl() + "/vcode.bmp"; }
    // Serves the servlets under a root path (e.g. "/velquin"), as a real chat server
    // whose root has a path does; BaseUrl() then ends with it, and a request outside it
    // is answered 404. Default: no root path.
    void SetPathPrefix(std::string prefix);

    // --- long poll (303) ---
    // Queues one message element (e.g. <m tp="801" tm="..." vid="v1"/>); a waiting poll
    // returns at once with everything queued.
    void QueueMessage(std::string element);
    // Queues several elements at once: a waiting poll answers them all in one batch.
    void QueueMessages(std::vector<std::string> elements);
    // Queues an empty answer: the poll that finds it first in the queue is answered empty
    // at once, and what is queued after it waits for the next poll, as a server that
    // answers empty between two parts of what it holds. With SetAckByLastMsgTime it comes
    // first once a poll has acknowledged the messages before it, and a poll's answer ends
    // before it.
    void QueueEmptyReply();
    // How long a poll with nothing queued is held before an empty answer (default 20 s).
    void SetPollHoldMs(int ms);
    // The most messages one poll answer carries, as a server that caps its batches; the
    // rest wait for the next poll. 0 (the default): no cap.
    void SetMaxMessagesPerReply(size_t count);

    // --- answers ---
    // The body for a command (HTTP 200). Defaults: 325 and 304/305/306 count message IDs
    // up from 1000, 327 answers "1", 342 the server list, 301 the login reply, others "1".
    void SetAnswer(int cmd, std::string body);
    void ClearAnswer(int cmd);
    // The reply to the next login; later logins take the next queued reply, then the
    // default one.
    void QueueLoginReply(LoginReply reply);
    void SetDefaultLoginReply(LoginReply reply);
    LoginReply DefaultLoginReply() const;
    // The base URLs of command 342 (one child each; "" is the empty child). Default: this
    // server alone.
    void SetServerList(std::vector<std::string> urls);
    // The session ID the login sets as JSESSIONID (default "SIM-" + a counter).
    void SetSessionId(std::string id);

    // --- faults ---
    void AddFault(FaultSpec fault);
    void ClearFaults();
    // Lets every stalled request go on at once: each one recorded so far, including one
    // whose stall has not begun yet.
    void ReleaseStalls();

    // --- channel threads (SimChannelFeatures.cpp) ---
    // Long-poll messages stay queued until a poll acknowledges them, as a server that
    // keeps a session's messages until the client has them: a poll (303) answers every
    // queued message whose tm is above its lastMsgTime, and every poll, whatever befalls
    // it afterwards, drops the queued messages at or below its lastMsgTime. A reply lost to
    // a fault is so fetched again, and nothing is answered twice to a client that moves
    // on. Messages must be queued in ascending tm. Off by default (a poll takes all).
    void SetAckByLastMsgTime(bool on);
    // Session checks: while on, every command but the login (301) and the server list
    // (342) whose session cookie names no live session is answered 403. A login makes its
    // session live; ExpireSessions ends them all (as a server restart does).
    void SetSessionCheck(bool on);
    void AddSession(const std::string& id);
    void ExpireSessions();
    void SetRandomFaults(RandomFaults faults);
    void ClearRandomFaults();
    size_t QueuedMessageCount() const;
    // The message elements the poll answers have carried so far; one answered again (a reply
    // lost, SetAckByLastMsgTime) counts again.
    size_t AnsweredMessageCount() const;
    // Drops the messages queued and not fetched yet (those of a console that is gone).
    void DropQueuedMessages();

    // --- files (SimFiles.cpp): library files and pictures, with their faults ---
    SimFiles& Files() { return *files_; }
    // --- customer-record commands (SimRecords.cpp) ---
    SimRecords& Records() { return *records_; }
    // --- library uploads and operators' FAQ files (SimLibraries.cpp) ---
    SimLibraries& Libraries() { return *libraries_; }

    // --- scenario (ScenarioPlayer.cpp) ---
    // Plays a scenario script (ScenarioScript.h; by default the built-in one): its timed
    // steps from the console's first poll on, its reactions to every request. A running
    // scenario is stopped first. False, with the reason in `error`, when the script does
    // not read.
    bool PlayScenario(std::string_view text = DefaultScenarioText(), ScenarioOptions options = {},
                      std::string* error = nullptr);
    // Stops the scenario (Stop does too); what it queued stays queued.
    void StopScenario();
    // The scenario playing, or null.
    ScenarioPlayer* Player() const { return scenario_.get(); }
    // Called on the serving thread for every request after it is recorded, before it is
    // answered; null removes it (waiting for a call in progress).
    void SetRequestObserver(std::function<void(const RecordedRequest&)> observer);
    // Answers GET `path` (below the root path) with a fixed body.
    void ServeFile(std::string path, std::string contentType, std::string body);
    // Answers GET `path` with "204 No Content", which leaves a page where it is.
    void ServeNoContent(std::string path);
    // Answers the web-tab page of command `cmd` (its first page, without "&sub=1") with
    // `html` instead of the server's own page.
    void ServeWebPageOf(int cmd, std::string html);
    // Answers every web-tab page (the server's own and those of ServeWebPageOf) `ms`
    // milliseconds after it was asked for, as a slow server does (default 0).
    void SetWebPageDelayMs(int ms);

    // --- request log ---
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsFor(int cmd) const;
    size_t CountCmd(int cmd) const;
    bool WaitForRequests(size_t count, int timeoutMs) const;
    bool WaitForCmd(int cmd, size_t count, int timeoutMs) const;
    void ClearRequests();

    // A message element with the given type code, time stamp and further attributes,
    // their values XML-escaped.
    static std::string Element(int tp, int64_t tm,
                               const std::vector<std::pair<std::string, std::string>>& attrs = {},
                               const std::string& text = {});

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    bool TakeFault(int cmd, FaultSpec& fault);
    // Waits up to `ms`; false when the server is stopping or, if `releasable`, when the
    // release generation has moved past `generation` (the one seen when the request was
    // recorded).
    bool Hold(int ms, bool releasable, uint64_t generation);
    std::string LoginReceipt(const LoginReply& reply) const;
    std::string ServerListXml() const;
    std::string NextRid();
    // SimChannelFeatures.cpp; all with mutex_ held.
    void AckPolledMessages(const RecordedRequest& poll);
    bool TakeRandomFault(int cmd, FaultSpec& fault);
    // Whether a poll at lastMsgTime has an answer: a message after it before the first
    // empty answer queued, or that empty answer first in the queue.
    bool HasAnswerAfter(int64_t lastMsgTime) const;
    // The messages after lastMsgTime up to the first empty answer queued, counted as
    // answered.
    std::string AckModeBatch(int64_t lastMsgTime);
    // SimChannelFeatures.cpp; takes the lock itself.
    bool SessionRejected(const RecordedRequest& request) const;
    // SimHostileFaults.cpp: the answer of a Drip or HugeBatch fault; without the lock.
    void ServeHostile(const FaultSpec& fault, const RecordedRequest& request,
                      httplib::Response& res);

    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<SimFiles> files_;
    std::unique_ptr<SimRecords> records_;
    std::unique_ptr<SimLibraries> libraries_;
    std::unique_ptr<ScenarioPlayer> scenario_;
    std::mutex observerMutex_;
    std::function<void(const RecordedRequest&)> observer_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex prefixMutex_;  // only the root path; BaseUrl runs under mutex_ too
    std::string pathPrefix_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<RecordedRequest> requests_;
    std::deque<std::string> queued_;  // an empty entry stands for an empty answer
    size_t answeredMessages_ = 0;
    int pollHoldMs_ = 20000;
    size_t maxPerReply_ = 0;
    std::map<int, std::string> answers_;
    std::map<std::string, std::pair<std::string, std::string>> servedFiles_;  // type, body
    std::set<std::string> noContent_;
    std::map<int, std::string> webPages_;  // command, page
    int webPageDelayMs_ = 0;
    std::deque<LoginReply> loginReplies_;
    LoginReply defaultLogin_;
    std::vector<std::string> serverList_;
    bool serverListSet_ = false;
    std::string sessionId_;
    int sessionCounter_ = 0;
    int64_t nextRid_ = 1000;
    std::vector<FaultSpec> faults_;
    uint64_t releaseGeneration_ = 0;
    bool workersUp_ = false;  // the worker pool is made
    bool ackMode_ = false;
    bool sessionCheck_ = false;
    std::set<std::string> validSessions_;
    RandomFaults randomFaults_;
    std::mt19937 random_;
};

}  // namespace Kestrum::Sim
