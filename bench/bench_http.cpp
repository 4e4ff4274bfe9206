// The console's own CPU per request: a GET (the reachability probe) and a form POST (a
// chat line in `msgContent`) through HttpRequest, beside the same requests made with
// bare libcurl in the same run, against the simulated chat server on loopback. Both
// clients open a fresh connection for every request and send the same headers.
//
// The figure is the CPU time of the calling thread: both clients run their transfer on
// it (numeric addresses need no resolver thread), while the server's threads, which
// would add the same cost to both sides, stay out. The Time column is wall time and
// includes the server and the loopback round trip.
//
// BM_GetCpuRatio and BM_PostCpuRatio alternate both clients request by request and
// report "HttpRequest/bare": the console's CPU per request over bare libcurl's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config/ConfigModule.h"
#include "net/HttpRequestFactory.h"
#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "sim/SimChatServer.h"

namespace {

using Kestrum::Net::FormFields;

// A chat line of ordinary length, percent-encoded UTF-8 as the callers pass it.
const FormFields& ChatLine() {
    static const FormFields fields = [] {
        std::string line;
        for (int i = 0; i < 4; ++i)
            line +=
                "%E6%82%A8%E5%A5%BD%EF%BC%8C%E8%AF%B7%E9%97%AE%E8%BF%99%E6%AC%BE%E4%BA%A7"
                "%E5%93%81%E8%BF%98%E6%9C%89%E8%B4%A7%E5%90%97%EF%BC%9F+order+12345";
        return FormFields{{"msgContent", line}};
    }();
    return fields;
}

// The program's surroundings, made once: a program folder whose log goes to /dev/null
// (a failed request is logged), settings loaded with no proxy (a form post reads the
// proxy settings, as in the program), and the simulated server.
struct World {
    Kestrum::Sim::SimChatServer server;
    std::string getUrl;
    std::string postUrl;
    std::string folder;

    World() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        std::ofstream(tmpl + "/Config.ini") << "[Proxy]\r\nType=1\r\n";
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        folder = tmpl;
        Kestrum::Platform::SecretStore::Set(
            std::make_unique<Kestrum::Platform::SecretStoreMemory>());
        Kestrum::Velquin::AppConfig::ConfigModule::Load();
        if (!server.Start()) std::abort();
        getUrl = server.BaseUrl() + "/OperatorServer?cmd=327&sid=SIM-1&tm=1";
        // A chat line of the operator's, answered with the line's number.
        postUrl = server.BaseUrl() + "/OperatorServer?cmd=304&sid=SIM-1&vid=v1&tm=1";
    }

    ~World() {
        server.Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The server records every request; the record is emptied now and then so that a
    // long run does not grow it without end.
    void Trim(int64_t iteration) {
        if ((iteration & 4095) == 4095) server.ClearRequests();
    }
};

// The simulated server answers the probe with "1" and a chat line with its number.
bool NumericReply(const std::string& reply) {
    return !reply.empty() &&
           std::all_of(reply.begin(), reply.end(), [](char c) { return c >= '0' && c <= '9'; });
}

World& TheWorld() {
    static World world;
    return world;
}

// The console's client as each channel thread keeps it: one object for many requests.
struct Console {
    std::unique_ptr<Kestrum::Net::HttpRequest> request =
        Kestrum::Net::HttpRequestFactory::CreateChannelRequest();
    std::string reply;

    bool Get(const std::string& url) { return request->Get(url, reply) && NumericReply(reply); }
    bool Post(const std::string& url, const FormFields& fields) {
        return request->Post(url, fields, reply) && NumericReply(reply);
    }
};

// The same requests with libcurl alone: one easy handle, a fresh connection each time,
// the console's headers, no proxy, a 2xx answer read into a string.
class BareCurl {
public:
    BareCurl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        easy_ = curl_easy_init();
        const char* common[] = {"Accept: text/html, */*", "Accept-Encoding: UTF-8",
                                "Accept-Language: zh-cn"};
        for (const char* h : common) {
            getHeaders_ = curl_slist_append(getHeaders_, h);
            postHeaders_ = curl_slist_append(postHeaders_, h);
        }
        postHeaders_ =
            curl_slist_append(postHeaders_, "Content-Type: application/x-www-form-urlencoded");
        postHeaders_ = curl_slist_append(postHeaders_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Kestrum.Velquin.Operator");
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 19000L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &BareCurl::Write);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
    }
    ~BareCurl() {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(getHeaders_);
        curl_slist_free_all(postHeaders_);
    }
    BareCurl(const BareCurl&) = delete;
    BareCurl& operator=(const BareCurl&) = delete;

    bool Get(const std::string& url) {
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, getHeaders_);
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        return Perform(url);
    }
    bool Post(const std::string& url, const FormFields& fields) {
        body_.clear();
        for (const auto& [k, v] : fields) {
            if (!body_.empty()) body_ += '&';
            body_ += k + "=" + v;
        }
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, postHeaders_);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        return Perform(url);
    }

private:
    static size_t Write(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }
    bool Perform(const std::string& url) {
        reply_.clear();
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        long status = 0;
        return curl_easy_perform(easy_) == CURLE_OK &&
               curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
               status >= 200 && status <= 299 && NumericReply(reply_);
    }

    CURL* easy_ = nullptr;
    curl_slist* getHeaders_ = nullptr;
    curl_slist* postHeaders_ = nullptr;
    std::string body_;
    std::string reply_;
};

double ThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class Client, bool kPost>
void Requests(benchmark::State& state) {
    World& world = TheWorld();
    Client client;
    int64_t n = 0;
    for (auto _ : state) {
        bool ok = kPost ? client.Post(world.postUrl, ChatLine()) : client.Get(world.getUrl);
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        world.Trim(n++);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HttpRequestGet(benchmark::State& state) {
    Requests<Console, false>(state);
}
void BM_BareCurlGet(benchmark::State& state) {
    Requests<BareCurl, false>(state);
}
void BM_HttpRequestPost(benchmark::State& state) {
    Requests<Console, true>(state);
}
void BM_BareCurlPost(benchmark::State& state) {
    Requests<BareCurl, true>(state);
}
BENCHMARK(BM_HttpRequestGet);
BENCHMARK(BM_BareCurlGet);
BENCHMARK(BM_HttpRequestPost);
BENCHMARK(BM_BareCurlPost);

// Both clients in alternation, so that the ratio is taken under the same conditions.
template <bool kPost>
void CpuRatio(benchmark::State& state) {
    World& world = TheWorld();
    Console console;
    BareCurl bare;
    double consoleCpu = 0, bareCpu = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        bool ok = kPost ? console.Post(world.postUrl, ChatLine()) : console.Get(world.getUrl);
        const double t1 = ThreadCpuSeconds();
        ok = (kPost ? bare.Post(world.postUrl, ChatLine()) : bare.Get(world.getUrl)) && ok;
        const double t2 = ThreadCpuSeconds();
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        consoleCpu += t1 - t0;
        bareCpu += t2 - t1;
        world.Trim(n++);
    }
    if (n == 0 || bareCpu <= 0) return;
    state.counters["HttpRequest_cpu_us"] = consoleCpu / static_cast<double>(n) * 1e6;
    state.counters["bare_cpu_us"] = bareCpu / static_cast<double>(n) * 1e6;
    state.counters["HttpRequest/bare"] = consoleCpu / bareCpu;
}

void BM_GetCpuRatio(benchmark::State& state) {
    CpuRatio<false>(state);
}
void BM_PostCpuRatio(benchmark::State& state) {
    CpuRatio<true>(state);
}
BENCHMARK(BM_GetCpuRatio)->MinTime(2.0);
BENCHMARK(BM_PostCpuRatio)->MinTime(2.0);

}  // namespace
