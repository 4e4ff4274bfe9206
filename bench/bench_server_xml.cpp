// Loading the chat server's XML with its checks against pugixml's bare parse of the same
// bytes, in the same run (counter "x/baseline": 1 plus what the checks cost as a share of
// the parse):
// - BM_LibraryLoadOverBareParse: a canned-knowledge library of 5,000 entries;
// - BM_BatchLoadOverBareParse: a batch of 1,000 messages (about 200 KB);
// - BM_LibraryScanOverBareParse, BM_BatchScanOverBareParse: the reference check alone on
//   the same documents.
// Each iteration times (in thread CPU time) a block of baseline runs and a block of subject
// runs, in alternating order.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <pugixml.hpp>
#include <string>

#include "BenchLibrary.h"
#include "BenchRatio.h"
#include "knowledge/FAQ.h"
#include "protocol/down/ServerXml.h"

using Kestrum::Bench::LibraryDocument;
using Kestrum::Bench::Ratio;

namespace {

using namespace Kestrum::Velquin;

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// 1,000 messages: chat lines with markup and references, visitor records with many
// attributes and links.
const std::string& Batch() {
    static const std::string batch = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<msgs>\n";
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i);
            const std::string vid = "V20240101" + std::to_string(100000 + i);
            const std::string head =
                std::string("<m") + Attr("tm", std::to_string(1700000000000LL + i));
            if (i % 2 == 0) {
                xml += head + Attr("tp", "813") + Attr("fid", vid) + ">您好，请问这款产品 " + n +
                       " 号还有货吗？&lt;br/&gt;想要 &amp; 尽快发货，谢谢 &#x4E2D;</m>\n";
            } else {
                xml += head + Attr("tp", "802") + Attr("vid", vid) + Attr("vna", "访客" + n) +
                       Attr("ip", "202.96.134." + n) + Attr("cou", "中国") + Attr("pvc", "广东") +
                       Attr("ct", "深圳") + Attr("lan", "zh-cn") +
                       Attr("enterUrl", "http://shop.example.com/item?id=" + n + "&amp;from=ad") +
                       Attr("ref", "http://www.baidu.com/s?wd=tea&amp;ie=utf-8") +
                       Attr("alias", "商品页") + Attr("ckid", "ck" + n) + Attr("poid", "op1,op2") +
                       "/>\n";
            }
        }
        xml += "</msgs>\n";
        return xml;
    }();
    return batch;
}

void LoadOverBareParse(benchmark::State& state, const std::string& bytes) {
    Ratio(
        state,
        [&] {
            pugi::xml_document doc;
            doc.load_buffer(bytes.data(), bytes.size(), ServerXml::kParseOptions,
                            pugi::encoding_utf8);
            benchmark::DoNotOptimize(doc.first_child());
        },
        [&] {
            pugi::xml_document doc;
            if (ServerXml::Load(doc, bytes, pugi::encoding_utf8)) std::abort();
            benchmark::DoNotOptimize(doc.first_child());
        });
    state.counters["KB"] = static_cast<double>(bytes.size()) / 1024;
}

// The reference check alone (the scan every load makes) against the bare parse.
void ScanOverBareParse(benchmark::State& state, const std::string& bytes) {
    Ratio(
        state,
        [&] {
            pugi::xml_document doc;
            doc.load_buffer(bytes.data(), bytes.size(), ServerXml::kParseOptions,
                            pugi::encoding_utf8);
            benchmark::DoNotOptimize(doc.first_child());
        },
        [&] { benchmark::DoNotOptimize(ServerXml::FindUndefinedEntity(bytes)); });
}

void BM_LibraryScanOverBareParse(benchmark::State& state) {
    ScanOverBareParse(state, LibraryDocument());
}
BENCHMARK(BM_LibraryScanOverBareParse)->Unit(benchmark::kMillisecond);

void BM_BatchScanOverBareParse(benchmark::State& state) {
    ScanOverBareParse(state, Batch());
}
BENCHMARK(BM_BatchScanOverBareParse)->Unit(benchmark::kMicrosecond);

void BM_LibraryLoadOverBareParse(benchmark::State& state) {
    LoadOverBareParse(state, LibraryDocument());
}
BENCHMARK(BM_LibraryLoadOverBareParse)->Unit(benchmark::kMillisecond);

void BM_BatchLoadOverBareParse(benchmark::State& state) {
    LoadOverBareParse(state, Batch());
}
BENCHMARK(BM_BatchLoadOverBareParse)->Unit(benchmark::kMicrosecond);

}  // namespace
