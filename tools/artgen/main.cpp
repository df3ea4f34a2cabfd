// Writes the game's textures and its bitmap font into a Data folder:
//   vx_artgen <Data folder> [font file]
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/artgen/art.h"

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error; 1 marks a failure in any generator.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <Data folder> [font file]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::string dataDir = argv[1];
    // A trailing slash is added when missing, so the folder argument works with or without one.
    if (dataDir.back() != '/') dataDir += '/';
    const std::string fontFile =
        argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The generators run in this order; the first exception stops all that follow.
    try {
        MakeNebula(dataDir);
        MakeLaser(dataDir);
        MakeOrion(dataDir);
        MakeAura(dataDir);
        MakeSelection(dataDir);
        MakeKristallmond(dataDir);
        MakeInterface(dataDir);
        MakeBlueExplosion(dataDir);
        MakeFog(dataDir);
        MakeFont(dataDir, fontFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vx_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
