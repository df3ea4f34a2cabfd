// The main pass's object drawing under the real context (Mesa's software renderer in test
// runs): units through the model's draw pass, a crystal moon's sphere, and the start world of
// four players seen over player 1's quarter. Each iteration ends with glFinish, so the figure
// includes the rasterisation.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "engine/render/primitives.h"
#include "engine/render/render_context.h"
#include "engine/render/views.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"

namespace {

std::unique_ptr<TGame> MakeGame(std::uint8_t players) {
    auto game = TGame::CreateBlank(300, 300, players, 1);
    auto type = std::make_unique<TUnitTypeDescriptor>();
    type->Name = "Bench";
    type->Radius = 0.5f;
    game->UnitTypes.push_back(std::move(type));
    return game;
}

void SeeEverything(TGame& game) {
    for (int x = 0; x <= game.Width; ++x)
        for (int y = 0; y <= game.Height; ++y) game.LocalPlayerState->VisibilityAt(x, y) = 2;
}

void DrawMainPass(TGame& game) {
    ClearScreen();
    SetupSceneView();
    game.Engine->Draw();
    game.Engine->AlphaDraw();
    glFinish();
}

// N units packed into the view at distance 30, every one drawn.
void BM_UnitsInView(benchmark::State& state) {
    auto game = MakeGame(1);
    ::Game = game.get();
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int i = 0; i < n; ++i) {
        auto* u = NewObject<TControlledUnit>(game.get(), std::uint8_t{1}, game->UnitTypes[0].get());
        u->X = static_cast<float>(135 + 30.0 * (i % side) / side);
        u->Y = static_cast<float>(142 + 16.0 * (i / side) / side);
        u->Selected = i % 4 == 0;
    }
    SeeEverything(*game);
    game->LocalPlayerState->ViewX = game->LocalPlayerState->ViewY = 150;
    CameraPitch = 30;
    CameraDistance = 30;
    for (auto _ : state) DrawMainPass(*game);
    ::Game = nullptr;
}
BENCHMARK(BM_UnitsInView)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_Sphere(benchmark::State& state) {
    auto game = MakeGame(1);
    ::Game = game.get();
    game->LocalPlayerState->ViewX = game->LocalPlayerState->ViewY = 150;
    CameraPitch = 30;
    CameraDistance = 12;
    for (auto _ : state) {
        ClearScreen();
        SetupSceneView();
        glTranslatef(150, 150, 0);
        DrawSphere();
        glFinish();
    }
    ::Game = nullptr;
}
BENCHMARK(BM_Sphere)->Unit(benchmark::kMillisecond);

// The start world of four players (800 units, two moons), the camera over player 1's quarter
// at the game's start settings.
void BM_StartWorldMainPass(benchmark::State& state) {
    RandSeed = 12345;
    auto game = MakeGame(4);
    BuildStartWorld(*game);
    ::Game = game.get();
    SeeEverything(*game);
    game->LocalPlayerState->ViewX = game->LocalPlayerState->ViewY = 40;
    CameraPitch = 30;
    CameraDistance = 12;
    for (auto _ : state) DrawMainPass(*game);
    ::Game = nullptr;
}
BENCHMARK(BM_StartWorldMainPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "this benchmark needs an X display\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    const auto prog =
        std::filesystem::temp_directory_path() / ("vx_bench_objects_" + std::to_string(::getpid()));
    std::filesystem::create_directories(prog);
    std::filesystem::create_directory_symlink(VX_DATA_DIR, prog / "Data");
    InitDataFolders(prog.string() + "/");
    InitEventLog();
    QWindow window;
    window.resize(1024, 768);
    window.show();
    for (int i = 0; i < 200 && !window.isExposed(); ++i)
        QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
    InitGraphics(&window);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    benchmark::RunSpecifiedBenchmarks();
    DeinitGraphics();
    DoneEventLog();
    DoneDataFolders();
    std::filesystem::remove_all(prog);
    benchmark::Shutdown();
    return 0;
}
