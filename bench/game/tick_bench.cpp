// One simulation tick (move pass and dead pass) of the start world, idle and in battle.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "scenario.h"

namespace {

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void Tick(TGame& g) {
    g.Move();
    g.Dead();
    ++g.FrameCount;
}

int UnitCount(TGame& g) {
    int n = 0;
    for (int i = 0; i < g.Engine->GetCount(); ++i)
        if (dynamic_cast<TControlledUnit*>(g.Engine->GetItem(i))) ++n;
    return n;
}

// Arguments: player count, and whether every unit is ordered to the map centre. The battle is
// measured once the armies have met; each iteration is one tick.
void BM_Tick(benchmark::State& state) {
    const auto players = static_cast<std::uint8_t>(state.range(0));
    const bool battle = state.range(1) != 0;
    const std::size_t heapBefore = HeapInUse();
    auto game = vxscenario::MakeGame(players);
    if (battle)
        for (const TCommand& c : vxscenario::FrameCommands(*game, 0)) game->ExecuteCommand(c);
    for (int i = 0; i < (battle ? 220 : 5); ++i) Tick(*game);
    const std::size_t heapGame = HeapInUse() - heapBefore;
    const int unitsAtStart = UnitCount(*game);

    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Tick(*game);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["units_at_start"] = unitsAtStart;
    state.counters["units_at_end"] = UnitCount(*game);
    state.counters["median_ms_per_tick"] = median;
    state.counters["max_ms_per_tick"] = ms.back();
    state.counters["median_us_per_unit"] = median * 1000.0 / std::max(1, unitsAtStart);
    state.counters["game_heap_MB"] = static_cast<double>(heapGame) / (1 << 20);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024;
}

BENCHMARK(BM_Tick)
    ->ArgNames({"players", "battle"})
    ->ArgsProduct({{1, 4, 15}, {0, 1}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
