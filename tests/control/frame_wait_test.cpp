// A joiner's wait for its next frame, with the real lobby and game windows on the test display
// and a host of the test's own on a plain socket in this process: the wait belongs to its game.
// The host leaves mid-game, the joiner closes its frozen window within the wait, the host starts
// again; nothing of the first game's wait may reach the second.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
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
#include "tests/support/slowdown.h"
#include "tests/support/stall.h"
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

// The host's side of the connection: start records, and while it plays, the next frame once the
// joiner has run every frame sent in this start, with the checksum the joiner will compare. Only
// after the ready of its latest start: a tick still under way belongs to the earlier game.
struct RawHost {
    QTcpServer Server;
    QTcpSocket* Conn = nullptr;
    Bytes In;
    bool Playing = false;
    int Starts = 0, Readies = 0;
    std::int32_t Seq = 0, SentInGame = 0;

    RawHost() {
        Server.listen(QHostAddress::LocalHost, TTcpController::GamePort);
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            Conn = Server.nextPendingConnection();
            QObject::connect(Conn, &QTcpSocket::readyRead, [this] { Read(); });
        });
    }
    void Read() {
        const QByteArray a = Conn->readAll();
        In.insert(In.end(), a.begin(), a.end());
        std::size_t at = 0;
        while (In.size() - at >= 2) {
            const std::size_t l = In[at] | (std::size_t{In[at + 1]} << 8);
            if (In.size() - at < l + 2) break;
            if (l == 1 && In[at + 2] == ptReady) ++Readies;
            at += l + 2;
        }
        In.erase(In.begin(), In.begin() + static_cast<std::ptrdiff_t>(at));
        Serve();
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
        ++Starts;
        SentInGame = 0;
        Send(b);
    }
    void Serve() {
        if (!Playing || Readies != Starts || !::Game || SentInGame != ::Game->FrameCount) return;
        const std::int32_t checksum = ::Game->Checksum();
        Bytes b(10, 0);
        b[0] = ptFrameData;
        std::memcpy(&b[1], &Seq, 4);
        std::memcpy(&b[5], &checksum, 4);
        ++Seq;
        ++SentInGame;
        Send(b);
    }
};
RawHost* Host = nullptr;

// The real joiner; at the start of each tick, before its wait, the host may send the next frame.
class TJoiner : public TTcpController {
public:
    using TTcpController::TTcpController;
    std::function<void()> OnTick;
    void ExecuteCommands() override {
        if (OnTick) OnTick();
        Host->Serve();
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
        if (Form1) delete Form1;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeLobby();
        delete Controller;
        Controller = nullptr;
        Joiner = nullptr;
        TTcpController::Clock = SavedClock;
        vxapp::SetModalHook({});
        Host = nullptr;
        TheHost.reset();
        gltest::PinDriverLibraries();
        FoundationShutdown();
    }
    // Runs the application's event loop, as the program's main loop does, until done, or until
    // ms (of a plain build; longer in a slower one) have passed without progress: a change of
    // what progress returns.
    static bool RunUntil(const std::function<bool()>& done, int ms = 10000,
                         const std::function<std::int64_t()>& progress = {}) {
        QEventLoop loop;
        QTimer poll;
        bool met = false;
        vxtest::Stall stall(std::chrono::milliseconds(vxtest::LimitMs(ms)));
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) met = true;
            if (met || !stall.Within(progress ? progress() : 0)) loop.quit();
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

TEST_F(FrameWait, EndsWithItsGameWindowOrANewerStartAndNothingOfItReachesTheNextGame) {
    // The steps run from a timer of the event loop, since the joiner's wait runs that loop
    // inside its tick. A closed window is freed later, and its block may come back as the next
    // game's window: only a guarded pointer still tells the two apart.
    QPointer<TForm1> first, second;
    std::int32_t stuckAt = -1;
    int step = 0, leaps = 0, leapt = -1;
    std::int64_t since = 0;
    const auto leap = [&] {
        ClockLeap += TTcpController::FrameWaitLimitMs + 1000;
        ++leaps;
    };
    Host->Start(1);
    Host->Playing = true;
    Joiner->OnTick = [&] {
        // At the start of a tick no wait of the running game is under way.
        if ((step == 4 || step == 6) && leapt != step && ::Game->FrameCount == 12) {
            leap();
            leapt = step;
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
                    if (!first) {
                        ADD_FAILURE() << "the first game's window went by itself";
                        return true;
                    }
                    first->close();
                    since = now;
                    step = 2;
                    return false;
                case 2:  // in the lobby, more than the wait's limit passes
                    if (now - since < 100) return false;
                    leap();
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
                case 4:  // the second game runs past a leap of the clock; the host leaves it
                    if (!Form1 || Form1 == first || ::Game->FrameCount < 30) return false;
                    second = Form1;
                    Host->Playing = false;
                    since = now;
                    step = 5;
                    return false;
                case 5:  // the joiner waits in its open window; the host starts again
                    if (now - since < 300) return false;
                    Host->Start(3);
                    Host->Playing = true;
                    step = 6;
                    return false;
                default:  // the third game runs past a leap of the clock
                    return Form1 && Form1 != second && ::Game && ::Game->FrameCount >= 30;
            }
        },
        // A start with its window and textures, or one frame, on a loaded machine.
        20000,
        [&] { return std::int64_t{step} * 1000000 + (::Game ? ::Game->FrameCount + 1 : 0); });
    EXPECT_TRUE(done) << "stopped in step " << step;
    EXPECT_EQ(leaps, 3);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    for (const std::string& line : LogLines()) EXPECT_NE(line.rfind("Except\t", 0), 0u) << line;
}

// The joiner's clock for the next case: a millisecond for every look, so how long the wait
// lasted is counted in its own looks, whatever the machine's load.
std::int64_t Looks = 0;
std::int64_t LookingClock() {
    return ++Looks;
}

TEST_F(FrameWait, HostThatClosesEndsTheWaitAtOnceWithTheInterruptedBox) {
    TTcpController::Clock = LookingClock;
    std::int64_t closedAt = -1, boxAt = -1;
    std::int32_t sentFrames = 0;
    vxapp::SetModalHook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            Boxes.push_back(box->text().toStdString());
            if (boxAt < 0) boxAt = Looks;
        }
        d.done(0);
    });
    Host->Start(1);
    Host->Playing = true;
    const bool done = RunUntil(
        [&] {
            if (closedAt < 0) {
                if (!::Game || ::Game->FrameCount < 10) return false;
                Host->Playing = false;
                sentFrames = Host->SentInGame;
                Host->Conn->disconnectFromHost();  // the frames sent go out before the end
                closedAt = Looks;
                return false;
            }
            return !Boxes.empty();
        },
        20000);
    ASSERT_TRUE(done) << (closedAt < 0 ? "the game did not run" : "no box");
    EXPECT_EQ(Boxes, std::vector<std::string>{Translate("connectioninterrupted")});
    EXPECT_LT(boxAt - closedAt, TTcpController::FrameWaitLimitMs / 100);
    // Every frame that came before the end ran.
    EXPECT_EQ(::Game->FrameCount, sentFrames);
    ASSERT_NE(lobbyform, nullptr);
    EXPECT_TRUE(lobbyform->Messages->toPlainText().contains(
        QString::fromStdString(Translate("connectioninterrupted"))));
}

}  // namespace
