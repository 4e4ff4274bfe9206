// The entry of every Google Benchmark program here: the heap is set up as the console sets
// it at start, through the same function, before anything is measured. A benchmark that
// reports an error (a failed request, a setup that did not come up) makes the program end
// with status 1, so a smoke run of the benchmarks fails on it instead of printing a line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/HeapPolicy.h"

namespace {

// The console output the library prints by default (colour on a terminal only), counting
// the runs that ended in an error.
class ErrorCountingReporter : public benchmark::ConsoleReporter {
public:
    ErrorCountingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports)
            if (run.error_occurred) ++errors_;
        ConsoleReporter::ReportRuns(reports);
    }
    int Errors() const { return errors_; }

private:
    int errors_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Kestrum::Platform::UseSteadyHeap();
    // Another output format asked for on the command line keeps the library's own reporter.
    bool ownFormat = false;
    for (int i = 1; i < argc; ++i)
        ownFormat = ownFormat || std::strncmp(argv[i], "--benchmark_format", 18) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int errors = 0;
    if (ownFormat) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        ErrorCountingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        errors = reporter.Errors();
    }
    benchmark::Shutdown();
    return errors == 0 ? 0 : 1;
}
