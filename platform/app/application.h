#pragma once
// The application-wide exception event. Every failure that leaves an event handler ends here;
// by default it shows the standard error box and the program goes on.
#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace vxapp {

using ExceptionHandler = std::function<void(const std::exception&)>;

// Replaces the handler (the game stops its frame clock and logs before the box); an empty
// handler restores the standard error box. Returns the previous handler.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

// Hands the failure to the installed handler, or shows the standard error box.
void HandleException(const std::exception& e);

// For use inside a catch block: routes the exception in flight to HandleException.
void HandleCurrentException();

// The standard error box: the application's title, an error icon, the message and OK. The
// message gets a full stop added when its last character sorts after ".".
void ShowException(const std::string& message);

// Runs one event handler. Qt must never see an exception unwind through its event loop, so
// every handler of the programs runs inside this guard.
template <typename F>
void Guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        HandleCurrentException();
    }
}

// The application object: a last line of defence for events that reach a handler unguarded.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vxapp
