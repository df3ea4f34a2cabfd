/*
 * Routes every exception from event handling to one replaceable handler, or to a plain-text error
 * box when none is set. The notify override wraps each event delivery in Guarded, so nothing
 * unwinds into Qt.
 */
#include "platform/app/application.h"

#include <QMessageBox>
#include <stdexcept>
#include <utility>

#include "platform/app/dialogs.h"

namespace vxapp {
namespace {

ExceptionHandler& InstalledHandler() {
    // A function-local static exists from its first use, whatever order statics are initialised
    // in.
    static ExceptionHandler handler;
    return handler;
}

std::string WithFullStop(const std::string& message) {
    // Compared as unsigned char, so UTF-8 bytes also sort after '.': "Fehler" becomes "Fehler.",
    // while "Fehler." and "Fehler!" stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
    return std::exchange(InstalledHandler(), std::move(handler));
}

void HandleException(const std::exception& e) {
    if (InstalledHandler())
        InstalledHandler()(e);
    else
        ShowException(e.what());
}

void HandleCurrentException() {
    try {
        // Rethrowing the exception in flight lets the catch clauses sort it; with no exception in
        // flight, std::terminate runs.
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        // An exception of another type carries no message, so this fixed German text takes its
        // place.
        HandleException(std::runtime_error("Unbekannte Ausnahme"));
    }
}

void ShowException(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromStdString(WithFullStop(message)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("ErrorBox");
    box.setTextFormat(Qt::PlainText);  // a message naming "<b>" shows it, not bold text
    ExecModal(box);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // When the handler throws, handled stays false and the event counts as unhandled.
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace vxapp
