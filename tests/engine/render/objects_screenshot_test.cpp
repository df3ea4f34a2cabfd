// Units of two players (some selected), a shot, a nebula, an explosion and a crystal moon drawn
// through the model's passes in the main view, saved as a PNG under the build folder for a
// person to look at. Each object is looked for where the view puts it, in its colours.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/views.h"
#include "tests/engine/game/game_fixture.h"
#include "tests/engine/render/picture_check.h"
#include "tests/engine/render/view_fixture.h"

namespace {

using picturetest::FitBlend;
using picturetest::MaxDiff;
using picturetest::Picture;
using picturetest::Projector;
using picturetest::Rgb;
using picturetest::Scaled;

// The pixel is `under` moved at least a fifth of the way towards `colour`, and in no other
// direction: a translucent layer of that colour lies over it.
bool Lightened(const Rgb& got, const Rgb& under, const Rgb& colour) {
    const auto m = picturetest::MovedTowards(got, under, colour);
    return m.T > 0.2 && m.Off < 16;
}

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
    std::vector<TCrystalMoon*> moons;
    for (auto [x, y] : {std::pair{54.0f, 52.0f}, {58.0f, 47.0f}}) {  // seen, only explored
        auto* moon = NewObject<TCrystalMoon>(game.get(), std::uint8_t{0});
        moon->X = x, moon->Y = y, moon->Angle = 0.6f;
        moons.push_back(moon);
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ClearScreen();
    SetupSceneView();
    const Projector view;
    game->Engine->Draw();
    game->Engine->AlphaDraw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Picture pic(1024, 768);
    EXPECT_TRUE(pic.Save("objects.png"));
    PresentFrame();

    // Below the main view nothing is drawn; that is the cleared background.
    const Rgb bg = pic.At(512, 90);
    auto pixel = [&](const std::array<double, 2>& p) {
        const auto [x, y] = Projector::Pixel(p);
        EXPECT_TRUE(pic.Inside(x, y)) << x << ", " << y;
        return pic.Inside(x, y) ? pic.At(x, y) : Rgb{};
    };
    // A point beside an object's centre in eye space, at the centre's depth.
    auto beside = [&](double x, double y, double dx, double dy) {
        TVec4 e = Projector::Eye(x, y, 0);
        e.X += static_cast<float>(dx), e.Y += static_cast<float>(dy);
        return view.OfEye(e);
    };
    const Rgb nebulaColour = Scaled(0.5, 0.3, 0.9);
    const auto nebulaLow = beside(nebula->X, nebula->Y, -5, -5),
               nebulaHigh = beside(nebula->X, nebula->Y, 5, 5);
    auto underNebula = [&](const std::array<double, 2>& p) {
        return p[0] < nebulaHigh[0] && p[1] < nebulaHigh[1] && p[0] > nebulaLow[0] &&
               p[1] > nebulaLow[1];
    };

    // Each unit: every face turned to the eye shows its corners' colours blended across it.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TControlledUnit& u = *units[i];
        const auto faces = picturetest::UnitFaces(view, u.X, u.Y, u.Z, u.Angle, u.Bank);
        for (const auto& face : faces) {
            // Under the nebula's square the face may be veiled by the cloud's colour.
            const Rgb got = pixel(face.At);
            const auto veil = FitBlend(got, face.Colour, nebulaColour);
            EXPECT_TRUE(MaxDiff(got, face.Colour) < 24 ||
                        (underNebula(face.At) && veil.Residual < 14 && veil.A > 0 && veil.A < 0.6))
                << "unit " << i << " face " << face.Face << ": " << got << " not " << face.Colour
                << " veil a " << veil.A << " r " << veil.Residual;
        }
        EXPECT_GE(faces.size(), 1u) << "unit " << i;

        // The selection ring in the owner's colour, round the selected units only: looked for
        // on the four points of the ring's circle, 0.8 of the ring's half side out.
        const TPlayerColor pc = game->PlayerAt(u.Player).Color;
        const Rgb own{double(pc.R), double(pc.G), double(pc.B)};
        int ringPoints = 0;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const auto [px, py] = Projector::Pixel(beside(u.X, u.Y, 0.4 * dx, 0.4 * dy));
            // Beyond the ring's square: what the ring is laid on, the nebula there included.
            const auto [ox, oy] = Projector::Pixel(beside(u.X, u.Y, 0.6 * dx, 0.6 * dy));
            const Rgb under = pic.At(ox, oy);
            bool found = false;
            for (int k = -3; k <= 3 && !found; ++k) {
                found = Lightened(pic.At(px + k * dx, py + k * dy), under, own);
            }
            ringPoints += found;
        }
        if (u.Selected)
            EXPECT_GE(ringPoints, 3) << "unit " << i << " has its ring";
        else
            EXPECT_EQ(ringPoints, 0) << "unit " << i << " has no ring";
    }

    // The shot: a red dart, its centre a third of the way from its tail to its tip.
    {
        const double c = std::cos(shot->Angle), s = std::sin(shot->Angle);
        const Rgb got = pixel(view.OfMap(shot->X - 0.033 * c, shot->Y - 0.033 * s, 0));
        EXPECT_LT(MaxDiff(got, Scaled(1, 0, 0)), 24) << "shot " << got;
    }

    // The nebula: its colour laid thickly over the background at its centre, nothing beyond its
    // square.
    {
        const Rgb got = pixel(view.OfMap(nebula->X, nebula->Y, 0));
        const auto fit = FitBlend(got, bg, Scaled(0.5, 0.3, 0.9));
        EXPECT_TRUE(fit.Residual < 12 && fit.A > 0.4)
            << "nebula " << got << " a " << fit.A << " m " << fit.M << " r " << fit.Residual;
        EXPECT_EQ(MaxDiff(pixel(beside(nebula->X, nebula->Y, 5.2, 0)), bg), 0) << "nebula edge";
    }

    // The explosion: frame 5 of the blue atlas, bright blue-white in the middle, and nothing
    // beyond the square.
    {
        const auto [x, y] = Projector::Pixel(view.OfMap(explosion->X, explosion->Y, 0));
        const Rgb got = pic.Mean(x, y, 3);
        EXPECT_TRUE(got.B > 200 && got.B > got.R + 15 && got.G > got.R) << "explosion " << got;
        for (auto [dx, dy] : {std::pair{1.1, 0.0}, {-1.1, 0.0}, {0.0, 1.1}, {0.0, -1.1}})
            EXPECT_EQ(MaxDiff(pixel(beside(explosion->X, explosion->Y, dx, dy)), bg), 0)
                << "explosion edge " << dx << ", " << dy;
    }

    // The moons: the body bluish, white-lit where seen and grey where only explored; the glow
    // round it in the bright or the dim colour.
    const Rgb glow[2] = {Scaled(0.2, 0.1, 1.0), Scaled(0.1, 0.05, 0.5)};
    Rgb body[2];
    for (int m = 0; m < 2; ++m) {
        const auto [x, y] = Projector::Pixel(view.OfMap(moons[m]->X, moons[m]->Y, 0));
        body[m] = pic.Mean(x, y, 6);
        EXPECT_TRUE(body[m].B > body[m].R && body[m].B > body[m].G) << "moon " << m << body[m];
        for (auto [dx, dy] : {std::pair{-1.15, 0.0}, {0.0, 1.15}, {0.0, -1.15}}) {
            const Rgb got = pixel(beside(moons[m]->X, moons[m]->Y, dx, dy));
            const auto fit = FitBlend(got, bg, glow[m]);
            EXPECT_TRUE(fit.Residual < 10 && fit.A > 0.25 && fit.M > 0.75 * fit.A &&
                        fit.M < 1.3 * fit.A)
                << "moon " << m << " glow at " << dx << ", " << dy << ": " << got << " a " << fit.A
                << " m " << fit.M << " r " << fit.Residual;
        }
        for (double d : {1.7, -1.7}) {
            const Rgb got = pixel(beside(moons[m]->X, moons[m]->Y, d, 0));
            EXPECT_LE(MaxDiff(got, bg), 8) << "moon " << m << " " << d << got;
            const Rgb got2 = pixel(beside(moons[m]->X, moons[m]->Y, 0, d));
            EXPECT_LE(MaxDiff(got2, bg), 8) << "moon " << m << " " << d << got2;
        }
    }
    EXPECT_GT(body[0].B, 170) << "the seen moon is lit white";
    // Half the light, read on other texels of the surface as the two are seen from apart.
    EXPECT_NEAR((body[1].R + body[1].G + body[1].B) / (body[0].R + body[0].G + body[0].B), 0.45,
                0.08)
        << "the explored one grey: " << body[0] << body[1];

    // Between the objects the view is empty.
    for (auto [x, y] : {std::pair{500, 667}, {150, 267}, {950, 217}, {620, 417}})
        EXPECT_EQ(MaxDiff(pic.At(x, y), bg), 0) << x << ", " << y;
}

}  // namespace
