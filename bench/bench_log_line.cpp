// The log line of a poll reply against a plain copy of the same reply, in one run: the
// escaping of its control characters (every real reply has CR LF line ends, and a few
// values hold tabs or line breaks of their own). Goal: x/baseline at most 1.2.
// Beside it, the same reply without any control character: the scan alone (nothing is
// copied then).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRatio.h"
#include "util/Loger.h"

namespace {

using Kestrum::Velquin::Loger;

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// A reply of the server of about `size` bytes as it comes: an XML batch, one message a
// line, pages opened, visitor lines (one with a line break of its own), chat lists.
std::string Reply(size_t size, const char* lineEnd) {
    std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lineEnd + "<msgs>" + lineEnd;
    long long tm = 1700000100000;
    for (int i = 0; xml.size() < size; ++i, tm += 10) {
        const std::string n = std::to_string(i), vid = "V20240101" + std::to_string(100000 + i);
        switch (i % 4) {
            case 0:
                xml += "<m" + Attr("tp", "813") + Attr("tm", std::to_string(tm)) +
                       Attr("fid", vid) + ">您好，请问这款产品 " + n +
                       " 号还有货吗？&lt;br/&gt;“想要”尽快发货\t谢谢</m>";
                break;
            case 1:
                xml +=
                    "<m" + Attr("tp", "802") + Attr("tm", std::to_string(tm)) + Attr("vid", vid) +
                    Attr("vna", "访客" + n) + Attr("oid", "op" + n) + Attr("ip", "202.96.134.1") +
                    Attr("cou", "中国") + Attr("pvc", "广东") + Attr("ct", "深圳") +
                    Attr("enterUrl", "http://shop.example.com/item?id=" + n + "&amp;from=ad") +
                    Attr("ref", "http://www.baidu.com/s?wd=tea") + Attr("alias", "商品页") + "/>";
                break;
            default:
                xml += "<m" + Attr("tp", "817") + Attr("tm", std::to_string(tm)) +
                       Attr("vid", vid) + Attr("act", "0") +
                       Attr("url", "http://shop.example.com/list?page=" + n) +
                       Attr("na", "商品列表 第" + n + "页 — 示例网店") +
                       Attr("ref", "http://shop.example.com/") + "/>";
                break;
        }
        xml += lineEnd;
    }
    return xml + "</msgs>" + lineEnd;
}

constexpr size_t kReplyBytes = 389 * 1024;

void EscapeOverCopy(benchmark::State& state, const std::string& reply) {
    Kestrum::Bench::Ratio(
        state,
        [&] {
            std::string copy(reply);
            benchmark::DoNotOptimize(copy.data());
        },
        [&] {
            auto escaped = Loger::EscapeControls(reply);
            benchmark::DoNotOptimize(escaped);
        });
    state.counters["escaped/copy"] = state.counters["x/baseline"];
}

// The reply with CR LF line ends: the log line as every poll writes it.
void BM_EscapedReplyOverCopy(benchmark::State& state) {
    static const std::string reply = Reply(kReplyBytes, "\r\n");
    EscapeOverCopy(state, reply);
}
BENCHMARK(BM_EscapedReplyOverCopy)->Iterations(200);

// Without line ends and tabs: only the scan.
void BM_PlainReplyOverCopy(benchmark::State& state) {
    static const std::string reply = [] {
        std::string r = Reply(kReplyBytes, "");
        for (char& c : r)
            if (c == '\t') c = ' ';
        return r;
    }();
    EscapeOverCopy(state, reply);
}
BENCHMARK(BM_PlainReplyOverCopy)->Iterations(200);

}  // namespace
