// Cost of one log line as the log grows: it must stay flat, since the frame loop logs every frame.
#include <benchmark/benchmark.h>

#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string Line = "Beginning Frame 123456";

// Per-line cost after `range(0)` lines are already in the log.
void BM_LogLineAfter(benchmark::State& state) {
    vxtest::TempDir tmp;
    UserFilesPath = tmp.path().string() + "/";
    InitEventLog();
    CurrentStep = "Execute Commands";
    for (int64_t i = 0; i < state.range(0); ++i) Log("Status", 4, Line);
    for (auto _ : state) Log("Status", 4, Line);
    state.counters["lines_before"] = static_cast<double>(state.range(0));
    DoneEventLog();
    UserFilesPath.clear();
}
BENCHMARK(BM_LogLineAfter)->Arg(0)->Arg(10'000)->Arg(50'000)->Arg(100'000)->Iterations(20'000);

// A whole run of 100 000 lines, reported per line.
void BM_Log100kLines(benchmark::State& state) {
    vxtest::TempDir tmp;
    UserFilesPath = tmp.path().string() + "/";
    for (auto _ : state) {
        InitEventLog();
        for (int i = 0; i < 100'000; ++i) Log("Status", 4, Line);
        DoneEventLog();
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
    UserFilesPath.clear();
}
BENCHMARK(BM_Log100kLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
