// cindrel_editor: the map editor's program entry.
#include "editor/form1.h"
#include "platform/app/application.h"
#include "platform/app/x_platform.h"

int main(int argc, char** argv) {
    // Set before the application object is built, so that it already holds when the application
    // starts and the form is created.
    vxapp::PreferXPlatform();
    vxapp::TApplication app(argc, argv);
    QApplication::setApplicationName("cindrel_editor");
    cindrel::TForm1 form;
    form.show();
    return QApplication::exec();
}
