// The entry of every Google Benchmark program here: the heap is set up as the console sets
// it at start, through the same function, before anything is measured.
#include <benchmark/benchmark.h>

#include "platform/HeapPolicy.h"

int main(int argc, char** argv) {
    Kestrum::Platform::UseSteadyHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
