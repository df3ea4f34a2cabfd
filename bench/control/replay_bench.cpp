// Verifying a recorded game: playback of a 10 000-tick four-player game with commands, every
// frame's checksum checked, no window. Items are ticks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "control/engine_gamecontrol.h"
#include "engine/game/engine_game.h"
#include "replay_fixture.h"

namespace {

constexpr int RecordedTicks = 10000;

// Recorded once per run; the same seed and script give the same replay every time.
vxcontrol::TDataSandbox& Recorded() {
    static std::unique_ptr<vxcontrol::TDataSandbox> sandbox = [] {
        auto s = std::make_unique<vxcontrol::TDataSandbox>(VX_SOURCE_DATA);
        vxcontrol::RecordScriptedGame("Orionarm", 4, RecordedTicks, 20261215u);
        vxcontrol::FreeController();
        return s;
    }();
    return *sandbox;
}

void BM_VerifyRecordedGame(benchmark::State& state) {
    const std::string path = Recorded().ReplayPath().string();
    std::int64_t commands = 0;
    for (auto _ : state) {
        StartReplayPlayback(path);
        auto& r = dynamic_cast<TReplayController&>(*Controller);
        for (int t = 0; t < RecordedTicks; ++t) {
            vxcontrol::Tick();
            commands += r.FrameHeader.Count;
        }
        r.ExecuteCommands();
        if (!r.EndOfReplay) state.SkipWithError("the replay did not end where it was recorded");
        benchmark::DoNotOptimize(::Game->Checksum());
        state.PauseTiming();
        vxcontrol::FreeController();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordedTicks);
    state.counters["commands"] = static_cast<double>(commands) / state.iterations();
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_VerifyRecordedGame)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
