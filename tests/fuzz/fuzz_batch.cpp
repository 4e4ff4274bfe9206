// Feeds arbitrary bytes to the walk of a long-poll batch (load, repair and retry, pass 1
// with its time stamps and skill lists, pass 2 with every message class and the group
// classes) and to the single-message parse of a login receipt. Any crash, leak or
// sanitizer report is a finding; the parse errors the protocol defines are not. The walk
// itself must never end with an error: a node it cannot read is skipped alone, and every
// message it delivers comes from an element whose time stamp it read. The split of a reply
// that does not load gives its pieces in order, each inside the text and none overlapping
// another, only the last one cut short, and reads the text a bounded number of times over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "platform/ProgramFolder.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/ElementSplitter.h"
#include "protocol/down/LoginReceipt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The walk logs every reply it gets. The log goes to a folder that does not exist, so
    // the lines are dropped instead of filling the disk during a long run.
    Kestrum::Platform::SetProgramFolder("/nonexistent/velquin-fuzz-batch/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string reply = input;
    Kestrum::Velquin::DownBatchCollector batch("http://fuzz");
    batch.Collect(reply);
    if (batch.error || batch.items.size() > batch.timeStamps) {
        std::fprintf(stderr, "the walk %s:\n%s\n",
                     batch.error ? ("ended with an error: " + *batch.error).c_str()
                                 : "delivered a message without a time stamp",
                     input.c_str());
        __builtin_trap();
    }

    using Kestrum::Velquin::ElementSplitter;
    ElementSplitter splitter(input);
    const auto pieces = splitter.Split([](std::string_view span) { return span.size() % 2 == 0; });
    size_t end = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t at = static_cast<size_t>(pieces[i].text.data() - input.data());
        const bool cut = pieces[i].kind == ElementSplitter::Kind::kCutShort;
        if (at < end || at + pieces[i].text.size() > input.size() || pieces[i].text.empty() ||
            (cut && i + 1 != pieces.size())) {
            std::fprintf(stderr, "piece %zu of the split is out of place:\n%s\n", i, input.c_str());
            __builtin_trap();
        }
        end = at + pieces[i].text.size();
    }
    constexpr size_t kReadsOfTheText = 24;
    if (splitter.BytesRead() > kReadsOfTheText * size + 64) {
        std::fprintf(stderr, "the split read %zu bytes of %zu:\n%s\n", splitter.BytesRead(), size,
                     input.c_str());
        __builtin_trap();
    }

    Kestrum::Velquin::LoginReceipt receipt;
    try {
        receipt.Restore(input);
    } catch (const std::exception&) {
        // A document without a message element or a receipt with bad numbers.
    }
    return 0;
}
