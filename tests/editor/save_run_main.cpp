// The editor's "Speichern unter" in a process of its own, for the tests that save as another
// user or kill the save on its way: opens a map through "Öffnen", then saves it under a name.
// Prints "saving" on a line of its own as the save begins, then the text of each error box.
//   editor_save_run <map to open> <file to save as>
// Exit codes: 0 saved, 1 an error box was shown, 2 the map could not be opened, 3 usage.
#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/form1.h"
#include "platform/app/application.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/no_desktop_portal.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_save_run <map to open> <file to save as>\n");
        return 3;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vxtest::SkipDesktopPortal();
    vxapp::TApplication app(argc, argv);
    edtest::DialogScript dialogs;
    cindrel::TForm1 form;

    dialogs.ChooseFile(argv[1]);
    form.Oeffnen1->trigger();
    if (!dialogs.Errors().empty()) {
        std::printf("open failed: %s\n", dialogs.Errors().front().c_str());
        return 2;
    }
    dialogs.Clear();
    std::printf("saving\n");
    std::fflush(stdout);
    const QString target = QString::fromLocal8Bit(argv[2]);
    dialogs.Answer([&target](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        d.setOption(QFileDialog::DontConfirmOverwrite);  // the user has said yes to replacing
        d.selectFile(target);
        dialog.accept();
    });
    form.Speichernunter1->trigger();
    for (const std::string& text : dialogs.Errors()) std::printf("box: %s\n", text.c_str());
    return dialogs.Errors().empty() ? 0 : 1;
}
