// The program's main block in this process, with its dialogs answered through the modal seam.
// Every case runs in a network namespace of its own: hosting listens on the game port, and a
// join of 127.0.0.1 finds nobody there.
#include "shell/entry/vantorix_entry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "foundation/settings.h"
#include "foundation/translation.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/core/errors.h"
#include "platform/core/program_folder.h"
#include "shell/interface_lobby.h"
#include "shell/selectserver/interface_selectserver.h"
#include "tests/support/net_table_provider.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_dir.h"

namespace {

using TStep = std::function<void(QDialog&)>;

// Runs VantorixMain in this process, answering each modal dialog from a list of steps.
class Entry : public ::testing::Test {
protected:
    // The hook's closure refers to locals of Run, so it must be cleared before they are gone.
    void TearDown() override { vxapp::SetModalHook(nullptr); }

    // Runs the program with Argument; each modal dialog it shows is handed to the next step.
    int Run(const std::string& Argument, std::vector<TStep> Steps) {
        std::size_t next = 0;
        // Steps are consumed in order, one per modal dialog.
        vxapp::SetModalHook([&](QDialog& d) {
            // A dialog beyond the scripted steps is a failure; rejecting it keeps the program from
            // waiting on it.
            if (next >= Steps.size()) {
                ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
                d.reject();
                return;
            }
            Steps[next++](d);
        });
        // argv is built as the system would: program name, the argument only if given, then a null
        // entry that argc leaves out. The strings stay in locals because argv points into them.
        std::string program = "vantorix";
        std::vector<char*> argv{program.data()};
        std::string argument = Argument;
        if (!Argument.empty()) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int code = VantorixMain(static_cast<int>(argv.size() - 1), argv.data());
        // After the run every step must have been used, the global Controller cleared and no
        // top-level window left visible.
        EXPECT_EQ(next, Steps.size()) << "dialogs shown";
        EXPECT_EQ(Controller, nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        return code;
    }

    // Runs Act from the program's own event loop as soon as the lobby exists, however long
    // hosting takes to begin.
    static void OnceTheLobbyIsThere(std::function<void()> act) {
        // The timer belongs to qApp and checks lobbyform every 5 ms; it stops and schedules its
        // own deletion before act, so act runs only once.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
            if (!lobbyform) return;
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start(5);
    }

    // Any other dialog throws with its object name, which fails the step.
    static Tserverform& Form(QDialog& d) {
        auto* f = dynamic_cast<Tserverform*>(&d);
        if (!f) throw std::runtime_error("not the server dialog: " + d.objectName().toStdString());
        return *f;
    }

    vxtest::TNetTable net;  // no servers: the dialogs need no daemon
};

// "high" starts a network run at high detail; rejecting the server dialog ends it with exit code
// 0.
TEST_F(Entry, HighIsANetworkRunAndClosingTheDialogEndsIt) {
    EXPECT_EQ(Run("high", {[](QDialog& d) {
                      EXPECT_EQ(Form(d).windowTitle(), "Serverauswahl");
                      EXPECT_EQ(DetailLevel, dlHigh);
                      EXPECT_EQ(QApplication::applicationName(), "Vantorix");
                      EXPECT_EQ(QLocale().decimalPoint(), ".");
                      d.reject();
                  }}),
              0);
}

TEST_F(Entry, AFailedJoinShowsTheErrorAndTheDialogAgainWithItsText) {
    std::string joinFailed;
    // The expected text is taken inside the first step, while the program runs.
    EXPECT_EQ(Run("", {[&](QDialog& d) {
                           joinFailed = Translate("joinfailed");
                           Form(d).Host->setText("127.0.0.1");
                           d.accept();
                       },
                       [&](QDialog& d) {
                           auto* box = dynamic_cast<QMessageBox*>(&d);
                           ASSERT_NE(box, nullptr);
                           EXPECT_EQ(box->windowTitle(), "Fehler");
                           EXPECT_EQ(box->icon(), QMessageBox::Critical);
                           EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                           EXPECT_EQ(box->text().toStdString(), joinFailed);
                           d.accept();
                       },
                       [](QDialog& d) {
                           EXPECT_EQ(Form(d).Host->text(), "127.0.0.1");
                           d.reject();
                       }}),
              0);
    // A non-empty translation keeps the text comparison from passing on two empty strings.
    EXPECT_FALSE(joinFailed.empty());
}

// Clicking Open starts hosting; the poll, set up inside the step, runs in the program's loop after
// the dialog has closed, and closing the lobby ends the run with 0.
TEST_F(Entry, HostingRunsUntilTheLobbyIsClosed) {
    bool lobbyShown = false;
    EXPECT_EQ(Run("", {[&](QDialog& d) {
                      Form(d).Open->click();
                      // The lobby comes once the dialog has closed and hosting has begun.
                      OnceTheLobbyIsThere([&] {
                          lobbyShown = lobbyform->isVisible();
                          lobbyform->close();
                      });
                  }}),
              0);
    EXPECT_TRUE(lobbyShown);
}

// An exception thrown inside vxapp::Guarded is shown in a box titled Vantorix, its message ending
// in a period, and the run still ends with 0.
TEST_F(Entry, AFailureWhileTheLobbyRunsGetsTheStandardBox) {
    bool shown = false;
    EXPECT_EQ(Run("", {[&](QDialog& d) {
                           Form(d).Open->click();
                           OnceTheLobbyIsThere([] {
                               vxapp::Guarded([] { throw Exception("Lesefehler"); });
                               // The lobby is closed only if it still exists after the box.
                               if (lobbyform) lobbyform->close();
                           });
                       },
                       [&](QDialog& d) {
                           auto* box = dynamic_cast<QMessageBox*>(&d);
                           ASSERT_NE(box, nullptr);
                           EXPECT_EQ(box->windowTitle(), "Vantorix");
                           EXPECT_EQ(box->text().toStdString(), "Lesefehler.");
                           shown = true;
                           d.accept();
                       }}),
              0);
    EXPECT_TRUE(shown);
}

// Replay paths in each style that name no file bring a box naming the path, at normal detail, and
// exit code 1.
TEST_F(Entry, AnUnreadableReplayIsReportedAndEndsTheProgram) {
    for (const std::string argument :
         {"/nonexistent/REPLAYS/none.vxr", "C:\\Game\\Replays\\none.vxr", "/x/rePlays/none",
          "rePlays/none.vxr"}) {
        // Each argument is a copy held for the whole iteration, since the step captures it by
        // reference.
        EXPECT_EQ(Run(argument, {[&](QDialog& d) {
                          EXPECT_EQ(DetailLevel, dlNormal);
                          auto* box = dynamic_cast<QMessageBox*>(&d);
                          ASSERT_NE(box, nullptr);
                          EXPECT_EQ(box->text().toStdString(),
                                    "Datei " + argument + " kann nicht geöffnet werden.");
                          d.accept();
                      }}),
                  1)
            << argument;
    }
}

// A replay recorded on a map of the user folder, played after that map became a FIFO or a link
// to /dev/zero: the program says which map it cannot read, and ends.
TEST_F(Entry, APlaybackWhoseMapIsNoFileEndsWithTheBox) {
    namespace fs = std::filesystem;
    // The replay file holds one zero byte; its start values, naming the map, go to the file
    // StartFileOf derives from it.
    vxtest::TempDir tmp;
    const fs::path replay = tmp.path() / "Replays" / "odd.vxr";
    fs::create_directories(replay.parent_path());
    std::ofstream(replay, std::ios::binary).put('\0');
    // The map's name is this run's own: the user folder beside the program is shared.
    const std::string name = "odd-map-" + std::to_string(::getpid());
    const fs::path map = fs::path(ProgramFolder()) / "UserFiles" / "Maps" / (name + ".vxm");
    TReplayStartValues start;
    start.MapName = name;
    start.PlayerCount = 1;
    start.LocalPlayer = 1;
    const auto bytes = EncodeStartValues(start);
    std::ofstream(StartFileOf(replay.string()), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The map is removed at scope end even when an expectation fails; the error code keeps a
    // missing file from throwing.
    struct Removed {
        fs::path path;
        ~Removed() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } removed{map};
    for (const vxtest::TFileKind kind :
         {vxtest::TFileKind::Fifo, vxtest::TFileKind::LinkToDevZero}) {
        // Each pass turns the map path into a FIFO or a link to /dev/zero before the same replay
        // is played.
        vxtest::PutFileKind(map, kind, 0, "");
        std::string shown;
        int code = -1;
        const auto result = vxtest::WatchedRead("playback", kind, [&] {
            code = Run(replay.string(), {[&](QDialog& d) {
                           auto* box = dynamic_cast<QMessageBox*>(&d);
                           ASSERT_NE(box, nullptr);
                           shown = box->text().toStdString();
                           d.accept();
                       }});
        });
        vxtest::PrintRow("playback", kind, {true, shown});
        // WatchedRead must report nothing raised, the run must end with 1, and the box must name
        // the map.
        EXPECT_FALSE(result.Raised) << result.Message;
        EXPECT_EQ(code, 1);
        EXPECT_EQ(shown,
                  "Die Aufzeichnung braucht die Karte \"" + name + "\", die hier nicht lesbar ist.")
            << vxtest::KindName(kind);
    }
}

}  // namespace
