// One simulation tick (move pass and dead pass) of the start world, idle and in battle.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"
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

// The game a host starts: the shipped map and unit types, then the start world. The four-player
// map has a start element for each of its players, so it loads for four players or more; one
// player plays on the small map.
std::unique_ptr<TGame> StartedGame(std::uint8_t players) {
    static const bool folders = [] {
        InitDataFolders(VX_PROGRAM_DIR);
        return true;
    }();
    (void)folders;
    RandSeed = 20261215u;
    auto g = std::make_unique<TGame>(players >= 4 ? "Orionarm" : "Kleinmond", players, 1);
    BuildStartWorld(*g);
    return g;
}

// Every player selects all its units and orders them to the map centre.
void OrderToCentre(TGame& g) {
    for (int p = 1; p <= g.PlayerCount; ++p) {
        TCommand c;
        c.Player = static_cast<std::uint8_t>(p);
        c.Kind = cmdSelectAll;
        g.ExecuteCommand(c);
        c.Kind = cmdMoveTo;
        c.Param2 = g.Width / 2.0f;
        c.Param3 = g.Height / 2.0f;
        g.ExecuteCommand(c);
    }
}

// Arguments: player count, and whether every unit is ordered to the map centre. The battle is
// measured once the armies have met (the tick given as third argument); each iteration is one
// tick.
void BM_Tick(benchmark::State& state) {
    const auto players = static_cast<std::uint8_t>(state.range(0));
    const bool battle = state.range(1) != 0;
    const std::size_t heapBefore = HeapInUse();
    auto game = StartedGame(players);
    if (battle) OrderToCentre(*game);
    for (int i = 0; i < (battle ? state.range(2) : 5); ++i) Tick(*game);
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
    ->ArgNames({"players", "battle", "from"})
    ->Args({1, 0, 0})
    ->Args({4, 0, 0})
    ->Args({15, 0, 0})
    ->Args({1, 1, 400})
    ->Args({4, 1, 400})
    ->Args({15, 1, 400})
    ->Args({4, 1, 800})
    ->Args({15, 1, 800})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// Re-registration alone: N registered objects stacked in one sector cell, each tick taking every
// one out of the cell's list and pushing it back at the head, in creation order.
void BM_StackedCell(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    auto game = TGame::CreateBlank(100, 100, 1, 1);
    for (int i = 0; i < n; ++i) {
        auto* o = NewObject<TRegisteredObject>(game.get(), std::uint8_t{1});
        o->X = 52.0f + static_cast<float>(i % 50) * 0.1f;
        o->Y = 57.0f + static_cast<float>(i / 50 % 20) * 0.1f;
    }
    game->Move();
    for (auto _ : state) game->Move();
    state.counters["objects"] = n;
    state.counters["seconds_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_StackedCell)->Arg(100)->Arg(1600)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The fixed scenario of the determinism checks (its own unit type), for comparison.
void BM_ScenarioTick(benchmark::State& state) {
    auto game = vxscenario::MakeGame(static_cast<std::uint8_t>(state.range(0)));
    for (const TCommand& c : vxscenario::FrameCommands(*game, 0)) game->ExecuteCommand(c);
    for (int i = 0; i < 220; ++i) Tick(*game);
    for (auto _ : state) Tick(*game);
}
BENCHMARK(BM_ScenarioTick)->Arg(4)->Arg(15)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
