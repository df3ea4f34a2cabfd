#include "shell/game_window.h"

#include <GL/gl.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <utility>

#include "control/engine_gamecontrol.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "engine/game/view_state.h"
#include "engine/render/frame.h"
#include "engine/render/graphic_card_info.h"
#include "engine/render/render_context.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/helpers.h"
#include "platform/app/application.h"
#include "platform/app/destroy_watch.h"
#include "platform/core/errors.h"
#include "platform/core/keystate.h"
#include "shell/frame_caption.h"
#include "shell/interface_lobby.h"
#include "shell/window_geometry.h"

TForm1* Form1 = nullptr;
bool InFrame = false;

namespace {

constexpr int kLeft = 309, kTop = 256, kWidth = 696, kHeight = 480;
constexpr int kFrameInterval = 50;

// The window whose ExceptionHandler is the application's exception event, if any, and the
// event it replaced, which is back once that window is destroyed.
TForm1* HandlerOwner = nullptr;
vxapp::ExceptionHandler HandlerBefore;

TGame& RunningGame() {
    if (!::Game) throw Exception("No game is running");
    return *::Game;
}

TPlayer& LocalPlayerOf(TGame& g) {
    if (!g.LocalPlayerState) throw ERangeError();
    return *g.LocalPlayerState;
}

TController& RunningController() {
    if (!Controller) throw Exception("No controller");
    return *Controller;
}

// Clears InFrame however the frame ends, so that a later game window runs its frames.
struct FrameGuard {
    FrameGuard() { InFrame = true; }
    ~FrameGuard() { InFrame = false; }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
};

}  // namespace

TForm1::TForm1() {
    Form1 = this;
    setObjectName("Form1");
    setTitle("Vantorix");
    PlaceOuterGeometry(*this, kLeft, kTop, kWidth, kHeight);
    Timer1.setObjectName("Timer1");
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(kFrameInterval);
    QObject::connect(&Timer1, &QTimer::timeout, this,
                     [this] { vxapp::Guarded([this] { DoTimer(); }); });
    // Destroyed by another X client, it takes the close path: the lobby comes back, or a
    // playback ends, instead of the game running on with nothing on the screen.
    new vxapp::TDestroyWatch(*this, [this] {
        QCloseEvent close;
        QCoreApplication::sendEvent(this, &close);
    });
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    vxapp::ExceptionHandler before =
        vxapp::SetExceptionHandler([this](const std::exception& e) { ExceptionHandler(e); });
    // A window that replaces a live one leaves the event from before both as the one to restore.
    if (!HandlerOwner) HandlerBefore = std::move(before);
    HandlerOwner = this;
    InitGraphics(this);
    CameraPitch = 30;
    CameraDistance = 12;
    WriteGraphicCardInfo(ResolveDataFile("GraphicCardInfo.txt"));  // a failed report is no failure
    BuildStartWorld(RunningGame());
    Timer1.start();
}

void TForm1::DoTimer() {
    if (InFrame) return;
    FrameGuard guard;
    TGame& g = RunningGame();
    TPlayer& p = LocalPlayerOf(g);
    if (IsKeyDown(VK_RIGHT, true)) p.ViewX = p.ViewX + 1.0;
    if (IsKeyDown(VK_LEFT, true)) p.ViewX = p.ViewX - 1.0;
    if (IsKeyDown(VK_UP, true)) p.ViewY = p.ViewY - 1.0;
    if (IsKeyDown(VK_DOWN, true)) p.ViewY = p.ViewY + 1.0;

    CurrentStep = "Timer";
    Log("Status", 4, "Beginning Frame " + std::to_string(g.FrameCount));
    const std::uint32_t t0 = TickCount();
    CurrentStep = "ExecuteCommands";
    const QPointer<TForm1> self(this);
    RunningController().ExecuteCommands();
    // The controller's wait pumps messages: a new game may have replaced this window meanwhile,
    // or the player closed it.
    if (!self || replaced_ || ended_) return;
    TGame& game = RunningGame();
    CurrentStep = "game.move";
    game.Move();
    CurrentStep = "game.dead";
    game.Dead();
    const std::uint32_t t1 = TickCount();

    if (RenderRC && RenderDC) RenderRC->makeCurrent(RenderDC);
    DrawGameFrame();
    viewReady_ = true;
    const std::uint32_t t2 = TickCount();
    setTitle(QString::fromStdString(FrameCaption(t1 - t0, t2 - t1, glGetError()) +
                                    ControllerCaptionSuffix()));

    CurrentStep = "Timer finished";
    game.FrameCount = checked::add(game.FrameCount, std::int32_t{1});
}

void TForm1::ExceptionHandler(const std::exception& E) {
    Timer1.stop();
    try {
        Log("Except", 5, E.what());
    } catch (const std::exception&) {
        // A log that cannot be written must not hide the failure from the player.
    }
    ShowStandardErrorBox(E.what());
}

void ShowStandardErrorBox(const std::string& Message) {
    vxapp::ShowException(Message);  // the box adds the full stop
}

void TForm1::FormClose() {
    Timer1.stop();
    if (Controller) Controller->GameWindowClosed();  // a frame of this game may be waiting
    deleteLater();
    if (lobbyform) lobbyform->show();
}

void TForm1::FormDestroy() {
    Timer1.stop();
    if (RenderDC == this) DeinitGraphics();
    if (HandlerOwner == this) {
        vxapp::SetExceptionHandler(std::exchange(HandlerBefore, {}));
        HandlerOwner = nullptr;
    }
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::EndNow() {
    replaced_ = true;
    FormDestroy();
    if (ended_) return;
    ended_ = true;
    setVisible(false);
    deleteLater();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window stays created until it is freed, so that OpenGL shuts down on a live surface.
    event->ignore();
    if (ended_) return;
    ended_ = true;
    vxapp::Guarded([this] { FormClose(); });
    setVisible(false);
    // Without a lobby (replay playback) this was the program's only window.
    if (!lobbyform) QCoreApplication::exit(0);
}

void TForm1::exposeEvent(QExposeEvent* event) {
    QWindow::exposeEvent(event);
    // The frame's thickness is known once the window system has framed the window.
    if (isExposed()) FitFrame();
}

void TForm1::FitFrame() {
    // A full-screen window has the screen's size; a fit to the frame it had before, which a
    // window manager may still report, would shrink it out of that state.
    if (windowStates() & Qt::WindowFullScreen) fitted_ = true;
    if (!fitted_) fitted_ = FitOuterSize(*this, kWidth, kHeight);
}

void TForm1::focusOutEvent(QFocusEvent* event) {
    QWindow::focusOutEvent(event);
    keystate::ReleaseAll();  // a key released in another window sends us no release
}

void CreateGameWindow() {
    auto* window = new TForm1();
    try {
        window->FormCreate();
    } catch (...) {
        delete window;
        throw;
    }
    window->show();
    window->FitFrame();
}
