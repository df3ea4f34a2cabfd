// A joiner's wait for its next frame, with the real lobby and game windows on the test display
// and a host of the test's own on a plain socket in this process: the wait belongs to its game.
// The host leaves mid-game, the joiner closes its frozen window within the wait, the host starts
// again; nothing of the first game's wait may reach the second.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/engine_network.h"
#include "engine/game/engine_game.h"
#include "foundation/eventlog.h"
#include "foundation/foundation.h"
#include "foundation/translation.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"
#include "shell/shell_hooks_install.h"
#include "tests/platform/image/gl_driver_pin.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::int64_t RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
// The joiner's clock: real time plus what the test adds to leap over a wait's limit.
std::int64_t ClockLeap = 0;
std::int64_t LeapingClock() {
    return RealMs() + ClockLeap;
}

Bytes Framed(const Bytes& payload) {
    Bytes b{static_cast<std::uint8_t>(payload.size() & 0xFF),
            static_cast<std::uint8_t>(payload.size() >> 8)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The host's side of the connection: start records, and one frame whenever the joiner's tick
// asks while the host plays.
struct RawHost {
    QTcpServer Server;
    QTcpSocket* Conn = nullptr;
    bool Playing = false;
    std::int32_t Seq = 0;

    RawHost() {
        Server.listen(QHostAddress::LocalHost, TTcpController::GamePort);
        QObject::connect(&Server, &QTcpServer::newConnection,
                         [this] { Conn = Server.nextPendingConnection(); });
    }
    void Send(const Bytes& payload) {
        const Bytes f = Framed(payload);
        Conn->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
        Conn->flush();
    }
    void Start(std::uint32_t seed) {
        TGameStartInfo info;
        info.MapName = "Kleinmond";
        info.LocalPlayer = 2;
        info.PlayerCount = 2;
        info.Seed = seed;
        Bytes b{ptGameStart};
        const auto bytes = info.ToBytes();
        b.insert(b.end(), bytes.begin(), bytes.end());
        Send(b);
    }
    void Frame(std::int32_t checksum) {
        Bytes b(10, 0);
        b[0] = ptFrameData;
        std::memcpy(&b[1], &Seq, 4);
        std::memcpy(&b[5], &checksum, 4);
        ++Seq;
        Send(b);
    }
};
RawHost* Host = nullptr;

// The real joiner; at the start of each tick, before its wait, the host sends that tick's frame
// with the checksum the joiner will compare, as long as it plays.
class TJoiner : public TTcpController {
public:
    using TTcpController::TTcpController;
    std::function<void()> OnTick;
    void ExecuteCommands() override {
        if (OnTick) OnTick();
        if (Host->Playing) Host->Frame(::Game->Checksum());
        TTcpController::ExecuteCommands();
    }
};

class FrameWait : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
        fs::create_directories(Tmp.path() / "prog");
        fs::create_directory_symlink(VX_DATA_DIR, Tmp.path() / "prog" / "Data");
        FoundationStartup((Tmp.path() / "prog").string() + "/", "minimal");
        InstallShellHooks();
        vxapp::SetModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                Boxes.push_back(box->text().toStdString());
            d.done(0);
        });
        TheHost = std::make_unique<RawHost>();
        Host = TheHost.get();
        TTcpController::Clock = LeapingClock;
        ClockLeap = 0;
        Joiner = new TJoiner("127.0.0.1");
        Controller = Joiner;
        ASSERT_TRUE(RunUntil([] { return Host->Conn != nullptr; }));
    }
    void TearDown() override {
        delete Controller;
        Controller = nullptr;
        Joiner = nullptr;
        if (Form1) delete Form1;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeLobby();
        TTcpController::Clock = SavedClock;
        vxapp::SetModalHook({});
        Host = nullptr;
        TheHost.reset();
        gltest::PinDriverLibraries();
        FoundationShutdown();
    }
    // Runs the application's event loop, as the program's main loop does, until done or ms.
    static bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
        QEventLoop loop;
        QTimer poll;
        bool met = false;
        const std::int64_t end = RealMs() + ms;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) met = true;
            if (met || RealMs() > end) loop.quit();
        });
        poll.start(5);
        loop.exec();
        return met;
    }

    vxtest::TempDir Tmp;
    std::unique_ptr<RawHost> TheHost;
    TJoiner* Joiner = nullptr;
    std::vector<std::string> Boxes;
    std::int64_t (*SavedClock)() = TTcpController::Clock;
};

TEST_F(FrameWait, EndsWithItsGameWindowAndNothingOfItReachesTheNextGame) {
    // The steps run from a timer of the event loop, since the joiner's wait runs that loop
    // inside its tick.
    TForm1* first = nullptr;
    std::int32_t stuckAt = -1;
    int step = 0, leaps = 0;
    std::int64_t since = 0;
    Host->Start(1);
    Host->Playing = true;
    Joiner->OnTick = [&] {
        // At the start of a tick no wait of the running game is under way.
        if (step == 4 && leaps == 1 && ::Game->FrameCount == 12) {
            ClockLeap += TTcpController::FrameWaitLimitMs + 1000;
            ++leaps;
        }
    };
    const bool done = RunUntil(
        [&] {
            const std::int64_t now = RealMs();
            switch (step) {
                case 0:  // the first game runs; then the host leaves it
                    if (!::Game || ::Game->FrameCount < 10) return false;
                    first = Form1;
                    Host->Playing = false;
                    stuckAt = ::Game->FrameCount;
                    since = now;
                    step = 1;
                    return false;
                case 1:  // the joiner waits; its player closes the frozen window
                    if (now - since < 300) return false;
                    EXPECT_LE(::Game->FrameCount, stuckAt + 1);
                    first->close();
                    since = now;
                    step = 2;
                    return false;
                case 2:  // in the lobby, more than the wait's limit passes
                    if (now - since < 100) return false;
                    ClockLeap += TTcpController::FrameWaitLimitMs + 1000;
                    ++leaps;
                    since = now;
                    step = 3;
                    return false;
                case 3:  // the host starts again
                    if (now - since < 200) return false;
                    EXPECT_TRUE(Boxes.empty()) << "in the lobby: " << Boxes.front();
                    Host->Start(2);
                    Host->Playing = true;
                    step = 4;
                    return false;
                default:  // the second game runs, past another leap of the clock
                    return Form1 && Form1 != first && ::Game && ::Game->FrameCount >= 30;
            }
        },
        20000);
    EXPECT_TRUE(done) << "stopped in step " << step;
    EXPECT_EQ(leaps, 2);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    for (const std::string& line : LogLines()) EXPECT_NE(line.rfind("Except\t", 0), 0u) << line;
}

}  // namespace
