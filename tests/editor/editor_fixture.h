#pragma once
// Drives the real editor window under Qt's offscreen platform: answers its dialogs, clicks into
// its view and reads back files.
#include <gtest/gtest.h>
#include <QFrame>
#include <QPoint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/form1.h"
#include "editor/paint_box.h"
#include "tests/support/temp_dir.h"

namespace edtest {

// One modal dialog as the editor showed it.
struct SeenDialog {
    std::string name;   // object name: "OpenDialog1", "SaveDialog1", "MessageBox", "ErrorBox"
    std::string title;  // window title
    std::string text;   // a message box's text
};

// Answers every modal dialog while it lives. Message boxes are confirmed; file dialogs take
// the queued answers in order and are cancelled when none is left.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    void ChooseFile(const std::filesystem::path& file);
    void Cancel();
    // A custom answer for the next file dialog.
    void Answer(std::function<void(QDialog&)> answer);

    std::vector<SeenDialog> seen;
    // Texts of the error boxes and of the plain message boxes, in order.
    std::vector<std::string> Errors() const;
    std::vector<std::string> Messages() const;
    void Clear() { seen.clear(); }

private:
    std::deque<std::function<void(QDialog&)>> answers_;
};

std::string ReadFixture(const std::string& name);

// The shipped catalogue, as the build copies it beside the programs.
std::filesystem::path ShippedCatalogue();

class EditorTest : public ::testing::Test {
protected:
    // Opens the window with the given catalogue text beside it (none when null).
    void Start(const char* catalogue);
    // Opens the window with the shipped catalogue.
    void StartShipped();
    // Opens map bytes through the Open menu item.
    void OpenMap(const std::string& bytes, const std::string& name = "map.cdm");
    // Saves through "Speichern unter" and returns the bytes written.
    std::string SaveAs(const std::string& name);
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A row control of the property panel by its name, or null.
    template <typename T>
    T* Control(const char* name) const {
        return form->Properties->findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }

    vxtest::TempDir dir;
    DialogScript dialogs;
    std::unique_ptr<cindrel::TForm1> form;
};

}  // namespace edtest
