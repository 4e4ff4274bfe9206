// Parsing a long-poll batch of 1,000 mixed messages (visitors arriving, chatting and
// browsing, chat lines, operator states) into message objects, against pugixml's bare
// parse of the same bytes in the same run ("walk/parse" counters):
// - BM_WalkOverBareParse: the walk without its log line; goal at most 2 times the parse.
// - BM_WalkWithLineBreaksOverBareParse: the same with a CR LF inside every chat text, as
//   multi-line visitor text comes; goal at most 2.5 times.
// - BM_WalkWithLogLineOverBareParse: the walk with its "ReceiveMsg::" line (the reply
//   masked once and written); goal at most 2.5 times.
// - BM_WalkWithoutObjectsOverBareParse: every code replaced by one without a class: what
//   the walk costs before any message object is made.
// - BM_FastReaderOverParserWalk: the whole walk with the hand-written batch reader against
//   the walk over pugixml's nodes ("parser/fast"); the reader is worth keeping only while
//   it is at least 1.3 times faster.
// - BM_BrokenReplyOverBareParse/0..2: a reply of 32,000 chat lines that each open a comment
//   (0), a CDATA section (1) or a processing instruction (2) and never close it, with one
//   whole line after them, split into its pieces (the reply does not load), against the
//   bare parse of the same lines with what they open closed ("split/parse"). The split
//   reads the text a bounded number of times over, so the ratio stays the same at any
//   number of lines; a search to the end of the reply for every line took seconds.
// Both sides free what they made inside their timing (the document; the message objects).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "platform/ProgramFolder.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/DownBatchWalker.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"

namespace {

using Kestrum::Velquin::DownBatchCollector;
using Kestrum::Velquin::DownBatchWalker;

// The walk logs every reply it gets. The log goes to /dev/null through a link in a
// temporary folder, so each run pays for formatting and writing the line but the disk does
// not fill up; the folder is removed once the log is open (the log keeps its descriptor).
void RouteLogToNull() {
    static const bool done = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        Kestrum::Velquin::Log().Debug("bench_batch", "start");
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        return true;
    }();
    (void)done;
}

// A collector that leaves the reply out of the log.
class QuietCollector : public DownBatchCollector {
public:
    using DownBatchCollector::DownBatchCollector;
    void LogReply(const std::string&) override {}
};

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

void BareParse(const std::string& bytes) {
    pugi::xml_document doc;
    auto result =
        doc.load_buffer(bytes.data(), bytes.size(), Kestrum::Velquin::ServerXml::kParseOptions);
    benchmark::DoNotOptimize(result.status);
}

enum class Variant { kNoLogLine, kLogLine, kParserOnly };

// The walk of one batch; the caller frees the objects inside its timing, as the bare parse
// frees its document. The reply is only changed when it needs repair, which these batches
// do not.
std::unique_ptr<DownBatchCollector> Walk(std::string& reply, Variant variant) {
    const std::string base = "http://chat.example.com/velquin";
    std::unique_ptr<DownBatchCollector> batch = variant == Variant::kLogLine
                                                    ? std::make_unique<DownBatchCollector>(base)
                                                    : std::make_unique<QuietCollector>(base);
    DownBatchWalker::Walk(reply, *batch,
                          variant == Variant::kParserOnly
                              ? DownBatchWalker::Reader::kParserOnly
                              : DownBatchWalker::Reader::kFastWhenPossible);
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
        auto batch = Walk(reply, Variant::kLogLine);
        if (batch->error || batch->items.size() != 802) std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_DownBatchWalk);

using Clock = std::chrono::steady_clock;
constexpr int kBlock = 4;

// Two sides under the same conditions, for their ratio: each benchmark iteration times a
// block of runs of either side, each in its own loop, in alternating order (so neither
// side always runs right after the other's frees). Returns the seconds of each side.
template <class A, class B>
std::pair<double, double> Alternate(benchmark::State& state, A a, B b) {
    // Warm-up: both sides once, so that the heap has grown to what either needs.
    a();
    b();
    Clock::duration spentA{}, spentB{};
    bool aFirst = true;
    for (auto _ : state) {
        if (aFirst) {
            spentA += a();
            spentB += b();
        } else {
            spentB += b();
            spentA += a();
        }
        aFirst = !aFirst;
    }
    return {std::chrono::duration<double>(spentA).count(),
            std::chrono::duration<double>(spentB).count()};
}

// A block of walks, each walk's objects freed inside the timing.
Clock::duration WalkBlock(std::string& reply, Variant variant, size_t expected) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
        auto batch = Walk(reply, variant);
        if (batch->error || batch->items.size() != expected) std::abort();
    }
    return Clock::now() - t0;
}

// The mixed batch with each chat text written on two lines, as a visitor who presses Enter
// sends it: a CR LF inside the text.
std::string BatchWithLineBreaks() {
    std::string reply = MixedBatch();
    const std::string from = "<br/>", to = "\r\n";
    for (size_t pos = 0; (pos = reply.find(from, pos)) != std::string::npos; pos += to.size())
        reply.replace(pos, from.size(), to);
    return reply;
}

enum class Batch { kMixed, kNoClasses, kLineBreaks };

// kNoClasses is the mixed batch with every code replaced by one that has no class.
void WalkOverBareParse(benchmark::State& state, Variant variant, Batch kind) {
    RouteLogToNull();
    const bool objects = kind != Batch::kNoClasses;
    std::string reply = kind == Batch::kLineBreaks ? BatchWithLineBreaks() : MixedBatch();
    if (!objects) {
        for (size_t pos = 0; (pos = reply.find(" tp=\"", pos)) != std::string::npos; pos += 5)
            reply.replace(pos + 5, reply.find('"', pos + 5) - (pos + 5), "9999");
    }
    const size_t expected = objects ? 802u : 0u;
    const auto parseBlock = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) BareParse(reply);
        return Clock::now() - t0;
    };
    const auto [parse, walk] =
        Alternate(state, parseBlock, [&] { return WalkBlock(reply, variant, expected); });
    const double runs = static_cast<double>(state.iterations()) * kBlock;
    state.counters["walk/parse"] = walk / parse;
    state.counters["parse_us"] = parse / runs * 1e6;
    state.counters["walk_us"] = walk / runs * 1e6;
}

void BM_WalkOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, Variant::kNoLogLine, Batch::kMixed);
}
BENCHMARK(BM_WalkOverBareParse);

void BM_WalkWithLineBreaksOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, Variant::kNoLogLine, Batch::kLineBreaks);
}
BENCHMARK(BM_WalkWithLineBreaksOverBareParse);

void BM_WalkWithLogLineOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, Variant::kLogLine, Batch::kMixed);
}
BENCHMARK(BM_WalkWithLogLineOverBareParse);

void BM_WalkWithoutObjectsOverBareParse(benchmark::State& state) {
    WalkOverBareParse(state, Variant::kNoLogLine, Batch::kNoClasses);
}
BENCHMARK(BM_WalkWithoutObjectsOverBareParse);

void BM_FastReaderOverParserWalk(benchmark::State& state) {
    RouteLogToNull();
    std::string reply = MixedBatch();
    const auto [fast, parser] = Alternate(
        state, [&] { return WalkBlock(reply, Variant::kNoLogLine, 802); },
        [&] { return WalkBlock(reply, Variant::kParserOnly, 802); });
    const double runs = static_cast<double>(state.iterations()) * kBlock;
    state.counters["parser/fast"] = parser / fast;
    state.counters["fast_us"] = fast / runs * 1e6;
    state.counters["parser_us"] = parser / runs * 1e6;
}
BENCHMARK(BM_FastReaderOverParserWalk);

// 32,000 chat lines that each open `opener` in their text, closed by `closer` when it is
// not empty, then one whole line.
std::string LinesOpening(const std::string& opener, const std::string& closer) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><msgs>";
    for (int i = 1; i <= 32000; ++i)
        xml += "<m tp=\"813\" tm=\"" + std::to_string(i) + "\" fid=\"V1\">" + opener + " line " +
               std::to_string(i) + closer + "</m>";
    xml += "<m tp=\"813\" tm=\"32001\" fid=\"V1\">last</m></msgs>";
    return xml;
}

void BM_BrokenReplyOverBareParse(benchmark::State& state) {
    RouteLogToNull();
    static const char* const kOpeners[][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?x", "?>"}};
    const auto& [opener, closer] = kOpeners[state.range(0)];
    const std::string broken = LinesOpening(opener, "");
    const std::string whole = LinesOpening(opener, closer);
    const auto parse = [&] {
        const auto t0 = Clock::now();
        BareParse(whole);
        return Clock::now() - t0;
    };
    const auto split = [&] {
        std::string reply = broken;
        const auto t0 = Clock::now();
        auto batch = Walk(reply, Variant::kNoLogLine);
        const size_t delivered = batch->items.size();
        batch.reset();
        const auto spent = Clock::now() - t0;
        if (delivered != 1) std::abort();  // the whole line after the broken ones
        return spent;
    };
    const auto [parsed, split_] = Alternate(state, parse, split);
    const double runs = static_cast<double>(state.iterations());
    state.counters["split/parse"] = split_ / parsed;
    state.counters["parse_ms"] = parsed / runs * 1e3;
    state.counters["split_ms"] = split_ / runs * 1e3;
}
BENCHMARK(BM_BrokenReplyOverBareParse)->DenseRange(0, 2)->Iterations(3);

}  // namespace
