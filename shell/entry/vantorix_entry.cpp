#include "shell/entry/vantorix_entry.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <clocale>
#include <exception>
#include <memory>

#include "control/engine_gamecontrol.h"
#include "control/engine_network.h"
#include "foundation/foundation.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/core/program_folder.h"
#include "shell/entry/entry_mode.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"
#include "shell/selectserver/interface_selectserver.h"
#include "shell/shell_hooks_install.h"

namespace {

// "." separates decimals in every number text, whatever the user's locale. Qt's application
// object sets the C library's locale from the environment, so this follows its creation.
void UseDecimalPoint() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

// Notes when the lobby's close was accepted: hiding it for a game start is no close.
class TCloseWatch : public QObject {
public:
    bool Closed = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> w = qobject_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, w] {
                if (!w || !w->isVisible()) Closed = true;
            });
        }
        return false;
    }
};

// The server dialog until a controller exists or the player closes the dialog.
void RunServerDialog() {
    serverform = new Tserverform();
    while (!Controller) {
        try {
            if (vxapp::ExecModal(*serverform) != QDialog::Accepted) break;
            Controller = new TTcpController(serverform->Host->text().toStdString());
        } catch (const std::exception& e) {
            ShowErrorDialog(e.what());
            Controller = nullptr;
        }
    }
    delete serverform;
    serverform = nullptr;
}

// The message loop while the main window exists: in a network run the lobby until it is
// closed, in a playback the game window. Returns at once when there is none.
void RunMessageLoop(TRunMode mode) {
    TCloseWatch watch;
    QPointer<QWidget> lobby = lobbyform;
    if (lobby) lobby->installEventFilter(&watch);
    auto exists = [&] {
        if (mode == TRunMode::Replay) return Form1 != nullptr;
        return lobby && !watch.Closed;
    };
    if (!exists()) return;
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!exists()) loop.quit();
    });
    check.start();
    loop.exec();
    if (lobby) lobby->removeEventFilter(&watch);
}

void FreeController() {
    delete Controller;
    Controller = nullptr;
}

// The lobby closes while a game runs when another X client destroys it hidden: the game window
// is still open then, and goes before its game does.
void FreeGameWindow() {
    delete Form1;  // clears Form1
}

}  // namespace

void ShowErrorDialog(const std::string& Message) {
    QMessageBox box(QMessageBox::Critical, "Fehler", QString::fromStdString(Message),
                    QMessageBox::Ok);
    box.setObjectName("ErrorDialog");
    box.setTextFormat(Qt::PlainText);
    vxapp::ExecModal(box);
}

void RunVantorix(const std::string& FirstArgument) {
    UseDecimalPoint();
    // The application's title. Not as its display name: the toolkit would append that to
    // every window title.
    QApplication::setApplicationName("Vantorix");
    // The run ends with its main window, not with whichever window happens to close last.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before a game window exists and after it is gone, failures get the standard box alone.
    vxapp::SetExceptionHandler([](const std::exception& e) { ShowStandardErrorBox(e.what()); });
    InstallShellHooks();

    const TRunMode mode = ChooseMode(FirstArgument);
    if (mode == TRunMode::Replay)
        StartReplayPlayback(FirstArgument);
    else
        RunServerDialog();
    RunMessageLoop(mode);
    FreeGameWindow();
    FreeController();
}

int VantorixMain(int argc, char** argv) {
    const std::string firstArgument = argc > 1 ? argv[1] : "";
    int exitCode = 0;
    bool started = false;
    try {
        FoundationStartup(ProgramFolder(), firstArgument);
        started = true;
        RunVantorix(firstArgument);
    } catch (const std::exception& e) {
        ShowStandardErrorBox(e.what());
        exitCode = 1;
    }
    try {
        FreeController();
        if (started) FoundationShutdown();
    } catch (const std::exception& e) {
        ShowStandardErrorBox(e.what());
        exitCode = 1;
    }
    return exitCode;
}
