// vantorix: the game's program entry.
#include "platform/app/application.h"
#include "shell/entry/vantorix_entry.h"

int main(int argc, char** argv) {
    vxapp::TApplication app(argc, argv);
    return VantorixMain(argc, argv);
}
