// Throughput of the chat-HTML builders against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"

namespace {

constexpr size_t kLine = 1024;
constexpr size_t kTranscript = 64 * 1024;

// Typed chat text: words, punctuation, a link now and then, Chinese text, line breaks.
std::string TypedText(size_t size) {
    static const char* const kPieces[] = {
        "您好，请问有什么可以帮您？ ",
        "see http://www.example.com/p?a=1&b=2 for details ",
        "price < 100 & size > 2 ",
        "订单号 20240101-889 已发货\n",
        "ok, thanks! ",
    };
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % 5];
    s.resize(size);
    return s;
}

// A chat transcript as the console stores it: styled lines with links and pictures.
std::string ChatHtml(size_t size) {
    static const char* const kPieces[] = {
        "<span style='font-size:11pt;font-weight:bold;color:#0000FF'>访客 10:21:05</span><br>",
        "<span style=';font-size:10pt;font-family:宋体;color:#000000;'>您好&nbsp;请问"
        "<a href='http://www.example.com/a?b=1&amp;c=2' target='_blank'>链接</a></span><br>",
        "<font color=\"red\" size=\"3\"><b>注意</b> price &lt; 100</font><br>",
        "<img src=\"http://www.example.com/face/1.gif\" onerror=\"x()\"><p>段落</p>",
    };
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % 4];
    return s;
}

void Report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The baseline: copying the same bytes.
void BM_Copy(benchmark::State& state) {
    const std::string in = ChatHtml(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(in.size(), '\0');
        std::memcpy(copy.data(), in.data(), in.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state, in.size());
}

void BM_TextToHtml(benchmark::State& state) {
    const std::string in = TypedText(static_cast<size_t>(state.range(0)));
    Kestrum::Velquin::FontAttributes font;
    font.name = "宋体";
    for (auto _ : state) benchmark::DoNotOptimize(Kestrum::Velquin::TextToHtml(in, font, true));
    Report(state, in.size());
}

void BM_SanitizeChatHtml(benchmark::State& state) {
    const std::string in = ChatHtml(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kestrum::Velquin::SanitizeChatHtml(in));
    Report(state, in.size());
}

}  // namespace

BENCHMARK(BM_Copy)->Arg(kLine)->Arg(kTranscript);
BENCHMARK(BM_TextToHtml)->Arg(kLine)->Arg(kTranscript);
BENCHMARK(BM_SanitizeChatHtml)->Arg(kLine)->Arg(kTranscript);
