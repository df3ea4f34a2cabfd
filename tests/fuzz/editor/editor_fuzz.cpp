// Drives the editor window with an arbitrary map and catalogue: opening, repainting, selecting
// (which builds the property panel) and placing must never crash, whatever the files hold.
// Input: four control bytes, then the map, a NUL byte, and the catalogue.
#include <sanitizer/lsan_interface.h>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "editor/form1.h"
#include "editor/paint_box.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "tests/support/no_desktop_portal.h"

namespace {

// The application and the editor's window live until the process ends. libFuzzer ends it with
// exit(), which destroys Qt's own globals: a window or an application destroyed after that finds
// them gone (Qt 6.4 crashes in the window's destructor, Qt 6.8 hangs there, and its application
// crashes when it is destroyed with a window alive). Both stay reachable, so no leak is reported.
QApplication* app = nullptr;
cindrel::TForm1* form = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Fontconfig keeps caches for the font patterns it has matched, which the leak checker reports.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vxtest::SkipDesktopPortal();
    app = new QApplication(*argc, *argv);
    // Every message box and error box is closed at once; failures are expected here.
    vxapp::SetModalHook([](QDialog& dialog) { dialog.done(0); });
    // Qt 6.11 keeps the faces and engines of a loaded font in caches of the thread that the leak
    // check at exit finds no longer referenced. Its stack of them names no function, only
    // libQt6Gui, which a leak of ours reached through Qt would name as well: so the status bar's
    // font is loaded here first with the checker looking away, and everything the window does is
    // checked.
    {
        __lsan::ScopedDisabler notChecked;
        (void)QFontMetrics(QApplication::font("QStatusBar")).height();
    }
    form = new cindrel::TForm1("/nonexistent/");
    form->show();
    // Fonts and styles are loaded once, on first use: let that happen before any input runs,
    // so that the caches they keep are not taken for leaks.
    static const char warmUp[] =
        "\x01\x28\x32\x00<M><Objects><Nebula X=\"4\" Y=\"5\" Radius=\"9\"/></Objects></M>\0"
        "<C><Nebula><Radius description=\"R\"/><Type Values=\"a=b\" description=\"T\"/>"
        "</Nebula></C>";
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(warmUp), sizeof warmUp - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 4, size - 4);
    const size_t split = input.find('\0');
    const std::string_view map = input.substr(0, split);
    const std::string_view catalogue =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    form->SelectedObject = nullptr;
    form->ClearProperties();
    form->PendingKind.clear();
    form->DecimalSeparator = (data[0] & 1) ? "," : ".";
    vxapp::Guarded([&] { form->XML.LoadFromBytes(map, "fuzz"); });
    vxapp::Guarded([&] { form->XML_ObjectProperties.LoadFromBytes(catalogue, "fuzz"); });

    form->Box->repaint();
    const int x = data[1] * 3, y = data[2] * 2;
    vxapp::Guarded([&] { form->BoxMouseDown(Qt::LeftButton, Qt::NoModifier, x, y); });
    static const char* const kinds[] = {"Nebula", "Asteroid", "Start", "Ore"};
    form->PendingKind = kinds[data[3] & 3];
    vxapp::Guarded([&] { form->BoxMouseDown(Qt::LeftButton, Qt::ShiftModifier, y, x); });
    vxapp::Guarded([&] { form->BoxMouseDown(Qt::LeftButton, Qt::NoModifier, y, x); });
    form->Box->repaint();
    return 0;
}
