#pragma once
// Modal dialogs. Every one of them runs through ExecModal, the seam through which tests answer
// the real dialog widgets instead of a user.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vxapp {

// Called with the configured dialog instead of running its event loop; it must finish the
// dialog (accept, reject or done) before it returns.
using ModalHook = std::function<void(QDialog&)>;

// Installs the hook (tests only); an empty hook restores QDialog::exec. Returns the previous one.
ModalHook SetModalHook(ModalHook hook);

// Runs the dialog modally and returns its result code.
int ExecModal(QDialog& dialog);

// A simple message box with the text and an OK button, waiting until it is closed.
void ShowMessage(const std::string& text);

// A file dialog configured like the class library's open and save dialogs.
class TFileDialog {
public:
    enum class Kind { Open, Save };
    enum Option : unsigned {
        ofOverwritePrompt = 1u << 0,  // ask before replacing an existing file
        ofHideReadOnly = 1u << 1,     // no read-only box (Qt's dialogs never show one)
        ofPathMustExist = 1u << 2,    // a name in a missing folder: a message, then asked again
        ofFileMustExist = 1u << 3,
        ofEnableSizing = 1u << 4,
    };

    TFileDialog(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    std::string Title;
    // "Caption|pattern|Caption|pattern", as the class library writes filters.
    std::string Filter;
    // Appended (after a dot) to a chosen name that has no extension.
    std::string DefaultExt;
    unsigned Options = 0;
    // The chosen file after Execute; also the initial selection.
    std::string FileName;

    // Shows the dialog; true when a file was chosen.
    bool Execute(QWidget* parent);

private:
    Kind kind_;
    std::string name_;
};

// Translates a class-library filter into Qt's name filters: "Caption (patterns)", with "*.*"
// meaning every file.
std::vector<std::string> NameFilters(const std::string& filter);

}  // namespace vxapp
