// The whole frame's drawing at 1024 x 768 on the machine's OpenGL (Mesa's software renderer
// under Xvfb here) for the start worlds of 4 players (800 units) and 15 players (3000 units), at
// the detail levels minimal, low (no Miniscene) and normal (with it); and the fog image's rewrite
// and upload alone on a 300 x 300 map. Needs an X display.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "engine/game/view_state.h"
#include "engine/render/fog_display.h"
#include "engine/render/frame.h"
#include "engine/render/layers.h"
#include "engine/render/render_context.h"
#include "engine/render/views.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "foundation/settings.h"

namespace {

// One window with the game's context for the whole run; left to the process's end on purpose.
struct Stage {
    int argc = 1;
    char name[16] = "bench_frame";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QWindow> window;
    bool ok = false;

    Stage() {
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
        if (!std::getenv("DISPLAY")) return;
        app = std::make_unique<QGuiApplication>(argc, argv);
        InitDataFolders(VX_PROGRAM_DIR);
        InitEventLog();
        window = std::make_unique<QWindow>();
        window->resize(1024, 768);
        window->show();
        for (int i = 0; i < 200 && !window->isExposed(); ++i)
            QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
        InitGraphics(window.get());
        ok = true;
    }
};

Stage* TheStage() {
    static Stage* stage = new Stage();
    return stage;
}

// The host's start: the shipped four-player map, the start world, a few ticks for the sight
// stamps, and the camera over player 1's units.
std::unique_ptr<TGame> StartedGame(std::uint8_t players) {
    RandSeed = 20261215u;
    auto g = std::make_unique<TGame>("Orionarm", players, 1);
    BuildStartWorld(*g);
    for (int i = 0; i < 3; ++i) {
        g->Move();
        g->Dead();
    }
    g->LocalPlayerState->ViewX = g->LocalPlayerState->ViewY = 60;
    g->LocalPlayerState->EventX = g->LocalPlayerState->EventY = 60;
    return g;
}

void BM_Frame(benchmark::State& state) {
    Stage* stage = TheStage();
    if (!stage->ok) {
        state.SkipWithError("needs an X display");
        return;
    }
    static const char* const levels[] = {"minimal", "low", "normal"};
    InitSettings(levels[state.range(1)]);
    auto g = StartedGame(static_cast<std::uint8_t>(state.range(0)));
    ::Game = g.get();
    CameraPitch = 30;
    CameraDistance = 12;
    DrawGameFrame();  // the first frame leaves the view that the fog update needs
    for (auto _ : state) {
        DrawGameFrame();
        glFinish();
    }
    ::Game = nullptr;
    state.counters["units"] = static_cast<double>(g->PlayerCount) * 200;
    DoneSettings();
}
// Players; detail 0 minimal (no background, no Miniscene), 1 low (background), 2 normal
// (background and Miniscene; high and maximal draw the same).
BENCHMARK(BM_Frame)
    ->ArgNames({"players", "detail"})
    ->ArgsProduct({{4, 15}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One step of the normal-detail frame of 4 players alone, each finished before the clock stops,
// to show which of them dominate the whole frame's time.
void BM_FrameStep(benchmark::State& state) {
    Stage* stage = TheStage();
    if (!stage->ok) {
        state.SkipWithError("needs an X display");
        return;
    }
    InitSettings("normal");
    auto g = StartedGame(4);
    ::Game = g.get();
    CameraPitch = 30;
    CameraDistance = 12;
    DrawGameFrame();
    DrawGameFrame();
    const auto sceneView = [] {
        SetupSceneView();
        glDepthMask(GL_TRUE);
    };
    const auto overlay = [] {
        SetupSceneView();
        SetupOverlayView();
        glEnable(GL_BLEND);
    };
    const auto sprites = [&g] {
        g->Engine->Draw();
        glDepthMask(GL_FALSE);
        g->Engine->AlphaDraw();
    };
    struct Step {
        const char* name;
        std::function<void()> setup, draw;
    };
    const Step steps[] = {
        {"clear", [] {}, ClearScreen},
        {"background", sceneView, DrawBackground},
        {"grid",
         [] {
             SetupSceneView();
             glDisable(GL_DEPTH_TEST);
         },
         DrawGrid},
        {"sprites", sceneView, sprites},
        {"fog layer",
         [] {
             SetupSceneView();
             glDepthMask(GL_FALSE);
         },
         DrawFogLayer},
        {"minimap", overlay, DrawMinimap},
        {"panel",
         [] {
             SetupSceneView();
             SetupOverlayView();
         },
         DrawInterfacePanel},
        {"markers", overlay, DrawMinimapMarkers},
        {"fog update", [] {}, UpdateFogTexture},
        {"present", [] {}, PresentFrame},
    };
    const Step& step = steps[state.range(0)];
    state.SetLabel(step.name);
    for (auto _ : state) {
        state.PauseTiming();
        step.setup();
        glFinish();
        state.ResumeTiming();
        step.draw();
        glFinish();
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ::Game = nullptr;
    DoneSettings();
}
BENCHMARK(BM_FrameStep)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UpdateFogTexture(benchmark::State& state) {
    Stage* stage = TheStage();
    if (!stage->ok) {
        state.SkipWithError("needs an X display");
        return;
    }
    auto g = TGame::CreateBlank(300, 300, 4, 1);
    ::Game = g.get();
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 300; ++y)
            g->LocalPlayerState->VisibilityAt(x, y) = static_cast<std::uint16_t>((x + y) % 3);
    VisibleMaxX = VisibleMaxY = 1;
    for (auto _ : state) {
        UpdateFogTexture();
        glFinish();
    }
    ::Game = nullptr;
}
BENCHMARK(BM_UpdateFogTexture)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
