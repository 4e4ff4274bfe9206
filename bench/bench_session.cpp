// The session model's hot paths, each against a baseline measured in the same run:
// chat HTML against a plain copy of the same texts, rendering new lines only against one
// rendering of all, the chat-text converters at two sizes, the sanitizer on visitor lines,
// lookups at two model sizes, and the connection loss over a large model. Each benchmark
// reports the ratio as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "session/BusinessAgent.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"

namespace {

using namespace Kestrum::Velquin;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A chat of `lines` lines: visitor and operator lines in turn, each with a date and an
// escaped name, texts as the console stores them.
struct ChatFixture {
    explicit ChatFixture(int lines) : visitor(std::make_shared<Visitor>("visitor-1")) {
        visitor->SetCardName("张三<vip>");
        op->Name = "客服 & 小李";
        chat = std::make_unique<ChattingActivity>(0, visitor.get(), op.get(), false, true);
        for (int i = 0; i < lines; ++i) Add(i);
        chat->ToHtml();  // the steady state: times stored by the first rendering
    }
    void Add(int i) {
        chat->AddLine(1700000000000LL + i * 1000LL, 0, i % 2,
                      "<span style='font-size:13px;'>您好，请问有什么可以帮您？&nbsp;订单 " +
                          std::to_string(i) + "</span>");
    }
    std::shared_ptr<Visitor> visitor;
    std::shared_ptr<Operator> op = std::make_shared<Operator>("op-1");
    std::unique_ptr<ChattingActivity> chat;
};

// ToHtml of 1,000 lines beside a plain copy of the item texts (goal: ratio <= 50, <= 2 ms).
void BM_ChatHtml1000(benchmark::State& state) {
    ChatFixture f(1000);
    double copy = 0, render = 0;
    for (auto _ : state) {
        // Each side frees its text inside its own timing.
        auto t0 = Clock::now();
        {
            std::string plain;
            for (const auto& item : f.chat->Items) plain += item.Text;
            benchmark::DoNotOptimize(plain.data());
        }
        auto t1 = Clock::now();
        {
            std::string html = f.chat->ToHtml();
            benchmark::DoNotOptimize(html.data());
        }
        auto t2 = Clock::now();
        copy += Seconds(t1 - t0);
        render += Seconds(t2 - t1);
    }
    state.counters["ratio"] = render / copy;
    state.counters["render_ms"] = render * 1000 / static_cast<double>(state.iterations());
}

// Rendering each new line as it arrives, 5,000 times, against one rendering of the same
// 5,000 lines (goal: ratio <= 2: a day's chat costs no O(n^2)). Both sides take their lines
// from the same prepared items, so only the rendering differs; each side is timed as a
// whole on the thread's CPU clock, its text freed inside the timing, and which side goes
// first alternates. Each side's first rendering of an operator line stores its time, as in
// the console.
void BM_ChatHtmlIncremental5000(benchmark::State& state) {
    using Kestrum::Bench::ThreadClock;
    ChatFixture prepared(5000);
    for (auto& item : prepared.chat->Items) item.TimeText.clear();
    auto incrementally = [&prepared] {
        ChatFixture growing(0);
        auto lines = prepared.chat->Items;
        growing.chat->Items.reserve(lines.size());
        const auto t0 = ThreadClock::now();
        {
            size_t shown = 0;
            std::string display;
            for (auto& item : lines) {
                growing.chat->Items.push_back(std::move(item));
                display += growing.chat->ToHtml(shown);
                shown = growing.chat->Items.size();
            }
            benchmark::DoNotOptimize(display.data());
        }
        return ThreadClock::now() - t0;
    };
    auto atOnce = [&prepared] {
        ChatFixture full(0);
        auto lines = prepared.chat->Items;
        full.chat->Items.reserve(lines.size());
        const auto t0 = ThreadClock::now();
        {
            for (auto& item : lines) full.chat->Items.push_back(std::move(item));
            std::string all = full.chat->ToHtml();
            benchmark::DoNotOptimize(all.data());
        }
        return ThreadClock::now() - t0;
    };
    ThreadClock::duration incremental{}, whole{};
    bool incrementalFirst = true;
    for (auto _ : state) {
        if (incrementalFirst) {
            incremental += incrementally();
            whole += atOnce();
        } else {
            whole += atOnce();
            incremental += incrementally();
        }
        incrementalFirst = !incrementalFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = Seconds(incremental) / Seconds(whole);
    state.counters["incremental_ms"] = Seconds(incremental) * 1000 / runs;
    state.counters["whole_ms"] = Seconds(whole) * 1000 / runs;
}

std::string TypedText(size_t size) {
    static const char* const kPieces[] = {
        "您好，请问有什么可以帮您？ ", "see http://www.example.com/p?a=1&b=2 for details ",
        "price < 100 & size > 2 ", "订单号 20240101-889 已发货\n", "ok, it's fine! "};
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % 5];
    s.resize(size);
    return s;
}

std::string ChatMarkup(size_t size) {
    static const char* const kPieces[] = {
        "<span style='font-size:11pt;font-weight:bold;color:#0000FF'>访客 10:21:05</span><br>",
        "<a href='http://www.example.com/a?b=1&amp;c=2' target='_blank'>链接</a><br>",
        "<font color=\"red\" size=\"3\"><b>注意</b> price &lt; 100</font><br>",
        "<img src=\"http://www.example.com/face/1.gif\" onerror=\"x()\"><p>段落</p>"};
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % 4];
    return s;
}

// Seconds per byte of `convert` on `text`, over enough rounds to measure.
template <class F>
double PerByte(const std::string& text, F convert) {
    const int rounds = static_cast<int>(std::max<size_t>(1, (1u << 20) / text.size()));
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(convert(text));
    return Seconds(Clock::now() - t0) / (static_cast<double>(text.size()) * rounds);
}

// Time per byte at 256 KiB against 1 KiB (goal: ratio <= 1.5: linear in the length).
void BM_TextToHtmlLinear(benchmark::State& state) {
    const std::string small = TypedText(1024), large = TypedText(256 * 1024);
    auto convert = [](const std::string& t) { return TextToHtml(t, std::nullopt, true); };
    double ratio = 0, mbps = 0;
    for (auto _ : state) {
        const double s = PerByte(small, convert), l = PerByte(large, convert);
        ratio += l / s;
        mbps += 1 / l / 1e6;
    }
    state.counters["ratio"] = ratio / static_cast<double>(state.iterations());
    state.counters["MB/s_256K"] = mbps / static_cast<double>(state.iterations());
}

void BM_SanitizeChatHtmlLinear(benchmark::State& state) {
    const std::string small = ChatMarkup(1024), large = ChatMarkup(256 * 1024);
    auto convert = [](const std::string& t) { return SanitizeChatHtml(t); };
    double ratio = 0, mbps = 0;
    for (auto _ : state) {
        const double s = PerByte(small, convert), l = PerByte(large, convert);
        ratio += l / s;
        mbps += 1 / l / 1e6;
    }
    state.counters["ratio"] = ratio / static_cast<double>(state.iterations());
    state.counters["MB/s_256K"] = mbps / static_cast<double>(state.iterations());
}

// Visitor chat lines as they come: most are typed text, some with line breaks, a bold word
// or an escaped ampersand; one in five carries markup with attributes (a coloured font, a
// link) that only the parse can sanitize.
const std::vector<std::string>& VisitorLines() {
    static const std::vector<std::string> lines = {
        "您好，请问这款产品还有货吗？",
        "想要 &amp; 尽快发货，谢谢<br>地址：深圳市南山区科技园 1 号",
        "第一行\r\n第二行\r\n第三行 ok",
        "<b>急</b> 订单号 20240101-889 什么时候发货？",
        "<font color=\"#FF0000\" size=\"3\">价格</font>能便宜点吗",
        "thanks, it's fine! 好的，我再看看",
        "请问 &lt;包邮&gt; 吗？&nbsp;谢谢",
        "这个链接打不开 <a href=\"http://shop.example.com/item?id=1&amp;b=2\">商品</a>",
        "好的",
        "收到了，质量不错，下次还来买 :)",
    };
    return lines;
}

// The sanitizer over visitor lines in MB/s, beside the parse alone on the same lines
// ("parse/line": how much the quick reading of plain lines saves), and over the lines with
// markup and the lines without apart ("markup_MB/s", "plain_MB/s"). Goal: at least 60 MB/s
// over all lines and over the lines with markup.
void BM_SanitizeVisitorLines(benchmark::State& state) {
    const auto& lines = VisitorLines();
    std::vector<std::string> markup, plain;
    for (const auto& line : lines)
        (line.find('<') != std::string::npos ? markup : plain).push_back(line);
    const auto bytes = [](const std::vector<std::string>& set) {
        size_t total = 0;
        for (const auto& line : set) total += line.size();
        return static_cast<double>(total) * 200;
    };
    // On the thread's CPU clock: a round is short, and a busy machine's preemption would
    // count in its wall time.
    const auto round = [](const std::vector<std::string>& set, auto sanitize) {
        using Kestrum::Bench::ThreadClock;
        const auto t0 = ThreadClock::now();
        for (int i = 0; i < 200; ++i)
            for (const auto& line : set) benchmark::DoNotOptimize(sanitize(line));
        return std::chrono::duration<double>(ThreadClock::now() - t0).count();
    };
    const auto sanitizer = [](const std::string& l) { return SanitizeChatHtml(l); };
    double all = 0, parsed = 0, withMarkup = 0, without = 0;
    for (auto _ : state) {
        all += round(lines, sanitizer);
        parsed += round(lines, [](const std::string& l) { return SanitizeChatHtmlParsed(l); });
        withMarkup += round(markup, sanitizer);
        without += round(plain, sanitizer);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["MB/s"] = bytes(lines) * runs / all / 1e6;
    state.counters["parsed_MB/s"] = bytes(lines) * runs / parsed / 1e6;
    state.counters["parse/line"] = parsed / all;
    state.counters["markup_MB/s"] = bytes(markup) * runs / withMarkup / 1e6;
    state.counters["plain_MB/s"] = bytes(plain) * runs / without / 1e6;
}

// A session with `count` visitors, a third of them trusted, each with stored chats.
std::unique_ptr<BusinessAgent> MakeModel(int count, int operators = 0) {
    auto agent = std::make_unique<BusinessAgent>();
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        Visitor* v = agent->AddVisitor("visitor-" + std::to_string(random()));
        if (i % 3 == 0) v->SetUserID("user-" + std::to_string(i));
        v->SetRecordID("rec-" + std::to_string(i));
        v->SetChatDescs({ChatDesc{"old-" + std::to_string(i), "", "", {}, "", ""},
                         ChatDesc{"older-" + std::to_string(i), "", "", {}, "", ""}});
    }
    for (int i = 0; i < operators; ++i)
        agent->AddOperator(std::make_shared<Operator>("op-" + std::to_string(i)));
    return agent;
}

// The keys of one round of lookups, made before it is timed, as the console receives them
// ready-made in its messages: IDs, record IDs (current and stored) and user IDs, half of
// the last two misses.
struct LookupKeys {
    LookupKeys(const BusinessAgent& agent, int count) {
        for (const auto& [id, v] : agent.Visitors) ids.push_back(id);
        for (int n = 0; n < 2 * count; ++n) {
            recordIds.push_back("old-" + std::to_string(n));
            userIds.push_back("user-" + std::to_string(n));
        }
    }
    std::vector<std::string> ids, recordIds, userIds;
};

// One round of lookups; seconds per lookup, on the thread's CPU clock (the wall clock
// swings with the machine's load).
double LookupRound(const BusinessAgent& agent, const LookupKeys& keys) {
    using Kestrum::Bench::ThreadClock;
    const size_t rounds = 20000;
    auto t0 = ThreadClock::now();
    for (size_t i = 0; i < rounds; ++i) {
        benchmark::DoNotOptimize(agent.FindVisitor(keys.ids[i % keys.ids.size()]));
        benchmark::DoNotOptimize(
            agent.FindVisitorByRecordID(keys.recordIds[i % keys.recordIds.size()]));
        benchmark::DoNotOptimize(agent.FindVisitorByUserID(keys.userIds[i % keys.userIds.size()]));
    }
    return Seconds(ThreadClock::now() - t0) / rounds;
}

// Lookups at 5,000 visitors against 170 (goal: ratio <= 2).
void BM_LookupsAt5000Vs170(benchmark::State& state) {
    auto small = MakeModel(170), large = MakeModel(5000);
    const LookupKeys smallKeys(*small, 170), largeKeys(*large, 5000);
    double ratio = 0;
    for (auto _ : state) ratio += LookupRound(*large, largeKeys) / LookupRound(*small, smallKeys);
    state.counters["ratio"] = ratio / static_cast<double>(state.iterations());
}

// The connection loss over 5,000 visitors and 300 operators (goal: <= 5 ms), beside the
// same loss over 170 visitors.
void BM_ConnectionLost5000(benchmark::State& state) {
    auto small = MakeModel(170, 300), large = MakeModel(5000, 300);
    double smallTime = 0, largeTime = 0;
    for (auto _ : state) {
        small->GridUpdateCache.Clear();
        large->GridUpdateCache.Clear();
        auto t0 = Clock::now();
        small->OnConnectionLost();
        auto t1 = Clock::now();
        large->OnConnectionLost();
        auto t2 = Clock::now();
        smallTime += Seconds(t1 - t0);
        largeTime += Seconds(t2 - t1);
    }
    state.counters["ratio_vs_170"] = largeTime / smallTime;
    state.counters["ms"] = largeTime * 1000 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ChatHtml1000);
BENCHMARK(BM_ChatHtmlIncremental5000)->Iterations(100);
BENCHMARK(BM_TextToHtmlLinear)->Iterations(3);
BENCHMARK(BM_SanitizeChatHtmlLinear)->Iterations(3);
BENCHMARK(BM_SanitizeVisitorLines)->Iterations(20);
BENCHMARK(BM_LookupsAt5000Vs170)->Iterations(3);
BENCHMARK(BM_ConnectionLost5000);
