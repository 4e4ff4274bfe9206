// Parsing a long-poll batch of 1,000 mixed messages (visitors arriving, chatting and
// browsing, chat lines, operator states) into message objects, against pugixml's bare
// parse of the same bytes in the same run. Goal: the walk takes at most 1.5 times the
// bare parse ("walk/parse" counter of BM_WalkOverBareParse). The walk reads such a batch
// with its fast reader (BM_FastReader alone), not with pugixml.
//
// Both sides run on a heap in its steady state. With glibc's defaults, the bare parse's
// large blocks (the copy of the 175 KB reply, the document's pages) go back to the system
// when they are freed and are faulted in again on the next run, which made the bare parse
// look twice as slow as it is (and the ratio look better than it is); a long-running
// receiving thread keeps its heap. So the heap is kept here: set VELQUIN_BENCH_MALLOC_DEFAULTS
// to any value to measure with glibc's defaults instead.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "platform/ProgramFolder.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/ServerXml.h"

namespace {

using Kestrum::Velquin::DownBatchCollector;

// The walk logs every reply it gets. The log goes to /dev/null through a link, so each
// run pays for formatting and writing the line but the disk does not fill up.
void RouteLogToNull() {
    static const bool done = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        return true;
    }();
    (void)done;
}

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// 1,000 messages of the kinds a busy site sends, each with realistic attribute sizes.
const std::string& MixedBatch() {
    static const std::string batch = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<msgs>\n";
        long long tm = 1700000000000;
        for (int i = 0; i < 1000; ++i, ++tm) {
            const std::string n = std::to_string(i);
            const std::string vid = "V20240101" + std::to_string(100000 + i);
            const std::string head = std::string("<m") + Attr("tm", std::to_string(tm));
            switch (i % 10) {
                case 0:
                case 1:
                case 2:
                    xml += head + Attr("tp", "813") + Attr("fid", vid) + ">您好，请问这款产品 " +
                           n + " 号还有货吗？<br/>想要 &amp; 尽快发货，谢谢</m>\n";
                    break;
                case 3:
                    xml += head + Attr("tp", "814") + Attr("fid", vid) + Attr("ftp", "2") +
                           Attr("tid", "op" + n) + Attr("ttp", "4") +
                           "><font color=\"#333\">monitored line " + n + "</font></m>\n";
                    break;
                case 4:
                    xml += head + Attr("tp", "801") + Attr("vid", vid) + Attr("vtp", "1") +
                           Attr("vna", "访客" + n) + Attr("etm", std::to_string(tm - 60000)) +
                           Attr("wtm", std::to_string(tm - 1000)) + Attr("ip", "202.96.134." + n) +
                           Attr("cou", "中国") + Attr("pvc", "广东") + Attr("ct", "深圳") +
                           Attr("lan", "zh-cn") + Attr("ckid", "ck" + n) + Attr("tms", "3") +
                           "/>\n";
                    break;
                case 5:
                    xml +=
                        head + Attr("tp", "802") + Attr("vid", vid) + Attr("channelType", "web") +
                        Attr("versionCode", "6") + Attr("vtp", "1") + Attr("vna", "访客" + n) +
                        Attr("oid", "op" + n) + Attr("stm", std::to_string(tm - 5000)) +
                        Attr("ip", "202.96.134." + n) + Attr("cou", "中国") + Attr("pvc", "广东") +
                        Attr("ct", "深圳") + Attr("lan", "zh-cn") + Attr("key", "茶具") +
                        Attr("enterUrl", "http://shop.example.com/item?id=" + n + "&amp;from=ad") +
                        Attr("ser", "baidu") + Attr("ref", "http://www.baidu.com/s?wd=tea") +
                        Attr("alias", "商品页") + Attr("page", "p" + n) + Attr("shopid", "s1") +
                        Attr("cn", "") + Attr("ckid", "ck" + n) + Attr("lna", "") +
                        Attr("tms", "2") + Attr("mid", "M" + n) + Attr("q", "") +
                        Attr("poid", "op1,op2") + "/>\n";
                    break;
                case 6:
                    xml += head + Attr("tp", "803") + Attr("vid", vid) + Attr("vna", "访客" + n) +
                           Attr("vtp", "1") + Attr("etm", std::to_string(tm - 90000)) +
                           Attr("ip", "61.144.0." + n) + Attr("cou", "中国") + Attr("pvc", "北京") +
                           Attr("ct", "北京") + Attr("lan", "zh-cn") + Attr("ckid", "ck" + n) +
                           Attr("tms", "1") + "/>\n";
                    break;
                case 7:
                    xml += head + Attr("tp", "817") + Attr("vid", vid) + Attr("act", "0") +
                           Attr("url", "http://shop.example.com/list?page=" + n) +
                           Attr("na", "商品列表 第" + n + "页") + Attr("ser", "") +
                           Attr("key", "") + Attr("ref", "http://shop.example.com/") +
                           Attr("cn", "") + "/>\n";
                    break;
                case 8:
                    xml += head + Attr("tp", "804") + Attr("oid", "op" + n) + Attr("gid", "g1") +
                           Attr("otp", "4") + Attr("ona", "客服" + n) +
                           Attr("em", "op@example.com") + Attr("ph", "") + Attr("sta", "1") +
                           Attr("skillID", "1|3") + Attr("plg", "1_1,2_2,9_3") + "/>\n";
                    break;
                default:
                    xml += head + Attr("tp", "825") + Attr("fid", "op" + n) + Attr("ttp", "4") +
                           ">请帮忙接待一下访客 " + vid + "</m>\n";
                    break;
            }
        }
        xml += "</msgs>\n";
        return xml;
    }();
    return batch;
}

[[maybe_unused]] const bool kSteadyHeap = [] {
    if (std::getenv("VELQUIN_BENCH_MALLOC_DEFAULTS")) return false;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

void BareParse(const std::string& bytes) {
    pugi::xml_document doc;
    auto result =
        doc.load_buffer(bytes.data(), bytes.size(), Kestrum::Velquin::ServerXml::kParseOptions);
    benchmark::DoNotOptimize(result.status);
}

// The walk of one batch; the objects are returned so that their destruction (on the GUI
// thread in the program) is not counted. The reply is only changed when it needs repair,
// which this batch does not. The 1,000 elements give 802 objects (two groups of 100).
std::unique_ptr<DownBatchCollector> Walk(std::string& reply) {
    auto batch = std::make_unique<DownBatchCollector>("http://chat.example.com/velquin");
    batch->Collect(reply);
    if (batch->error || batch->items.size() != 802) std::abort();
    return batch;
}

void BM_BarePugixmlParse(benchmark::State& state) {
    const std::string& bytes = MixedBatch();
    for (auto _ : state) BareParse(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BarePugixmlParse);

// The fast reader alone: one pass over the batch that gives the message elements with
// their attributes, before any object is made.
void BM_FastReader(benchmark::State& state) {
    const std::string& bytes = MixedBatch();
    Kestrum::Velquin::FlatBatch reader;
    for (auto _ : state) {
        if (!reader.Read(bytes)) std::abort();
        benchmark::DoNotOptimize(reader.Elements().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FastReader);

void BM_DownBatchWalk(benchmark::State& state) {
    RouteLogToNull();
    std::string reply = MixedBatch();
    for (auto _ : state) {
        auto batch = Walk(reply);
        state.PauseTiming();
        batch.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_DownBatchWalk);

// The walk and the bare parse under the same conditions, for their ratio: each benchmark
// iteration times a block of bare parses and a block of walks, each in its own loop, in
// alternating order (so neither side always runs right after the other's frees); each walk's
// objects are freed outside the timing. `objects` is false for the same batch with every
// code replaced by one that has no class: what the walk costs (load with its checks, the
// log line, pass 1, the per-element steps) before any message object is made.
void WalkOverBareParse(benchmark::State& state, bool objects) {
    RouteLogToNull();
    std::string reply = MixedBatch();
    if (!objects) {
        for (size_t pos = 0; (pos = reply.find(" tp=\"", pos)) != std::string::npos; pos += 5)
            reply.replace(pos + 5, reply.find('"', pos + 5) - (pos + 5), "9999");
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 4;
    const size_t expected = objects ? 802u : 0u;
    const auto parseBlock = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) BareParse(reply);
        return Clock::now() - t0;
    };
    const auto walkBlock = [&] {
        Clock::duration spent{};
        for (int i = 0; i < kBlock; ++i) {
            const auto t0 = Clock::now();
            auto batch = std::make_unique<DownBatchCollector>("http://chat.example.com/velquin");
            batch->Collect(reply);
            spent += Clock::now() - t0;
            if (batch->error || batch->items.size() != expected) std::abort();
        }
        return spent;
    };
    // Warm-up: both sides once, so that the heap has grown to what either needs.
    parseBlock();
    walkBlock();
    Clock::duration parse{}, walk{};
    bool parseFirst = true;
    for (auto _ : state) {
        if (parseFirst) {
            parse += parseBlock();
            walk += walkBlock();
        } else {
            walk += walkBlock();
            parse += parseBlock();
        }
        parseFirst = !parseFirst;
    }
    const double parseSeconds = std::chrono::duration<double>(parse).count();
    const double walkSeconds = std::chrono::duration<double>(walk).count();
    const double runs = static_cast<double>(state.iterations()) * kBlock;
    state.counters["walk/parse"] = walkSeconds / parseSeconds;
    state.counters["parse_us"] = parseSeconds / runs * 1e6;
    state.counters["walk_us"] = walkSeconds / runs * 1e6;
}

void BM_WalkOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, true);
}
BENCHMARK(BM_WalkOverBareParse);

void BM_WalkWithoutObjectsOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, false);
}
BENCHMARK(BM_WalkWithoutObjectsOverBareParse);

}  // namespace
