// The session's dispatch of server messages on the replay harness (a headless session whose
// channels answer every command, every event bound, the removal events erasing visitors),
// each figure a ratio against a baseline measured in the same run:
// - BM_MixedBatchDispatchOverWalk: 1,000 mixed messages (60 % pages opened, 20 % visitor
//   lines with markup to sanitize, 10 % browsing, 10 % chat lists of 5 entries) into 170
//   visitors and 300 operators, against the walk of the same batch without the reply's log
//   line (the baseline is the reading of the batch alone). Goal: dispatch/walk at most 5,
//   and at most 20 ms ("us").
// - BM_ChatList200DispatchOverWalk: one chat list of 200 entries at 160 visitors, against
//   its walk. Goal: at most 10 ms.
// - BM_MixedBatchAt5000OverAt170: the mixed batch into 5,000 visitors against the same into
//   170. Goal: at most 2 (no walk over all visitors per message, the removal pass included).
// - BM_HeapPerChatListVisitor: the heap the session holds for each visitor that chat lists
//   of colleagues bring (4,850 visitors in lists of 50, onto 150 browsing ones, as in
//   tests/sim/console_memory.scenario): the visitor, its chat and the indexes, without the
//   visitor list's row. Reported, beside the console's goal of 2 kB for all of it.
//
// Each block of runs gets fresh sessions and freshly walked batches outside the timing; the
// walk frees what it made inside its timing.
// Everything runs under the heap policy the program sets at start (UseSteadyHeap).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "config/ConfigModule.h"
#include "platform/HeapPolicy.h"
#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/LMDownMessage.h"
#include "replay/harness/ReplayHarness.h"

namespace {

using Kestrum::Replay::ReplaySession;
using Kestrum::Velquin::LMDownMessage;
using Messages = std::vector<std::unique_ptr<LMDownMessage>>;

constexpr int kOperators = 300;
constexpr int kBlock = 4;  // the runs of one block of Bench::Ratio

// The program folder (settings, caches, the log) is a temporary folder whose log is a link
// to /dev/null: the lines are formatted and written, the disk does not fill up.
void Prepare() {
    static const bool done = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "velquin-bench-dispatch-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", folder + "/log.log");
        Kestrum::Platform::SetProgramFolder(folder + "/");
        Kestrum::Platform::SecretStore::Set(
            std::make_unique<Kestrum::Platform::SecretStoreMemory>());
        // Loaded once for the run: a session that finds them loaded leaves them alone.
        Kestrum::Velquin::AppConfig::ConfigModule::Load();
        return true;
    }();
    (void)done;
}

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

std::string VisitorId(int i) {
    return "V20240101" + std::to_string(100000 + i);
}

std::string OperatorId(int i) {
    return "op" + std::to_string(i);
}

std::string Batch(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<msgs>\r\n" + elements + "</msgs>\r\n";
}

std::string Browsing(int i, long long tm) {
    return "<m" + Attr("tp", "803") + Attr("tm", std::to_string(tm)) + Attr("vid", VisitorId(i)) +
           Attr("vna", "访客" + std::to_string(i)) + Attr("vtp", "2") +
           Attr("etm", std::to_string(tm - 90000)) +
           Attr("ip", "61.144.0." + std::to_string(i % 250)) + Attr("cou", "中国") +
           Attr("pvc", "北京") + Attr("ct", "北京") + Attr("lan", "zh-cn") +
           Attr("ckid", "ck" + std::to_string(i)) + Attr("tms", "1") + "/>\r\n";
}

std::string ChatEntry(int visitor, int op, long long tm) {
    const std::string n = std::to_string(visitor);
    return "<m" + Attr("tp", "802") + Attr("tm", std::to_string(tm)) +
           Attr("vid", VisitorId(visitor)) + Attr("channelType", "web") + Attr("versionCode", "6") +
           Attr("vtp", "2") + Attr("vna", "访客" + n) + Attr("oid", OperatorId(op)) +
           Attr("stm", std::to_string(tm - 5000)) + Attr("ip", "202.96.134.1") +
           Attr("cou", "中国") + Attr("pvc", "广东") + Attr("ct", "深圳") + Attr("lan", "zh-cn") +
           Attr("key", "茶具") +
           Attr("enterUrl", "http://shop.example.com/item?id=" + n + "&amp;from=ad") +
           Attr("ser", "baidu") + Attr("ref", "http://www.baidu.com/s?wd=tea") +
           Attr("alias", "商品页") + Attr("page", "p" + n) + Attr("shopid", "s1") + Attr("cn", "") +
           Attr("ckid", "ck" + n) + Attr("lna", "") + Attr("tms", "2") +
           Attr("mid", "M" + std::to_string(tm)) + Attr("q", "") + Attr("poid", "") + "/>\r\n";
}

// Every operator online, and `visitors` browsing (the browsing message takes at most 170
// new visitors; any further ones are put into the model directly, browsing too).
std::unique_ptr<ReplaySession> MakeSession(int visitors) {
    ReplaySession::Options options;
    options.ownOperatorId = "me";
    auto session = std::make_unique<ReplaySession>(options);
    std::string operators;
    for (int i = 0; i < kOperators; ++i)
        operators += "<m" + Attr("tp", "804") + Attr("tm", "1700000000000") +
                     Attr("oid", OperatorId(i)) + Attr("gid", "g1") + Attr("otp", "4") +
                     Attr("ona", "客服" + std::to_string(i)) + Attr("em", "") + Attr("ph", "") +
                     Attr("sta", "1") + Attr("skillID", "1|3") + Attr("plg", "") + "/>\r\n";
    session->Feed(Batch(operators));
    std::string browsing;
    for (int i = 0; i < std::min(visitors, 170); ++i) browsing += Browsing(i, 1700000001000 + i);
    session->Feed(Batch(browsing));
    auto& agent = session->Agent();
    for (int i = 170; i < visitors; ++i) agent.SetVisitorState(agent.AddVisitor(VisitorId(i)), 0);
    agent.GridUpdateCache.Clear();
    return session;
}

// 1,000 messages on the first 170 visitors: 600 pages opened, 200 visitor lines, 100
// browsing, 100 chat lists of 5 entries (chats with colleagues).
const std::string& MixedBatch() {
    static const std::string batch = [] {
        std::string xml;
        long long tm = 1700000100000;
        int entry = 0;
        for (int i = 0; i < 1000; ++i, tm += 10) {
            const int v = (i * 7) % 170;
            const std::string n = std::to_string(i);
            switch (i % 10) {
                case 0:
                case 1:
                    xml += "<m" + Attr("tp", "813") + Attr("tm", std::to_string(tm)) +
                           Attr("fid", VisitorId(v)) + ">您好，请问这款产品 " + n +
                           " 号还有货吗？<br/><font color=\"#333\" onclick=\"x()\">想要 &amp; "
                           "尽快发货</font><a href=\"http://shop.example.com/?a=1&amp;b=2\">链接"
                           "</a></m>\r\n";
                    break;
                case 2:
                    xml += Browsing(v, tm);
                    break;
                case 3:
                    for (int k = 0; k < 5; ++k, ++entry)
                        xml += ChatEntry((entry * 11) % 170, 1 + entry % (kOperators - 1), tm);
                    break;
                default:
                    xml += "<m" + Attr("tp", "817") + Attr("tm", std::to_string(tm)) +
                           Attr("vid", VisitorId(v)) + Attr("act", "0") +
                           Attr("url", "http://shop.example.com/list?page=" + n) +
                           Attr("na", "商品列表 第" + n + "页") + Attr("ser", "") +
                           Attr("key", "") + Attr("ref", "http://shop.example.com/") +
                           Attr("cn", "") + "/>\r\n";
                    break;
            }
        }
        return Batch(xml);
    }();
    return batch;
}

// One chat list of 200 entries: the 160 visitors known and 40 new ones.
const std::string& ChatList200() {
    static const std::string batch = [] {
        std::string xml;
        for (int i = 0; i < 200; ++i) xml += ChatEntry(i, 1 + i % (kOperators - 1), 1700000200000);
        return Batch(xml);
    }();
    return batch;
}

// The walk of a batch as the session's reader does it, without the reply's log line.
class UnloggedCollector final : public Kestrum::Velquin::DownBatchCollector {
public:
    using DownBatchCollector::DownBatchCollector;
    void LogReply(const std::string&) override {}
};

Messages WalkUnlogged(std::string reply) {
    UnloggedCollector batch(ReplaySession::Options().serverUrl);
    batch.Collect(reply);
    Messages messages;
    messages.reserve(batch.items.size());
    for (auto& item : batch.items)
        if (item.message) messages.push_back(std::move(item.message));
    return messages;
}

// The subject's side of a ratio: a session of `visitors` and the batch walked for each run
// of the next block, both made anew outside the timing.
struct Side {
    Side(int visitors, const std::string& batch) : visitors(visitors), batch(batch) { Refill(); }
    void Refill() {
        session = MakeSession(visitors);
        walked.clear();
        for (int i = 0; i < kBlock; ++i) walked.push_back(session->Walk(batch));
    }
    void DispatchNext() {
        session->Dispatch(std::move(walked.front()));
        walked.pop_front();
    }
    int visitors;
    const std::string& batch;
    std::unique_ptr<ReplaySession> session;
    std::deque<Messages> walked;
};

void DispatchOverWalk(benchmark::State& state, int visitors, const std::string& batch) {
    Prepare();
    Side side(visitors, batch);
    Kestrum::Bench::Ratio(
        state,
        [&] {
            Messages walked = WalkUnlogged(batch);  // freed inside the timing
            benchmark::DoNotOptimize(walked);
        },
        [&] { side.DispatchNext(); },
        [&] {
            if (side.walked.empty()) side.Refill();
        });
    state.counters["dispatch/walk"] = state.counters["x/baseline"];
}

void BM_MixedBatchDispatchOverWalk(benchmark::State& state) {
    DispatchOverWalk(state, 170, MixedBatch());
}
BENCHMARK(BM_MixedBatchDispatchOverWalk)->Iterations(20);

void BM_ChatList200DispatchOverWalk(benchmark::State& state) {
    DispatchOverWalk(state, 160, ChatList200());
}
BENCHMARK(BM_ChatList200DispatchOverWalk)->Iterations(20);

void BM_MixedBatchAt5000OverAt170(benchmark::State& state) {
    Prepare();
    Side small(170, MixedBatch()), large(5000, MixedBatch());
    Kestrum::Bench::Ratio(
        state, [&] { small.DispatchNext(); }, [&] { large.DispatchNext(); },
        [&] {
            if (small.walked.empty()) small.Refill();
            if (large.walked.empty()) large.Refill();
        });
}
BENCHMARK(BM_MixedBatchAt5000OverAt170)->Iterations(10);

void BM_HeapPerChatListVisitor(benchmark::State& state) {
    Prepare();
    constexpr int kFirst = 150, kAdded = 4850, kListSize = 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = MakeSession(kFirst);
        std::vector<std::string> lists;
        for (int list = 0; list < kAdded / kListSize; ++list) {
            std::string xml;
            for (int k = 0; k < kListSize; ++k)
                xml += ChatEntry(kFirst + list * kListSize + k, 1 + (list + k) % 10,
                                 1700000300000 + list);
            lists.push_back(Batch(xml));
        }
        // In use: small chunks of every arena and the large blocks mapped on their own.
        auto inUse = [] {
            const struct mallinfo2 info = ::mallinfo2();
            return static_cast<double>(info.uordblks + info.hblkhd);
        };
        const double before = inUse();
        state.ResumeTiming();
        for (const std::string& list : lists) session->Feed(list);
        state.PauseTiming();
        const double after = inUse();
        if (session->Agent().Visitors.size() != static_cast<size_t>(kFirst + kAdded)) {
            state.SkipWithError("the chat lists did not bring every visitor");
            return;
        }
        const double perVisitor = (after - before) / kAdded;
        state.counters["bytes_per_visitor"] = perVisitor;
        state.counters["of_2kB"] = perVisitor / 2048;
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeapPerChatListVisitor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
