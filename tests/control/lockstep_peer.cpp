// One peer of a network game for the lockstep tests: the real lockstep controller, lobby and game
// window, with commands issued from a timer as the input handlers would issue them.
//
//   lockstep_peer PROGDIR host JOINERS FRAMES
//   lockstep_peer PROGDIR join ADDRESS FRAMES [DESYNC_AT]
//
// PROGDIR holds Data (with one map, so the lobby's list offers only it). The host starts once
// JOINERS joiners are in. Every peer stops running frames after FRAMES and writes
// PROGDIR/result.txt: "frames N", "checksum C" and any error the game window reported
// ("error TEXT (step STEP) at FRAME"). A joiner given DESYNC_AT nudges one of its units before that
// frame, so its state differs from the host's from there on. After an error a peer ends 100 ms
// later, or with VX_PEER_STAY_AFTER_ERROR set once its connection to the host has ended.
// While it runs, PROGDIR/lobby.txt holds the lobby as it stands: "visible" or "hidden", then its
// Messages line by line, replaced whole on every change, so that a test can wait for a line and
// read the visibility that came with it. With VX_PEER_START_FILE set, the host also waits for that
// file to exist before it starts, so that a test can do something in between. VX_PEER_ORDER_MS
// sets the interval of the order timer in ms (0: no orders at all, an idle game of heartbeats
// only); unset, the host orders every 70 ms and a joiner every 45 ms.

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "control/engine_network.h"
#include "engine/game/engine_game.h"
#include "foundation/eventlog.h"
#include "foundation/foundation.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/app/x_platform.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"
#include "shell/shell_hooks_install.h"
#include "tests/platform/image/gl_driver_pin.h"
#include "tests/support/no_desktop_portal.h"

namespace {

std::string ProgDir;
std::int32_t Frames = 0;
std::int32_t DesyncAt = -1;
std::string Error;
std::int32_t ErrorFrame = -1;
bool Finished = false;
bool StayAfterError = false;  // VX_PEER_STAY_AFTER_ERROR: end with the host's connection instead

void WriteResult() {
    std::ofstream out(ProgDir + "result.txt");
    out << "frames " << (::Game ? ::Game->FrameCount : -1) << "\n";
    out << "checksum " << (::Game ? ::Game->Checksum() : 0) << "\n";
    if (!Error.empty()) out << "error " << Error << " at " << ErrorFrame << "\n";
}

// Rewrites lobby.txt when the lobby's visibility or Messages have changed. Both go into one file,
// renamed into place, so a reader never sees half of it, nor lines with a visibility of another
// moment.
void WriteLobbyState() {
    static std::string written;
    if (!lobbyform) return;
    const std::string state = std::string(lobbyform->isVisible() ? "visible" : "hidden") + "\n" +
                              lobbyform->Messages->toPlainText().toStdString() + "\n";
    if (state == written) return;
    written = state;
    const std::string part = ProgDir + "lobby.txt.part";
    {
        std::ofstream out(part, std::ios::binary);
        out << state;
    }
    std::filesystem::rename(part, ProgDir + "lobby.txt");
}

class TPeerController : public TTcpController {
public:
    using TTcpController::TTcpController;
    void ExecuteCommands() override {
        if (Finished) return;
        if (::Game->FrameCount >= Frames) {
            Finish();
            return;
        }
        if (::Game->FrameCount == DesyncAt && ::Game->Engine->GetCount() > 0)
            ::Game->Engine->GetItem(0)->X += 0.5f;
        TTcpController::ExecuteCommands();
    }
    void Finish() {
        Finished = true;
        WriteResult();
        if (IsServer) {
            // Leave only after every joiner has gone: closing first could cut frames short.
            auto* poll = new QTimer(qApp);
            QObject::connect(poll, &QTimer::timeout, [this] {
                if (Adapter->GetClientCount() == 0) QCoreApplication::exit(0);
            });
            poll->start(20);
        } else {
            QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        }
    }
};

// Orders of every kind, from a generator of this peer's own: input never draws from the game's.
void IssueSome(std::mt19937& gen) {
    if (!::Game || !Form1 || Finished || !Controller) return;
    TCommand c;
    const float w = static_cast<float>(::Game->Width), h = static_cast<float>(::Game->Height);
    std::uniform_real_distribution<float> x(0, w), y(0, h);
    switch (gen() % 4) {
        case 0:
            c.Kind = cmdSelectAll;
            break;
        case 1:
            c.Kind = cmdSelectRect;
            c.Flags = gen() % 2;
            c.Param1 = x(gen);
            c.Param2 = y(gen);
            c.Param3 = c.Param1 + 40;
            c.Param4 = c.Param2 + 40;
            break;
        default:
            c.Kind = cmdMoveTo;
            c.Param2 = x(gen);
            c.Param3 = y(gen);
            break;
    }
    Controller->IssueCommand(c);
}

}  // namespace

// Leaks of the display's libraries, not of ours: the GL driver, Qt's per-thread current context
// and the accessibility bus connection.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\n"
           "leak:libglapi.so\nleak:libdbus-1.so\nleak:QOpenGLContextPrivate::setCurrentContext\n";
}

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: lockstep_peer PROGDIR host|join ARG FRAMES [DESYNC_AT]\n");
        return 2;
    }
    vxapp::PreferXPlatform();  // a game window on the test display, as the game opens it
    vxtest::SkipDesktopPortal();
    vxapp::TApplication app(argc, argv);
    ProgDir = std::string(argv[1]) + "/";
    const bool host = std::string(argv[2]) == "host";
    Frames = std::atoi(argv[4]);
    if (argc > 5) DesyncAt = std::atoi(argv[5]);
    StayAfterError = std::getenv("VX_PEER_STAY_AFTER_ERROR") != nullptr;

    // The game window's error box: noted, answered, and this peer ends.
    vxapp::SetModalHook([](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            if (Error.empty() && !Finished) {
                Error = box->text().toStdString() + " (step " + CurrentStep + ")";
                ErrorFrame = ::Game ? ::Game->FrameCount : -1;
                WriteResult();
                if (StayAfterError) {
                    // Until the host lets go, so that a test can watch this peer after the error.
                    auto* poll = new QTimer(qApp);
                    QObject::connect(poll, &QTimer::timeout, [] {
                        auto* net = static_cast<TTcpController*>(Controller);
                        if (!net || net->Adapter->State != TAdapterState::asConnected)
                            QCoreApplication::exit(3);
                    });
                    poll->start(20);
                } else {
                    QTimer::singleShot(100, [] { QCoreApplication::exit(3); });
                }
            }
        }
        d.done(0);
    });

    FoundationStartup(ProgDir, "minimal");  // the lowest detail: joiners draw at every 1 ms tick
    InstallShellHooks();
    try {
        Controller = new TPeerController(host ? std::string() : std::string(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    auto& net = *static_cast<TPeerController*>(Controller);

    std::mt19937 gen(1234u +
                     (host ? 0u : static_cast<unsigned>(std::hash<std::string>{}(argv[1]))));
    QTimer orders;
    QObject::connect(&orders, &QTimer::timeout, [&] { vxapp::Guarded([&] { IssueSome(gen); }); });
    const char* orderMs = std::getenv("VX_PEER_ORDER_MS");
    const int orderInterval = orderMs ? std::atoi(orderMs) : (host ? 70 : 45);
    if (orderInterval > 0) orders.start(orderInterval);

    QTimer lobbyMessages;
    QObject::connect(&lobbyMessages, &QTimer::timeout, [] { WriteLobbyState(); });
    lobbyMessages.start(20);

    QTimer startWhenReady;
    const int joiners = host ? std::atoi(argv[3]) : 0;
    const char* startFile = std::getenv("VX_PEER_START_FILE");
    if (host) {
        QObject::connect(&startWhenReady, &QTimer::timeout, [&] {
            if (net.Adapter->GetClientCount() < joiners || !lobbyform) return;
            if (startFile && !std::filesystem::exists(startFile)) return;
            startWhenReady.stop();
            lobbyform->Start->click();  // the host's Start, as the player clicks it
        });
        startWhenReady.start(20);
    }
    const int rc = app.exec();
    gltest::PinDriverLibraries();
    delete Controller;
    Controller = nullptr;
    FreeLobby();
    FoundationShutdown();
    return rc;
}
