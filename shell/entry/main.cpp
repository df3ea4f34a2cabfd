// vantorix: the game's program entry.
#include "platform/app/application.h"
#include "platform/app/x_platform.h"
#include "shell/entry/vantorix_entry.h"

int main(int argc, char** argv) {
    // Called before the application object exists; app then lives until VantorixMain returns.
    vxapp::PreferXPlatform();
    vxapp::TApplication app(argc, argv);
    return VantorixMain(argc, argv);
}
