#include "net/CurlHttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "net/HttpText.h"
#include "net/ProxySettings.h"
#include "platform/AsciiText.h"
#include "platform/DebugOutput.h"
#include "platform/Tick.h"
#include "platform/WorkerThread.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Net {
namespace {

using Velquin::Log;
using Velquin::MaskReply;
using Velquin::MaskSecrets;

constexpr const char* kUserAgent = "Kestrum.Velquin.Operator";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded";
// Resends after the proxy asked for authentication.
constexpr int kMaxProxyAuthResends = 3;
// Authentication answers (407) one transfer accepts before it gives up. A handshake needs
// one or two; a proxy that never completes one would otherwise be asked without end.
constexpr int kMaxProxyChallengesPerTransfer = 3;
// A read clock given by the caller can move ahead at any moment, and nothing wakes the
// socket wait when it does: the wait is then cut into slices of this length.
constexpr int64_t kGivenClockSliceMs = 50;

// Whether `url` names a command address of a chat server, as written or as libcurl reads
// it into the path it sends.
bool NamesCommandAddress(const std::string& url) {
    if (Util::IsCommandAddress(url)) return true;
    bool command = false;
    CURLU* parsed = curl_url();
    if (!parsed) return true;  // unreadable here: not sent
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* path = nullptr;
        if (curl_url_get(parsed, CURLUPART_PATH, &path, 0) == CURLUE_OK && path)
            command = Util::IsCommandAddress(std::string("http://host") + path);
        curl_free(path);
    }
    curl_url_cleanup(parsed);
    return command;
}

// Whether `a` and `b` name the same scheme, host and port (a default port counts as
// written); false when either cannot be read.
bool SameOrigin(const std::string& a, const std::string& b) {
    struct Parts {
        std::string scheme, host, port;
    };
    const auto read = [](const std::string& url, Parts& parts) {
        CURLU* parsed = curl_url();
        if (!parsed) return false;
        bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
        const auto part = [&](CURLUPart which, unsigned flags, std::string& out) {
            char* text = nullptr;
            ok = ok && curl_url_get(parsed, which, &text, flags) == CURLUE_OK && text;
            if (ok) out = text;
            curl_free(text);
        };
        part(CURLUPART_SCHEME, 0, parts.scheme);
        part(CURLUPART_HOST, 0, parts.host);
        part(CURLUPART_PORT, CURLU_DEFAULT_PORT, parts.port);
        curl_url_cleanup(parsed);
        return ok;
    };
    Parts pa, pb;
    return read(a, pa) && read(b, pb) && Platform::EqualsNoCase(pa.scheme, pb.scheme) &&
           Platform::EqualsNoCase(pa.host, pb.host) && pa.port == pb.port;
}

// `url` cut down to its scheme, host and port (the rest may hold secrets, such as a login's
// password); "" when it cannot be read, which SameOrigin matches with nothing.
std::string OriginOf(const std::string& url) {
    std::string origin;
    CURLU* parsed = curl_url();
    if (!parsed) return origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_PATH, nullptr, 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_QUERY, nullptr, 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK && text) origin = text;
        curl_free(text);
    }
    curl_url_cleanup(parsed);
    return origin;
}

// Why a redirect to `to` may not be taken, once Util::MayFollow said no.
std::string RedirectRefusal(std::string_view to) {
    if (Util::IsWebAddress(to)) return "Refused redirect from https down to http";
    if (!Platform::StartsWithNoCase(to, "http://") && !Platform::StartsWithNoCase(to, "https://"))
        return "Refused redirect to an address that is not http(s)";
    const bool blank = std::any_of(to.begin(), to.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
    return blank ? "Refused redirect to an address with a blank or control character"
                 : "Refused redirect to an address without a valid host";
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long CurlAuthOf(CurlHttpRequest::ProxyAuth a) {
    switch (a) {
        case CurlHttpRequest::ProxyAuth::Ntlm:
            return static_cast<long>(CURLAUTH_NTLM);
        case CurlHttpRequest::ProxyAuth::Basic:
            return static_cast<long>(CURLAUTH_BASIC);
        case CurlHttpRequest::ProxyAuth::Digest:
            return static_cast<long>(CURLAUTH_DIGEST);
        default:
            return static_cast<long>(CURLAUTH_NONE);
    }
}

bool ValidSessionId(const std::string& id) {
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Wakes a transfer's socket poll when its stop is requested, for as long as it lives.
class StopWaker {
public:
    StopWaker(Platform::StopSignal* stop, CURLM* multi) : stop_(stop) {
        if (stop_) id_ = stop_->AddWaker([multi] { curl_multi_wakeup(multi); });
    }
    ~StopWaker() {
        if (stop_) stop_->RemoveWaker(id_);
    }
    StopWaker(const StopWaker&) = delete;
    StopWaker& operator=(const StopWaker&) = delete;

private:
    Platform::StopSignal* stop_;
    Platform::StopSignal::WakerId id_ = 0;
};

}  // namespace

// The state of one transfer, shared with libcurl's callbacks.
struct CurlTransfer {
    CurlHttpRequest* owner = nullptr;
    const char* method = "GET";
    std::string url;
    const std::string* body = nullptr;
    std::istream* stream = nullptr;
    std::streampos streamStart{};
    bool seekable = false;
    long long streamSize = -1;
    int readTimeoutMs = 0;
    // When the request began, on the transfer-limit clock: redirects and resends share it.
    int64_t requestStartMs = 0;
    // False once a redirect has left the first address's scheme, host and port.
    bool sendCustomHeaders = true;

    std::string reply;
    CurlHttpRequest::HeaderState header;
    bool tooLarge = false;
    curl_off_t lastDl = 0;
    curl_off_t lastUl = 0;
    int64_t lastActivityMs = 0;

    static size_t Write(char* data, size_t size, size_t count, void* self);
    static size_t Header(char* data, size_t size, size_t count, void* self);
    static size_t Read(char* data, size_t size, size_t count, void* self);
    static int Seek(void* self, curl_off_t offset, int origin);
    static int Progress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);
};

CurlHttpRequest::ProxyAuth CurlHttpRequest::ChooseProxyAuth(const std::string& offers) {
    std::string up = Platform::AsciiUpperCopy(offers);
    if (up.find("NTLM") != std::string::npos) return ProxyAuth::Ntlm;
    if (up.find("BASIC") != std::string::npos) return ProxyAuth::Basic;
    if (up.find("DIGEST") != std::string::npos) return ProxyAuth::Digest;
    return ProxyAuth::None;
}

CurlHttpRequest::Failure CurlHttpRequest::ClassifyFailure(int curlCode, std::string_view detail) {
    const auto has = [detail](std::string_view part) {
        return detail.find(part) != std::string_view::npos;
    };
    switch (curlCode) {
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return Failure::Connect;
        case CURLE_PEER_FAILED_VERIFICATION:
            // OpenSSL's and libcurl's texts for a name that the certificate does not cover.
            if (has("subject name") || has("does not match") || has("hostname mismatch") ||
                has("host name"))
                return Failure::HostNameMismatch;
            return Failure::CertificateRefused;
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return Failure::CertificateRefused;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
            if (has("certificate problem") || has("certificate verify failed"))
                return Failure::CertificateRefused;
            return Failure::TlsHandshake;
        default:
            return Failure::Other;
    }
}

std::string_view CurlHttpRequest::FailureName(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "";
        case Failure::TimedOut:
            return "timeout";
        case Failure::CertificateRefused:
            return "certificate refused";
        case Failure::HostNameMismatch:
            return "host name mismatch";
        case Failure::TlsHandshake:
            return "TLS handshake failure";
        case Failure::Connect:
            return "connection failure";
        case Failure::Status:
            return "error status";
        case Failure::Other:
            break;
    }
    return "failure";
}

std::string DescribeFailureOf(const HttpRequest& request) {
    // Only the program's request objects know what happened; a stand-in reports the one
    // failure the login form speaks of.
    using Failure = CurlHttpRequest::Failure;
    const auto* curl = dynamic_cast<const CurlHttpRequest*>(&request);
    if (!curl || curl->LastFailure() == Failure::None || curl->LastFailure() == Failure::TimedOut)
        return "timeout";
    const std::string name(CurlHttpRequest::FailureName(curl->LastFailure()));
    const std::string error = MaskSecrets(curl->LastError());
    return error.compare(0, name.size(), name) == 0 ? error : name + ": " + error;
}

CurlHttpRequest::CurlHttpRequest() {
    GlobalInit();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
}

CurlHttpRequest::~CurlHttpRequest() {
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlHttpRequest::SetProxy(const std::string& server, int port, const std::string& user,
                               const std::string& password) {
    if (server != proxyServer_ || port != proxyPort_ || user != proxyUser_ ||
        password != proxyPassword_)
        proxyAuth_ = ProxyAuth::None;  // a new proxy is asked again which method it takes
    proxyServer_ = server;
    proxyPort_ = port;
    proxyUser_ = user;
    proxyPassword_ = password;
}

void CurlHttpRequest::SetStopSignal(std::shared_ptr<Platform::StopSignal> stop) {
    stop_ = std::move(stop);
}

bool CurlHttpRequest::SetTimerInterval(int ms) {
    intervalMs_ = ms;
    return true;
}

void CurlHttpRequest::SetTransferLimit(int ms, std::function<int64_t()> now) {
    transferLimitMs_ = ms;
    transferClock_ = std::move(now);
}

void CurlHttpRequest::SetReadClock(std::function<int64_t()> now) {
    readClock_ = std::move(now);
}

int64_t CurlHttpRequest::ReadClockMs() const {
    return readClock_ ? readClock_() : Platform::SteadyMs();
}

void CurlHttpRequest::SetSleeper(Sleeper sleeper) {
    sleeper_ = std::move(sleeper);
}

void CurlHttpRequest::SetAttemptObserver(std::function<void(const Attempt&)> observer) {
    observer_ = std::move(observer);
}

bool CurlHttpRequest::Stopped() const {
    return stop_ && stop_->Requested();
}

bool CurlHttpRequest::Sleep(std::chrono::milliseconds ms) {
    if (Stopped()) return false;
    bool whole;
    if (sleeper_)
        whole = sleeper_(ms);
    else if (stop_)
        whole = stop_->SleepFor(ms);
    else {
        std::this_thread::sleep_for(ms);
        whole = true;
    }
    return whole && !Stopped();
}

std::string CurlHttpRequest::GetSessionId() {
    if (customHeaders_.empty()) return {};
    const std::string& line = customHeaders_.front();
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void CurlHttpRequest::SetSessionId(const std::string& id) {
    customHeaders_.clear();
    customHeaders_.push_back("Cookie:JSESSIONID=" + id);
    sessionSetBy_.reset();
}

void CurlHttpRequest::OnCookie(const std::string& text, const std::string& fromAddress) {
    // The cookie itself is never stored; only the session ID is taken from it. The tags
    // name the components that wrote these lines first: log readers search for them, so
    // they stay as they are.
    Log().Debug("in TIndyHttpRequestModule::IdCookieManager1NewCookie ACookie->CookieText==",
                MaskSecrets(text));
    const std::string key = "JSESSIONID=";
    size_t at = text.find(key);
    if (at == std::string::npos) return;
    std::string rest = text.substr(at);
    Log().Debug("in TIndyHttpRequestModule::IdCookieManager1NewCookie id ==", MaskSecrets(rest));
    size_t semi = rest.find(';');
    if (semi != std::string::npos) rest.resize(semi);
    std::string id = rest.substr(key.size());
    // A route suffix ("ABC.node1") or any other odd character keeps the header as it was.
    if (!ValidSessionId(id)) return;
    SetSessionId(id);
    // A client kept for many servers (a picture thread's) must not hand one server's
    // session to the next: the ID goes back only to the server that set it.
    sessionSetBy_ = OriginOf(fromAddress);
    // The header line goes to the debugger output with the ID masked, as every secret is.
    Platform::DebugOutput(std::string("Cookie:JSESSIONID=") + (id.empty() ? "" : "***"));
}

size_t CurlTransfer::Write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    size_t n = size * count;
    if (t->reply.size() + n > t->owner->maxBodyBytes_) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->reply.append(data, n);
    t->lastActivityMs = t->owner->ReadClockMs();
    return n;
}

size_t CurlTransfer::Header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    size_t n = size * count;
    t->lastActivityMs = t->owner->ReadClockMs();
    return t->owner->ReadHeaderLine(std::string_view(data, n), t->header) ? n : 0;
}

bool CurlHttpRequest::ReadHeaderLine(std::string_view raw, HeaderState& state) {
    std::string line(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (Platform::StartsWithNoCase(line, "HTTP/")) {
        // A new answer (a proxy's 407, a CONNECT reply, the server's answer) starts.
        state.statusLine = line;
        state.proxyOffers.clear();
        size_t blank = line.find(' ');
        // Ends the transfer after too many proxy challenges.
        return !(blank != std::string::npos && line.compare(blank + 1, 3, "407") == 0 &&
                 ++state.proxyChallenges > kMaxProxyChallengesPerTransfer);
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) return true;
    std::string name = line.substr(0, colon);
    std::string value(Platform::TrimControls(std::string_view(line).substr(colon + 1)));
    if (Platform::EqualsNoCase(name, "Set-Cookie")) {
        if (state.takeCookies) OnCookie(value, state.address);
    } else if (Platform::EqualsNoCase(name, "Proxy-Authenticate"))
        state.proxyOffers.push_back(value);
    return true;
}

size_t CurlTransfer::Read(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    t->stream->read(data, static_cast<std::streamsize>(size * count));
    auto got = t->stream->gcount();
    if (got < 0 || t->stream->bad()) return CURL_READFUNC_ABORT;
    return static_cast<size_t>(got);
}

int CurlTransfer::Seek(void* self, curl_off_t offset, int origin) {
    // libcurl rewinds the body when an authentication round trip sends it again.
    auto* t = static_cast<CurlTransfer*>(self);
    if (origin != SEEK_SET || !t->seekable) return CURL_SEEKFUNC_CANTSEEK;
    t->stream->clear();
    t->stream->seekg(t->streamStart + static_cast<std::streamoff>(offset));
    return t->stream->fail() ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
}

int CurlTransfer::Progress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto* t = static_cast<CurlTransfer*>(self);
    if (t->owner->Stopped()) return 1;  // aborts the transfer
    if (dlNow != t->lastDl || ulNow != t->lastUl) {
        t->lastDl = dlNow;
        t->lastUl = ulNow;
        t->lastActivityMs = t->owner->ReadClockMs();
    }
    return 0;
}

CurlHttpRequest::Outcome CurlHttpRequest::PerformOnce(CurlTransfer& t) {
    Outcome out;
    auto* e = static_cast<CURL*>(easy_);
    auto* m = static_cast<CURLM*>(multi_);
    if (!e || !m) {
        out.error = "HTTP client could not be created";
        return out;
    }
    if (Stopped()) {
        out.error = "Operation aborted.";
        return out;
    }
    t.reply.clear();
    t.header.statusLine.clear();
    t.header.proxyOffers.clear();
    t.tooLarge = false;
    t.header.proxyChallenges = 0;
    t.header.address = t.url;
    t.lastDl = t.lastUl = 0;
    if (t.stream && t.seekable) {
        t.stream->clear();
        t.stream->seekg(t.streamStart);
    }

    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer cut short does not wait for a host-name look-up still running: stopping a
    // channel must not wait out a resolver's time-out.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, reuseConnections_ ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, reuseConnections_ ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent_.empty() ? kUserAgent : userAgent_.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::Header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: text/html, */*");
    if (!plainClient_) {
        headers = curl_slist_append(headers, "Accept-Encoding: UTF-8");
        headers = curl_slist_append(headers, "Accept-Language: zh-cn");
    }
    bool post = std::string_view(t.method) == "POST";
    if (post) {
        // "Content-Type:" without a value keeps libcurl from adding its form type.
        headers = curl_slist_append(headers, plainClient_ ? "Content-Type:" : kFormType);
        headers = curl_slist_append(headers, "Expect:");
    }
    // A session taken from a cookie goes only back to the server that set it.
    if (t.sendCustomHeaders && (!sessionSetBy_ || SameOrigin(*sessionSetBy_, t.url)))
        for (const auto& line : customHeaders_) headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    if (proxyServer_.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    } else {
        curl_easy_setopt(e, CURLOPT_PROXY, proxyServer_.c_str());
        // The proxy set serves every host: "no_proxy" in the environment must not send
        // some requests past the operator's proxy (or a proxy test past a broken one).
        curl_easy_setopt(e, CURLOPT_NOPROXY, "");
        curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxyPort_));
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (proxyAuth_ != ProxyAuth::None) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser_.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, CurlAuthOf(proxyAuth_));
        }
    }

    if (post && t.stream) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &CurlTransfer::Read);
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &CurlTransfer::Seek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.streamSize));
    } else if (post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body ? t.body->c_str() : "");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t.body ? t.body->size() : 0));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    // Between bursts of data the thread sleeps in the socket poll until data comes, the read
    // time-out (no data for readTimeoutMs) or the transfer limit is due, or a stop from
    // another thread wakes it, also while connecting.
    std::string abortReason;
    Failure abortFailure = Failure::Other;
    CURLcode code = CURLE_OK;
    bool done = false;
    t.lastActivityMs = ReadClockMs();
    const auto transferNow = [this] {
        return transferClock_ ? transferClock_() : Platform::SteadyMs();
    };
    const int64_t transferStart = t.requestStartMs;
    const StopWaker waker(stop_.get(), m);
    curl_multi_add_handle(m, e);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            abortReason = "HTTP client failure";
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (Stopped()) {
            abortReason = "Operation aborted.";
            break;
        }
        int64_t idle = ReadClockMs() - t.lastActivityMs;
        if (idle >= t.readTimeoutMs) {
            abortReason = "Read timed out.";
            abortFailure = Failure::TimedOut;
            break;
        }
        // Data that keeps dripping in resets the read time-out again and again; the whole
        // transfer still ends at its limit.
        if (transferLimitMs_ > 0 && transferNow() - transferStart >= transferLimitMs_) {
            abortReason =
                "Transfer not finished within " + std::to_string(transferLimitMs_) + " ms.";
            abortFailure = Failure::TimedOut;
            break;
        }
        int64_t wait = t.readTimeoutMs - idle;
        if (transferLimitMs_ > 0)
            wait = std::min<int64_t>(wait, transferLimitMs_ - (transferNow() - transferStart));
        if (readClock_) wait = std::min(wait, kGivenClockSliceMs);
        // libcurl shortens the wait to its own next time-out.
        curl_multi_poll(m, nullptr, 0, static_cast<int>(std::max<int64_t>(wait, 1)), nullptr);
    }
    curl_multi_remove_handle(m, e);

    long status = 0;
    long connectStatus = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    char* location = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        out.location = location;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    out.status = status != 0 ? status : connectStatus;
    if (!abortReason.empty()) {
        out.error = abortReason;
        out.failure = abortFailure;
    } else if (!done) {
        out.error = "Connection closed gracefully.";
        out.failure = Failure::Other;
    } else if (t.tooLarge) {
        out.error = "Reply larger than " + std::to_string(maxBodyBytes_) + " bytes";
        out.failure = Failure::Other;
    } else if (code != CURLE_OK) {
        const std::string detail =
            errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
        out.failure = ClassifyFailure(static_cast<int>(code), detail);
        // A refusal of the TLS layer says so first: its text alone reads like any error.
        switch (out.failure) {
            case Failure::CertificateRefused:
            case Failure::HostNameMismatch:
            case Failure::TlsHandshake:
                out.error = std::string(FailureName(out.failure)) + ": " + detail;
                break;
            default:
                out.error = detail;
        }
    } else if (status < 200 || status > 299) {
        out.error = t.header.statusLine.empty() ? "HTTP status " + std::to_string(status)
                                                : t.header.statusLine;
        out.failure = Failure::Status;
    } else {
        out.ok = true;
        out.body = std::move(t.reply);
    }
    if (!out.ok && connectStatus == 407) out.status = 407;
    if (observer_) observer_({t.method, t.url, t.readTimeoutMs, out.ok});
    return out;
}

CurlHttpRequest::Outcome CurlHttpRequest::Perform(const char* method, const std::string& url,
                                                  const std::string* body, std::istream* stream,
                                                  int readTimeoutMs) {
    if (!IsChannelClient() && NamesCommandAddress(url)) {
        Outcome refused;
        refused.error = "Refused: a command address is no address to fetch";
        refused.failure = Failure::Other;
        lastError_ = refused.error;
        lastFailure_ = refused.failure;
        Log().Warn("CurlHttpRequest", refused.error + ": " + MaskSecrets(url));
        return refused;
    }
    CurlTransfer t;
    t.owner = this;
    t.method = method;
    t.url = url;
    t.body = body;
    t.stream = stream;
    t.readTimeoutMs = std::max(readTimeoutMs, 1);
    clientReadTimeoutMs_ = readTimeoutMs;
    if (stream) {
        // A seekable stream is sent with its length (and can be sent again for an
        // authentication round trip); any other stream goes out chunked.
        t.streamStart = stream->tellg();
        if (t.streamStart != std::streampos(-1)) {
            stream->seekg(0, std::ios::end);
            auto end = stream->tellg();
            stream->clear();
            stream->seekg(t.streamStart);
            if (end != std::streampos(-1)) {
                t.seekable = true;
                t.streamSize = static_cast<long long>(end - t.streamStart);
            }
        }
    }
    t.requestStartMs = transferClock_ ? transferClock_() : Platform::SteadyMs();
    // A proxy that asks for authentication gets the request again with the method picked
    // from its offer, at most three times. The method stays for the object's later requests.
    const auto performWithProxyAuth = [this, &t] {
        Outcome out = PerformOnce(t);
        for (int resend = 0; !out.ok && out.status == 407 && resend < kMaxProxyAuthResends;
             ++resend) {
            std::string offers;
            for (const auto& o : t.header.proxyOffers) offers.append(o).append(" ");
            ProxyAuth chosen = ChooseProxyAuth(offers);
            if (chosen == ProxyAuth::None) break;
            proxyAuth_ = chosen;
            out = PerformOnce(t);
        }
        return out;
    };
    Outcome out = performWithProxyAuth();
    // A GET that may follow redirects asks each next address in turn, every step checked
    // before it is taken: a server that moved its files (from http to https, say) is
    // followed, while no step leads down to plain http or to a command address.
    const bool mayRedirect = redirectLimit_ > 0 && std::string_view(method) == "GET";
    for (int hop = 0; mayRedirect && !out.ok && IsRedirect(out.status); ++hop) {
        std::string refusal;
        if (out.location.empty()) {
            refusal = "Redirect without a Location";
        } else if (hop >= redirectLimit_) {
            refusal = "Too many redirects (more than " + std::to_string(redirectLimit_) + ")";
        } else if (!Util::MayFollow(t.url, out.location)) {
            refusal = RedirectRefusal(out.location);
        } else if (!IsChannelClient() && NamesCommandAddress(out.location)) {
            refusal = "Refused redirect: a command address is no address to fetch";
        }
        if (!refusal.empty()) {
            Log().Warn("CurlHttpRequest", refusal + ": " + MaskSecrets(out.location));
            out.error = refusal;
            out.failure = Failure::Other;
            break;
        }
        // Another scheme, host or port is another server: the session and any cookie set
        // on the way stay with the first one.
        const bool sameServer = SameOrigin(url, out.location);
        t.sendCustomHeaders = sameServer;
        t.header.takeCookies = sameServer;
        t.url = out.location;
        out = performWithProxyAuth();
    }
    if (!out.ok) {
        lastError_ = out.error;
        lastFailure_ = out.failure;
    }
    return out;
}

bool CurlHttpRequest::Get(const std::string& url, std::string& reply) {
    // The log tags and texts of the requests below are those the log has always had;
    // keep them unchanged, also where they name another component or method.
    reply.clear();
    Outcome out = Perform("GET", url, nullptr, nullptr, intervalMs_ - 1000);
    if (!out.ok) {
        Log().Warn("IndyHttpRequest Get Error", MaskSecrets(out.error));
        Log().Warn("IndyHttpRequest Get Error", MaskSecrets(url));
        return false;
    }
    reply = std::move(out.body);
    return true;
}

bool CurlHttpRequest::Post(const std::string& url, const FormFields& fields, std::string& reply) {
    reply.clear();
    ProxySettings proxy = CurrentProxySettings();
    SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    std::string body = BuildFormBody(fields);
    Outcome out = Perform("POST", url, &body, nullptr, intervalMs_ - 1000);
    if (!out.ok) {
        Log().Warn("InternalPost Error", MaskSecrets(out.error));
        Log().Warn("Internal Post Error", MaskSecrets(body));
        return false;
    }
    reply = std::move(out.body);
    return true;
}

bool CurlHttpRequest::PostStream(const std::string& url, std::istream& body, std::string& reply) {
    reply.clear();
    Outcome out = Perform("POST", url, nullptr, &body, clientReadTimeoutMs_);
    if (!out.ok) {
        Log().Warn("IndyHttpRequest.Post Stream Error", MaskSecrets(out.error));
        return false;
    }
    reply = std::move(out.body);
    return true;
}

int32_t CurlHttpRequest::Post_MSG(const std::string& url, const FormFields& fields,
                                  int readTimeoutMs, int readTimeoutIncrementMs, int intervalMs) {
    intervalMs_ = intervalMs;
    std::string url2;
    std::string body;
    try {
        url2 = url + "&tm=" + TickToStr(Platform::GetTickCount());
        ProxySettings proxy = CurrentProxySettings();
        SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
        body = BuildFormBody(fields);
    } catch (const std::exception& e) {
        Log().Warn("Post_MSG Error", e.what());
        Log().Warn("Post_MSG Error", MaskSecrets(url));
        return 0;
    }
    int readTimeout = readTimeoutMs;
    int32_t result = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Log().Debug("IndyHttpRequest::Post_MSG before ihrm->IdHTTP1->Post", "");
        Log().Debug("IndyHttpRequest::Post_MSG before ihrm->IdHTTP1->Post url2 = ",
                    MaskSecrets(url2));
        Outcome out = Perform("POST", url2, &body, nullptr, readTimeout);
        if (out.ok) {
            Log().Debug("IndyHttpRequest::Post_MSG s_ret: ", MaskReply(out.body));
            Log().Debug("IndyHttpRequest::Post_MSG url2 : ", MaskSecrets(url2));
            int64_t value = 0;
            if (ParseNumericAnswer(out.body, value)) {
                result = Low32(value);
            } else {
                // A reply that is not a number ends the tries: the server did answer.
                Log().Warn("IndyHttpRequest::Post_MSG StrToInt64 exception: ",
                           "'" + MaskReply(out.body) + "' is not a valid integer value");
                Log().Warn("IndyHttpRequest::Post_MSG Failed time: ", std::to_string(attempt));
                result = 0;
            }
            break;
        }
        if (attempt == 2) {
            Log().Warn("Post_MSG failed 3 time failed:", MaskSecrets(out.error));
            Log().Warn("Post_MSG Error", MaskSecrets(body));
        }
        Log().Warn("Post_MSG Error Failed time ", std::to_string(attempt));
        Log().Warn("Post_MSG Error exception: ", MaskSecrets(out.error));
        readTimeout += readTimeoutIncrementMs;
        result = 0;
        if (!Sleep(std::chrono::milliseconds((attempt + 1) * 1000))) break;
    }
    return result;
}

int32_t CurlHttpRequest::Get_MSG(const std::string& url, int readTimeoutMs,
                                 int readTimeoutIncrementMs, int intervalMs) {
    intervalMs_ = intervalMs;
    std::string url2;
    try {
        url2 = url + "&tm=" + TickToStr(Platform::GetTickCount());
        ProxySettings proxy = CurrentProxySettings();
        SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    } catch (const std::exception& e) {
        Log().Warn("IndyHttpRequest Get Error", e.what());
        Log().Warn("IndyHttpRequest Get Error", MaskSecrets(url));
        return 0;
    }
    int readTimeout = readTimeoutMs;
    std::string body;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Outcome out = Perform("GET", url2, nullptr, nullptr, readTimeout);
        if (out.ok) {
            body = std::move(out.body);
            break;
        }
        if (attempt == 2) {
            // The same texts as the POST's last failure: log readers look for these.
            Log().Warn("Post_MSG failed 3 time failed:", "ERROR");
            Log().Warn("Post_MSG Error", MaskSecrets(url2));
        }
        Log().Warn("Get_MSG Error at try times:", std::to_string(attempt));
        readTimeout += readTimeoutIncrementMs;
        if (!Sleep(std::chrono::milliseconds((attempt + 1) * 1000))) break;
    }
    int64_t value = 0;
    if (!ParseNumericAnswer(body, value)) {
        Log().Warn("IndyHttpRequest::Get_MSG",
                   "'" + MaskReply(body) + "' is not a valid integer value");
        return 0;
    }
    return Low32(value);
}

}  // namespace Kestrum::Net
