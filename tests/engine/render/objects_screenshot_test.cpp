// Units of two players (some selected), a shot, a nebula, an explosion and a crystal moon drawn
// through the model's passes in the main view, saved as a PNG under the build folder for a
// person to look at.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>

#include "engine/render/views.h"
#include "tests/engine/game/game_fixture.h"
#include "tests/engine/render/view_fixture.h"

namespace {

class ObjectsScreenshot : public rendertest::ViewFixture {};

TEST_F(ObjectsScreenshot, OneMainViewOfEveryKindOfObject) {
    game->UnitTypes.push_back(vxgame::MakeUnitType());
    for (int x = 0; x <= 100; ++x)
        for (int y = 0; y <= 100; ++y) Player().VisibilityAt(x, y) = x < 56 ? 2 : 1;
    game->Players[1]->Color = {60, 140, 255};
    game->Players[2]->Color = {255, 60, 40};
    auto* nebula = NewObject<TNebula>(game.get(), std::uint8_t{0});
    nebula->X = 44, nebula->Y = 46, nebula->Radius = 5, nebula->Color = {0.5f, 0.3f, 0.9f};
    std::vector<TControlledUnit*> units;
    for (int i = 0; i < 12; ++i) {
        const int owner = i < 6 ? 1 : 2;
        auto* u = NewObject<TControlledUnit>(game.get(), static_cast<std::uint8_t>(owner),
                                             game->UnitTypes[0].get());
        u->X = static_cast<float>(owner == 1 ? 45 + (i % 3) * 1.5 : 52 + (i % 3) * 1.5);
        u->Y = static_cast<float>(48 + (i / 3 % 2) * 1.5);
        u->Angle = owner == 1 ? 0.3f * i : 3.14f + 0.2f * i;
        u->Selected = owner == 1 && i % 2 == 0;
        units.push_back(u);
    }
    auto* shot = NewObject<TShot>(units[0], units[7], 1.0f, TDamageValues{}, TDamageValues{});
    shot->X = 49, shot->Y = 49;
    auto* explosion = NewObject<TExplosion>(game.get(), std::uint8_t{0});
    explosion->X = 50, explosion->Y = 52.5f, explosion->Radius = 1, explosion->Frame = 5;
    for (auto [x, y] : {std::pair{54.0f, 52.0f}, {58.0f, 47.0f}}) {  // seen, only explored
        auto* moon = NewObject<TCrystalMoon>(game.get(), std::uint8_t{0});
        moon->X = x, moon->Y = y, moon->Angle = 0.6f;
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ClearScreen();
    SetupSceneView();
    game->Engine->Draw();
    game->Engine->AlphaDraw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    QImage shotImage(1024, 768, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, shotImage.bits());
    shotImage = shotImage.mirrored().convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(VX_SCREENSHOT_DIR);
    EXPECT_TRUE(shotImage.save(QString(VX_SCREENSHOT_DIR) + "/objects.png"));
    PresentFrame();
}

}  // namespace
