#include "sim/SimChatServer.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "sim/ScenarioPlayer.h"
#include "sim/SimFiles.h"
#include "sim/SimHttplib.h"
#include "sim/SimKnowledgeBase.h"
#include "sim/SimLibraries.h"
#include "sim/SimRecords.h"
#include "sim/SimWebPages.h"
#include "util/TextEscape.h"

namespace Kestrum::Sim {
namespace {

// Monotonic milliseconds; used for RecordedRequest::receivedMs, so request gaps are not thrown off
// by wall-clock changes.
int64_t SteadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wall-clock milliseconds since the epoch; used as the tm of login receipts, unlike SteadyNowMs.
int64_t WallNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string XmlEscape(const std::string& s) {
    return Kestrum::Velquin::XmlAttrEscape(s);
}

// A 1×1 white 24-bit bitmap.
std::string VerifyPicture() {
    const unsigned char bmp[] = {
        'B', 'M', 58,   0,    0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1,    0,
        0,   0,   1,    0,    0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0,    0,    0, 0x13, 0x0B,
        0,   0,   0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    // The byte array is passed with its size, so its zero bytes stay in the string instead of
    // ending it.
    return std::string(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it; otherwise it is copied as it is,
        // e.g. "50%" stays "50%".
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            // Skips the two hex digits just consumed, so "%41b" yields two characters, not four.
            i += 2;
        } else if (s[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Scans the '&'-separated pairs and matches the first whose text before '=' equals `key`. A pair
// without '=' matches as a whole and gives "", e.g. "a=1&flag" finds "flag" with value "". `value`
// may be null when only presence matters.
bool QueryValue(const std::string& query, const std::string& key, std::string* value) {
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        std::string pair =
            query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            if (value) *value = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
            return true;
        }
        // The last pair has no '&' after it, so the scan ends here rather than going past the end
        // of the query.
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return false;
}

}  // namespace

std::string RecordedRequest::Param(const std::string& key) const {
    std::string v;
    QueryValue(query, key, &v);
    return v;
}

bool RecordedRequest::HasParam(const std::string& key) const {
    return QueryValue(query, key, nullptr);
}

// Missing or empty "cmd" gives -1, and so does text that stoi rejects ("cmd=abc"). stoi stops at
// the first non-digit, so "cmd=12x" gives 12.
int RecordedRequest::Cmd() const {
    std::string v;
    if (!QueryValue(query, "cmd", &v) || v.empty()) return -1;
    try {
        return std::stoi(v);
    } catch (...) {
        return -1;
    }
}

// Header names are compared case-insensitively, so "content-type" finds "Content-Type"; with
// duplicates, only the first value is returned.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (::strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

size_t RecordedRequest::HeaderCount(const std::string& name) const {
    size_t n = 0;
    for (const auto& [k, v] : headers)
        if (::strcasecmp(k.c_str(), name.c_str()) == 0) ++n;
    return n;
}

SimChatServer::SimChatServer()
    : server_(std::make_unique<httplib::Server>()),
      files_(std::make_unique<SimFiles>()),
      records_(std::make_unique<SimRecords>()),
      libraries_(std::make_unique<SimLibraries>()) {
    // Long polls and stalls hold a worker each; keep enough for several at once.
    // The serving thread makes the pool once it accepts, so Start can return before every
    // worker is there; WaitForWorkers waits for the pool.
    server_->new_task_queue = [this] {
        auto* pool = new httplib::ThreadPool(32);
        {
            std::lock_guard lock(mutex_);
            workersUp_ = true;
        }
        cv_.notify_all();
        return pool;
    };
    // With a keep-alive count of one, each connection serves a single request, so every request
    // arrives on a connection of its own.
    server_->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // The records stylesheet is registered with the files helper up front, so it is served before
    // any test adds files.
    files_->Put(SimRecords::kStylesheetPath, SimRecords::Stylesheet(), "text/xsl");
}

SimChatServer::~SimChatServer() {
    Stop();
}

bool SimChatServer::Start(int port) {
    // bind_to_port reports success only, so the requested port is kept or replaced by -1.
    // bind_to_any_port returns the chosen port, or -1 on failure.
    if (port > 0)
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    // listen_after_bind blocks, so it runs on thread_; Stop ends it with server_->stop() and joins
    // the thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Polls is_running every millisecond, for at most about two seconds, before reporting whether
    // the server accepts.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_->is_running();
}

bool SimChatServer::WaitForWorkers(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return workersUp_; });
}

void SimChatServer::Stop() {
    // The scenario and the helpers stop before stopping_ is set. Setting stopping_ and notifying
    // then ends held polls, Delay holds and stalls, so server_->stop() and the join do not wait
    // out their timeouts.
    StopScenario();
    files_->Stop();
    records_->Stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string SimChatServer::BaseUrl() const {
    std::lock_guard lock(prefixMutex_);
    return "http://127.0.0.1:" + std::to_string(port_) + pathPrefix_;
}

void SimChatServer::SetPathPrefix(std::string prefix) {
    std::lock_guard lock(prefixMutex_);
    pathPrefix_ = std::move(prefix);
}

void SimChatServer::QueueMessage(std::string element) {
    // Each element is handed to the libraries helper before it is queued. The notify wakes any
    // poll held in Handle waiting for the queue.
    libraries_->Announced(element);
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(element));
    }
    cv_.notify_all();
}

void SimChatServer::QueueMessages(std::vector<std::string> elements) {
    for (const std::string& e : elements) libraries_->Announced(e);
    {
        std::lock_guard lock(mutex_);
        for (auto& e : elements) queued_.push_back(std::move(e));
    }
    cv_.notify_all();
}

void SimChatServer::SetRequestObserver(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

void SimChatServer::ServeFile(std::string path, std::string contentType, std::string body) {
    std::lock_guard lock(mutex_);
    servedFiles_[std::move(path)] = {std::move(contentType), std::move(body)};
}

void SimChatServer::ServeNoContent(std::string path) {
    std::lock_guard lock(mutex_);
    noContent_.insert(std::move(path));
}

void SimChatServer::ServeWebPageOf(int cmd, std::string html) {
    std::lock_guard lock(mutex_);
    webPages_[cmd] = std::move(html);
}

void SimChatServer::SetWebPageDelayMs(int ms) {
    std::lock_guard lock(mutex_);
    webPageDelayMs_ = ms;
}

LoginReply SimChatServer::DefaultLoginReply() const {
    std::lock_guard lock(mutex_);
    return defaultLogin_;
}

void SimChatServer::SetPollHoldMs(int ms) {
    std::lock_guard lock(mutex_);
    pollHoldMs_ = ms;
}

void SimChatServer::SetAnswer(int cmd, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[cmd] = std::move(body);
}

void SimChatServer::ClearAnswer(int cmd) {
    std::lock_guard lock(mutex_);
    answers_.erase(cmd);
}

void SimChatServer::QueueLoginReply(LoginReply reply) {
    std::lock_guard lock(mutex_);
    loginReplies_.push_back(std::move(reply));
}

void SimChatServer::SetDefaultLoginReply(LoginReply reply) {
    std::lock_guard lock(mutex_);
    defaultLogin_ = std::move(reply);
}

void SimChatServer::SetServerList(std::vector<std::string> urls) {
    std::lock_guard lock(mutex_);
    serverList_ = std::move(urls);
    serverListSet_ = true;
}

void SimChatServer::SetSessionId(std::string id) {
    std::lock_guard lock(mutex_);
    sessionId_ = std::move(id);
}

void SimChatServer::AddFault(FaultSpec fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void SimChatServer::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void SimChatServer::ReleaseStalls() {
    {
        std::lock_guard lock(mutex_);
        // Requests remember the generation current when they were recorded. Bumping it, e.g. from
        // 0 to 1, makes each such Hold's predicate true at once, even for a stall that starts
        // after this call.
        ++releaseGeneration_;
    }
    cv_.notify_all();
}

std::vector<RecordedRequest> SimChatServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Copies the whole log under the lock via Requests, then filters the copy without the lock.
std::vector<RecordedRequest> SimChatServer::RequestsFor(int cmd) const {
    std::vector<RecordedRequest> out;
    for (auto& r : Requests())
        if (r.Cmd() == cmd) out.push_back(r);
    return out;
}

size_t SimChatServer::CountCmd(int cmd) const {
    return RequestsFor(cmd).size();
}

bool SimChatServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return requests_.size() >= count; });
}

bool SimChatServer::WaitForCmd(int cmd, size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        // Counts by re-parsing each recorded query under the lock; it is woken by the notify after
        // each request is recorded.
        for (auto& r : requests_) n += r.Cmd() == cmd;
        return n >= count;
    });
}

void SimChatServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::string SimChatServer::Element(int tp, int64_t tm,
                                   const std::vector<std::pair<std::string, std::string>>& attrs,
                                   const std::string& text) {
    // Builds the element as text. Element(801, 5, {{"vid","v1"}}) gives <m tp="801" tm="5"
    // vid="v1"/>; with text "hi" it gives <m tp="801" tm="5" vid="v1">hi</m>. Attribute names are
    // not escaped.
    std::string e = "<m tp=\"" + std::to_string(tp) + "\" tm=\"" + std::to_string(tm) + "\"";
    for (const auto& [k, v] : attrs) e += " " + k + "=\"" + XmlEscape(v) + "\"";
    if (text.empty()) return e + "/>";
    return e + ">" + XmlEscape(text) + "</m>";
}

// Queued specs are searched in order, and the first whose cmd is -1 or equal to `cmd` is used. A
// positive times is counted down, and the spec is removed when it reaches zero; a spec with times
// at zero or below stays in the list. If none matches, a random fault is drawn.
bool SimChatServer::TakeFault(int cmd, FaultSpec& fault) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->cmd != -1 && it->cmd != cmd) continue;
        fault = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return true;
    }
    return TakeRandomFault(cmd, fault);
}

bool SimChatServer::Hold(int ms, bool releasable, uint64_t generation) {
    std::unique_lock lock(mutex_);
    // Returns true when the whole `ms` passed. A non-releasable hold ends early only on Stop; a
    // releasable one also ends when ReleaseStalls moves the generation.
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return stopping_.load() || (releasable && releaseGeneration_ != generation);
    });
}

std::string SimChatServer::NextRid() {
    // Pre-increment from 1000, so the first ID answered is "1001", then "1002". It is called under
    // mutex_.
    return std::to_string(++nextRid_);
}

std::string SimChatServer::LoginReceipt(const LoginReply& r) const {
    // Only an accepted receipt (rtp 1) with no server set names this server's BaseUrl; other rtp
    // values keep the server as given, even when it is empty.
    std::string server = r.server.empty() && r.rtp == 1 ? BaseUrl() : r.server;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" +
           Element(808, WallNowMs(),
                   {{"rtp", std::to_string(r.rtp)},
                    {"ptp", std::to_string(r.ptp)},
                    {"sta", std::to_string(r.sta)},
                    {"old", std::to_string(r.old)},
                    {"impt", r.impt},
                    {"rm", r.rm},
                    {"oid", r.oid},
                    {"server", server},
                    {"plg", r.plg}},
                   r.text) +
           "</r>";
}

std::string SimChatServer::ServerListXml() const {
    // Without SetServerList the list is this server alone. SetServerList({"a", ""}) gives
    // <r><m><u>a</u><u></u></m></r>.
    std::vector<std::string> urls = serverListSet_ ? serverList_ : std::vector{BaseUrl()};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><m>";
    for (const auto& u : urls) xml += "<u>" + XmlEscape(u) + "</u>";
    return xml + "</m></r>";
}

void SimChatServer::Handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    size_t q = req.target.find('?');
    rec.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
    rec.body = req.body;
    rec.receivedMs = SteadyNowMs();
    // The command is parsed before the path is checked, so it is recorded and used for faults even
    // on paths that are answered 404.
    int cmd = rec.Cmd();
    // The path below the root path; a request outside the root path matches nothing.
    std::string path = req.path;
    {
        std::lock_guard prefixLock(prefixMutex_);
        // Strips the root path: with "/velquin", "/velquin/OperatorServer" becomes
        // "/OperatorServer", while "/other" becomes "", which is none of the command paths.
        if (!pathPrefix_.empty())
            path = path.compare(0, pathPrefix_.size(), pathPrefix_) == 0
                       ? path.substr(pathPrefix_.size())
                       : std::string();
    }
    // "/OperatorServer;jsessionid=X" becomes "/OperatorServer"; a path without ';' is kept whole.
    path = path.substr(0, path.find(';'));  // a ";jsessionid=" path part
    bool known =
        path == "/OperatorServer" || path == "/OperatorManagerServer" || path == "/CBServer";

    FaultSpec fault;
    bool faulty = false;
    // The release generation is read with the request recorded, so a ReleaseStalls made
    // once a test has seen the request lets it go, however late the stall begins.
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(rec);
        generation = releaseGeneration_;
        // An acknowledging poll drops its acknowledged messages as it is recorded, before any
        // fault is applied, so a poll whose reply is then lost still acknowledges.
        if (cmd == 303) AckPolledMessages(rec);
        // A fault is taken for every recorded request. A spec with cmd -1 is therefore used up
        // even by a request that is later answered as a file, a web page or 404.
        faulty = TakeFault(cmd, fault);
    }
    cv_.notify_all();
    {
        std::lock_guard observerLock(observerMutex_);
        // The observer runs under its own mutex, so SetRequestObserver waits for a call in
        // progress to finish.
        if (observer_) observer_(rec);
    }

    if (path == "/vcode.bmp") {
        res.set_content(VerifyPicture(), "image/bmp");
        return;
    }
    int webPageDelayMs = 0;
    {
        std::unique_lock lock(mutex_);
        if (auto it = servedFiles_.find(path); it != servedFiles_.end()) {
            res.set_content(it->second.second, it->second.first);
            return;
        }
        if (noContent_.count(path) != 0) {
            res.status = 204;
            return;
        }
        webPageDelayMs = webPageDelayMs_;
        // An overriding web page applies only on the two operator paths and only to a first page;
        // a query containing "&sub=1" falls through to the helpers.
        if (auto it = webPages_.find(cmd); it != webPages_.end() &&
            (path == "/OperatorServer" || path == "/OperatorManagerServer") &&
            rec.query.find("&sub=1") == std::string::npos) {
            res.set_content(it->second, "text/html; charset=utf-8");
            // The lock is released before the delay, so a slow page does not block other requests
            // or the request log.
            lock.unlock();
            if (webPageDelayMs > 0) Hold(webPageDelayMs, false, generation);
            return;
        }
    }
    if (files_->Serve(path, res)) return;
    if (libraries_->Serve(path, res)) return;
    if (ServeWebPage(path, cmd, rec.query, res)) {
        if (webPageDelayMs > 0) Hold(webPageDelayMs, false, generation);
        return;
    }
    if (!known) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // The session check runs only for the three command paths, after files and pages, so static
    // content is served whatever the session.
    if (SessionRejected(rec)) {
        res.status = 403;
        res.set_content("session expired", "text/plain");
        return;
    }
    bool routeCookie = false;
    bool cutBatch = false;
    if (faulty) {
        switch (fault.kind) {
            case Fault::Delay:
                // A Delay ended by Stop returns the untouched response; otherwise the request goes
                // on to its normal answer.
                if (!Hold(fault.delayMs, false, generation)) return;
                break;
            case Fault::Stall:
                // A stall with no delay holds for up to 120 s unless it is released or the server
                // stops, then answers normally either way.
                Hold(fault.delayMs > 0 ? fault.delayMs : 120000, true, generation);
                break;
            case Fault::Reset:
                // Announces a 1000-byte body whose provider fails at once, so the head goes out
                // and the connection drops before any body bytes.
                res.set_content_provider(1000, "text/html",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            case Fault::Status500:
                res.status = 500;
                res.set_content("Internal Server Error", "text/html");
                return;
            case Fault::NotNumeric:
                res.set_content("ok", "text/html");
                return;
            case Fault::Garbage:
                res.set_content(std::string("<<\x01\x02garbage", 11), "text/html");
                return;
            case Fault::RouteCookie:
                routeCookie = true;
                break;
            case Fault::CutBatch:
                cutBatch = true;
                break;
            case Fault::Drip:
            case Fault::HugeBatch:
                ServeHostile(fault, rec, res);
                return;
            case Fault::Redirect:
                res.status = 302;
                // The target keeps its query, e.g. "/OperatorServer?cmd=303" moves to
                // BaseUrl()+"/moved/OperatorServer?cmd=303". After the root path is stripped, that
                // path is none of the three command paths.
                res.set_header("Location", BaseUrl() + "/moved" + req.target);
                res.set_content("moved", "text/html");
                return;
        }
    }

    std::string body;
    std::unique_lock lock(mutex_);
    // A fixed answer set by SetAnswer wins over every built-in answer, the login and the polls
    // included.
    if (auto it = answers_.find(cmd); it != answers_.end()) {
        body = it->second;
    } else if (cmd == 301) {
        LoginReply reply = defaultLogin_;
        if (!loginReplies_.empty()) {
            reply = loginReplies_.front();
            loginReplies_.pop_front();
        }
        body = LoginReceipt(reply);
    } else if (cmd == 303 && ackMode_) {
        int64_t last = -1;
        try {
            // A missing or unparsable lastMsgTime leaves last at -1, so every queued message
            // counts as after it.
            last = std::stoll(rec.Param("lastMsgTime"));
        } catch (...) {
        }
        // Waits under mutex_ (released while waiting) until there is an answer, the hold time
        // passes or Stop comes. On timeout AckModeBatch finds nothing after last, so the body
        // stays empty.
        cv_.wait_for(lock, std::chrono::milliseconds(pollHoldMs_),
                     [&] { return stopping_.load() || HasAnswerAfter(last); });
        if (!queued_.empty() && queued_.front().empty())
            queued_.pop_front();  // an empty answer queued (QueueEmptyReply)
        else
            body = AckModeBatch(last);
    } else if (cmd == 303) {
        // On timeout the queue is still empty and body stays "", which is the empty poll answer.
        cv_.wait_for(lock, std::chrono::milliseconds(pollHoldMs_),
                     [&] { return stopping_.load() || !queued_.empty(); });
        if (!queued_.empty() && queued_.front().empty()) {
            queued_.pop_front();  // an empty answer queued (QueueEmptyReply)
        } else if (!queued_.empty()) {
            body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>";
            size_t taken =
                maxPerReply_ == 0 ? queued_.size() : std::min(maxPerReply_, queued_.size());
            // A batch stops at the first empty entry. With queue [a, b, "", c] and no cap, taken
            // becomes 2, a and b are sent, and the empty entry stays first, so the next poll is
            // answered empty at once.
            for (size_t i = 0; i < taken; ++i) {
                if (queued_[i].empty()) {
                    taken = i;
                    break;
                }
                body += queued_[i];
            }
            body += "</msgs>";
            queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(taken));
            answeredMessages_ += taken;
        }
    } else if (SimRecords::Handles(path, cmd)) {
        // A held record answer must not hold the request log.
        lock.unlock();
        // The records helper can hold its answer; the mutex is released meanwhile and retaken for
        // the cookie step below.
        body = records_->Answer(rec);
        lock.lock();
    } else if (cmd == SimKnowledgeBase::kQueryCmd) {
        body = SimKnowledgeBase::Answer(rec);
    } else if (cmd == 342) {
        body = ServerListXml();
    } else if (cmd == 325 || cmd == 304 || cmd == 305 || cmd == 306) {
        body = NextRid();
    } else {
        body = "1";
    }
    if (cmd == 301 || routeCookie) {
        // Without SetSessionId the IDs count up: the first login gets "SIM-1". Only a login marks
        // its ID live, so a RouteCookie on another command sets a session that SessionRejected may
        // refuse.
        std::string sid =
            sessionId_.empty() ? "SIM-" + std::to_string(++sessionCounter_) : sessionId_;
        // A RouteCookie on a login makes the live session "SIM-1.node1", the suffixed ID, not the
        // plain one.
        if (routeCookie) sid += ".node1";
        if (cmd == 301) validSessions_.insert(sid);
        res.set_header("Set-Cookie", "JSESSIONID=" + sid + "; Path=/");
    }
    lock.unlock();
    if (cutBatch) {
        // Inside the last message, its time stamp whole: the text tells its tm, but the
        // message itself is lost unless it is asked for again.
        const size_t tm = body.rfind(" tm=\"");
        const size_t quote = tm == std::string::npos ? tm : body.find('"', tm + 5);
        if (quote != std::string::npos) body.resize(quote + 1);
    }
    // The libraries helper sees the final body, cut or not, after the lock is released.
    libraries_->AfterAnswer(rec, body, *this);
    res.set_content(body, "text/html; charset=UTF-8");
}

}  // namespace Kestrum::Sim
