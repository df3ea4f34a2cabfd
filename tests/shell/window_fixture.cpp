/*
 * Gives each shell test a game window on a throwaway program folder whose Data folder is a symlink
 * to VX_DATA_DIR. SetUp brings up the foundation services and the shell hooks, installs a
 * TTestController as the global Controller and writes two small maps. TearDown takes all of that
 * down again, roughly in the reverse order. Between the two, StartGame creates ::Game and the
 * window, and tests then drive frames themselves through Frame, or process Qt events through Pump
 * and PumpUntil while modal boxes are answered by AnswerBoxes.
 */
#include "tests/shell/window_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "control/replay_start.h"
#include "engine/game/engine_game.h"
#include "engine/render/render_context.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "foundation/settings.h"
#include "platform/app/application.h"
#include "platform/core/keystate.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"
#include "shell/shell_hooks_install.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/support/slowdown.h"

namespace shelltest {

namespace fs = std::filesystem;

// Swapping Issued into a local list first means that any command issued while this frame runs
// lands in a fresh Issued and waits for the next frame.
void TTestController::ExecuteCommands() {
    if (OnExecute) OnExecute();
    std::vector<TCommand> frame;
    if (ExecuteIssued) frame.swap(Issued);
    // The header stores the frame number before it is incremented, the game's checksum and the
    // command count; the first frame is numbered 0.
    FrameHeader =
        TFrameHeader{Frames++, ::Game->Checksum(), static_cast<std::uint8_t>(frame.size())};
    // The base step runs before this frame's commands, and each command is then stamped with the
    // local player, whatever player the input gave it.
    TController::ExecuteCommands();
    for (TCommand& c : frame) {
        c.Player = ::Game->LocalPlayer;
        ExecuteCommand(c);
    }
}

void WindowFixture::SetUp() {
    // No session bus for the test run: libdbus leaks a little when it fails to find one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    fs::create_directories(tmp.path() / "prog");
    // The program folder must hold its Data link before InitDataFolders(prog) reads it; the event
    // log and the settings come up only after the folders.
    fs::create_directory_symlink(VX_DATA_DIR, tmp.path() / "prog" / "Data");
    InitDataFolders(prog);
    InitEventLog();
    InitSettings("normal");
    InstallShellHooks();
    keystate::ReleaseAll();
    // The typed pointer and the global Controller name one object, and TearDown deletes it once,
    // through Controller.
    controller = new TTestController();
    Controller = controller;
    WriteMap("Quadrat", 100, 100);
    WriteMap("Breit", 200, 100);
}

void WindowFixture::TearDown() {
    // Pump(0) still makes one pass of its loop, so events and deferred deletions left by the
    // window are handled before the lobby and the controller go.
    if (Form1) delete Form1;
    Pump(0);
    FreeLobby();
    delete Controller;
    Controller = nullptr;
    controller = nullptr;
    gltest::PinDriverLibraries();
    keystate::ReleaseAll();
    DoneSettings();
    DoneEventLog();
    DoneDataFolders();
}

void WindowFixture::WriteMap(const std::string& name, int width, int height) {
    tmp.write("prog/UserFiles/Maps/" + name + ".vxm",
              "<Map><Informations><Width>" + std::to_string(width) + "</Width><Height>" +
                  std::to_string(height) + "</Height></Informations><Objects/></Map>");
}

void WindowFixture::StartGame(const std::string& map, bool stopTimer) {
    // The fixed seed is recorded with the start values before the game is created from them.
    RandSeed = 4711;
    RecordStartValues(map, 1, 1, RandSeed);
    ::Game = new TGame(map, 1, 1);
    Controller->StartGame();
    // A failing ASSERT returns only from this helper; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_NE(Form1, nullptr);
    if (stopTimer) Form1->Timer1.stop();
    PumpUntil([] { return Form1 && Form1->isExposed(); });
}

void WindowFixture::Frame() {
    // Runs one frame's timer step now, without waiting for Timer1, which StartGame normally stops.
    vxapp::Guarded([] { Form1->DoTimer(); });
}

void WindowFixture::Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // The do-while makes at least one pass even for ms 0. Each pass processes events for up to 5
    // ms and then delivers DeferredDelete events, so objects released with deleteLater are
    // destroyed here as well.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

bool WindowFixture::PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // done is tested before every pass, so a condition that already holds returns true without
    // pumping. The limit scales with the build: the default 10000 with a Slowdown of 3 allows
    // 30000 ms.
    while (!done()) {
        if (t.elapsed() > vxtest::LimitMs(ms)) return false;
        Pump(5);
    }
    return true;
}

void WindowFixture::ResizeClient(int width, int height) {
    Form1->resize(width, height);
    // The result of PumpUntil is dropped; a size the window system never applies simply ends the
    // wait at the limit.
    PumpUntil([&] { return Form1->width() == width && Form1->height() == height; });
}

std::vector<ShownBox> WindowFixture::AnswerBoxes(const std::function<void()>& action, int waitMs) {
    std::vector<ShownBox> boxes;
    // The poll timer fires only while events are processed, inside the modal loop that action
    // opens or inside the Pump below. It is destroyed on return, so it cannot answer boxes shown
    // later.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The box's contents are read before OK is clicked, since the click closes it.
        boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                         static_cast<int>(box->buttons().size())});
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    if (waitMs > 0) Pump(waitMs);
    return boxes;
}

std::vector<std::string> WindowFixture::LogOf(const std::string& category) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines())
        if (line.rfind(category + "\t", 0) == 0) out.push_back(line);
    return out;
}

}  // namespace shelltest
