// A game run in a process of its own, for the replay tests: records a game of one player in
// the game window, or plays a replay back through the playback call. Prints what it saw.
//   shell_replay_run <program folder> record <ticks>
//   shell_replay_run <program folder> play <replay file> <ticks>
// Exit codes: 0 done, 1 an error box was shown, 2 the playback refused to start, 3 timeout.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "engine/game/engine_game.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "foundation/settings.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "shell/game_window.h"
#include "shell/shell_hooks_install.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/support/no_desktop_portal.h"
#include "tests/support/slowdown.h"

namespace {

// A host of one: what the input issues joins the next frame.
class TRecorder : public TController {
public:
    std::vector<TCommand> Pending;
    int Seq = 0, Commands = 0;

    void IssueCommand(const TCommand& Cmd) override {
        TCommand c = Cmd;
        c.Player = ::Game->LocalPlayer;
        c.Frame = Seq;
        Pending.push_back(c);
    }
    void ExecuteCommands() override {
        FrameHeader =
            TFrameHeader{Seq++, ::Game->Checksum(), static_cast<std::uint8_t>(Pending.size())};
        TController::ExecuteCommands();
        const std::vector<TCommand> frame = std::move(Pending);
        Pending.clear();
        for (const TCommand& c : frame) ExecuteCommand(c);
        Commands += static_cast<int>(frame.size());
    }
};

// The recorded player's input, by frame: select all, order them to a minimap point, then drag
// a rectangle over part of the view and order that group elsewhere.
void PlayInput(int frame) {
    switch (frame) {
        case 3:
            Form1->FormKeyDown(65, ssCtrl);
            break;
        case 6:
            Form1->FormMouseDown(Qt::RightButton, 0, 100, 400);
            break;
        case 12:
            Form1->FormMouseDown(Qt::LeftButton, 0, 200, 60);
            break;
        case 13:
            Form1->FormMouseMove(ssLeft, 420, 200);
            break;
        case 14:
            Form1->FormMouseUp(Qt::LeftButton, ssShift, 420, 200);
            break;
        case 15:
            Form1->FormMouseDown(Qt::RightButton, 0, 500, 100);
            break;
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    // No session bus for the test run: libdbus leaks a little when it fails to find one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (argc < 4) return 64;
    const std::string prog = argv[1], mode = argv[2];
    const bool record = mode == "record";
    const int ticks = std::atoi(argv[record ? 3 : 4]);
    vxtest::SkipDesktopPortal();
    QApplication app(argc, argv);
    InitDataFolders(prog);
    InitEventLog();
    InitSettings("normal");
    InstallShellHooks();

    int boxes = 0;
    vxapp::SetModalHook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            std::printf("box %s\n", box->text().toStdString().c_str());
        ++boxes;
        d.done(QDialog::Accepted);
    });

    TRecorder* recorder = nullptr;
    try {
        if (record) {
            recorder = new TRecorder();
            Controller = recorder;
            RandSeed = 20261215;
            RecordStartValues("Kleinmond", 1, 1, RandSeed);
            ::Game = new TGame("Kleinmond", 1, 1);
            Controller->StartGame();
        } else {
            StartReplayPlayback(argv[3]);
        }
    } catch (const std::exception& e) {
        std::printf("refused %s\n", e.what());
        delete Controller;
        return 2;
    }

    // Between two frames: the input of the frame to come, and the end after the last one.
    int seen = -1;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!Form1 || !::Game) return;
        const int frame = ::Game->FrameCount;
        if (boxes > 0) {
            Form1->close();
            return;
        }
        if (frame == seen) return;
        // A busy machine may run two frames before this timer comes round: no input is lost.
        if (record)
            for (int f = seen + 1; f <= frame; ++f) PlayInput(f);
        seen = frame;
        if (frame == ticks) {
            std::printf("checksum %d\n", ::Game->Checksum());
            Form1->close();
        }
    });
    driver.start();
    QTimer::singleShot(vxtest::LimitMs(60000), [] {
        std::printf("timeout\n");
        std::exit(3);
    });
    app.exec();

    if (recorder) std::printf("commands %d\n", recorder->Commands);
    std::fflush(stdout);
    delete Controller;
    Controller = nullptr;
    gltest::PinDriverLibraries();
    DoneSettings();
    DoneEventLog();
    DoneDataFolders();
    return boxes > 0 ? 1 : 0;
}
