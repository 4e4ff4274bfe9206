// Masking secrets in a long log text (a whole reply) against a plain copy of the same
// bytes: the masking stays linear in the text's length, also for text with many key starts
// and no "=" (an HTML or plain-text page from a proxy), which used to take time growing with
// the square of the length, and for a batch with many "=". The "mask/copy" counter is the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "util/SecretMask.h"

namespace {

// Plain text with blanks and colons (key starts) and no "=".
std::string PlainPage(size_t size) {
    static const char* const kPieces[] = {"Proxy error: the page cannot be shown ", "请稍后再试 ",
                                          "time: 10:21:05 ", "host: a.example "};
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % 4];
    s.resize(size);
    return s;
}

// A long-poll batch: elements with many attributes, so many "=".
std::string Batch(size_t size) {
    std::string s = "<msgs>";
    for (int i = 0; s.size() < size; ++i)
        s += "<m tm=\"17000000" + std::to_string(i) +
             "\" tp=\"802\" vid=\"V2024\" vna=\"访客\" ip=\"202.96.134.1\" "
             "enterUrl=\"http://shop.example.com/item?id=5&amp;from=ad\" ckid=\"ck1\"/>";
    s.resize(size);
    return s;
}

void MaskOverCopy(benchmark::State& state, const std::string& text,
                  std::string (*masker)(std::string_view) = &Kestrum::Velquin::MaskSecrets) {
    using Clock = std::chrono::steady_clock;
    Clock::duration copy{}, mask{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string copied(text);
        benchmark::DoNotOptimize(copied.data());
        auto t1 = Clock::now();
        std::string masked = masker(text);
        benchmark::DoNotOptimize(masked.data());
        auto t2 = Clock::now();
        copy += t1 - t0;
        mask += t2 - t1;
    }
    state.counters["mask/copy"] =
        std::chrono::duration<double>(mask).count() / std::chrono::duration<double>(copy).count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_MaskPlainTextOverCopy(benchmark::State& state) {
    MaskOverCopy(state, PlainPage(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_MaskPlainTextOverCopy)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

void BM_MaskReplyOverCopy(benchmark::State& state) {
    MaskOverCopy(state, Batch(static_cast<size_t>(state.range(0))), &Kestrum::Velquin::MaskReply);
}
BENCHMARK(BM_MaskReplyOverCopy)->Arg(175 << 10);

void BM_MaskBatchOverCopy(benchmark::State& state) {
    MaskOverCopy(state, Batch(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_MaskBatchOverCopy)->Arg(175 << 10)->Arg(4 << 20);

}  // namespace
