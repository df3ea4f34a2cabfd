// The game objects' drawing bodies through the model's draw passes: pixels at computed points,
// the atlas and offset billboard as handed to GL, and the GL state each body leaves.
#include "engine/render/object_drawing.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/game/draw_hooks.h"
#include "engine/render/views.h"
#include "engine/resources/texture.h"
#include "tests/engine/game/game_fixture.h"
#include "tests/engine/render/gl_capture.h"
#include "tests/engine/render/view_fixture.h"

namespace {

using rendertest::CatchPolygons;
using rendertest::PixelAt;

class ObjectDrawingTest : public rendertest::ViewFixture {
protected:
    // One unit type is added so that Unit can give each unit the type at index 0.
    void SetUp() override {
        ViewFixture::SetUp();
        game->UnitTypes.push_back(vxgame::MakeUnitType());
    }
    // Creates a controlled unit of that type, owned by `player`, at (x, y).
    TControlledUnit* Unit(int player, float x, float y) {
        auto* u = NewObject<TControlledUnit>(game.get(), static_cast<std::uint8_t>(player),
                                             game->UnitTypes[0].get());
        u->X = x, u->Y = y;
        return u;
    }
    // Sets the local player's visibility value for a cell; these tests use 2 for in sight and 1
    // for explored.
    void See(int x, int y, std::uint16_t value) { Player().VisibilityAt(x, y) = value; }

    // The window pixel (bottom-left origin) at which the current view shows the map point.
    static std::pair<int, int> PixelOf(double x, double y, double z = 0) {
        // gluProject applies the current model-view, projection and viewport, and flooring picks
        // the pixel whose square holds the point; for example, 311.7 becomes 311.
        GLdouble mv[16], pr[16], wx, wy, wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
        return {static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy))};
    }
};

TEST_F(ObjectDrawingTest, GraphicsStartFillsEveryHookAndTheEndEmptiesThem) {
    const TObjectDrawHooks& h = ObjectDrawHooks;
    // All seven draw hooks must be filled in the state the fixture leaves graphics in.
    for (const void* entry :
         {(void*)h.SelectionRing, (void*)h.ControlledUnit, (void*)h.Shot, (void*)h.Nebula,
          (void*)h.Explosion, (void*)h.CrystalMoonBody, (void*)h.CrystalMoonGlow})
        EXPECT_NE(entry, nullptr);
    // After DeinitGraphics the hooks are cleared; two of them are checked.
    DeinitGraphics();
    EXPECT_EQ(h.ControlledUnit, nullptr);
    EXPECT_EQ(h.SelectionRing, nullptr);
}

// The model's red tip lies 0.5 map units along the unit's heading; just beyond it is empty.
TEST_F(ObjectDrawingTest, UnitTipIsRedHalfAUnitAlongItsHeading) {
    CameraPitch = 0;
    struct Case {
        float angle, dx, dy;
    };
    // Angle 0 points along +x, π/2 along +y and π along -x; each case gives the matching unit step
    // of the heading.
    for (const Case c : {Case{0, 1, 0}, Case{std::numbers::pi_v<float> / 2, 0, 1},
                         Case{std::numbers::pi_v<float>, -1, 0}}) {
        SCOPED_TRACE(c.angle);
        auto* u = Unit(1, 50, 50);
        u->Angle = c.angle;
        See(50, 50, 2);
        ClearScreen();
        SetupSceneView();
        game->Engine->Draw();
        // At 0.44 the sample lies just inside the tip at 0.5 and must be red: R above 200, G and B
        // below 60.
        const auto [tx, ty] = PixelOf(50 + 0.44 * c.dx, 50 + 0.44 * c.dy);
        const auto tip = PixelAt(tx, ty);
        EXPECT_GT(tip[0], 200);
        EXPECT_LT(tip[1], 60);
        EXPECT_LT(tip[2], 60);
        // At 0.6 the sample lies past the tip and must match the window's corner pixel (2, 760),
        // taken as the clear colour.
        const auto [bx, by] = PixelOf(50 + 0.6 * c.dx, 50 + 0.6 * c.dy);
        EXPECT_EQ(PixelAt(bx, by), PixelAt(2, 760));  // the clear colour
        u->Kill();
        game->Dead();
    }
}

// The model's draw-area test and depth key work from what the view set-up saved.
TEST_F(ObjectDrawingTest, ModelTestsReadTheViewSetUp) {
    // The draw-area test and the depth key use values saved by this set-up, so it runs before any
    // unit is asked.
    SetupSceneView();
    auto* centre = Unit(1, 50, 50);
    // The draw area reaches half a unit past VisibleMaxX. A unit 0.01 beyond that margin is out;
    // one 0.01 within it is in.
    auto* beyond = Unit(1, static_cast<float>(VisibleMaxX + 0.5 + 0.01), 50);
    auto* edge = Unit(1, static_cast<float>(VisibleMaxX + 0.5 - 0.01), 50);
    // Row 50 is in sight across the whole map, so visibility is not what excludes the unit beyond
    // the margin.
    for (int x = 0; x <= 100; ++x) See(x, 50, 2);
    EXPECT_TRUE(centre->InDrawArea());
    EXPECT_TRUE(edge->InDrawArea());
    EXPECT_FALSE(beyond->InDrawArea());
    EXPECT_NEAR(centre->GetAlphaZPos(), -12, 1e-4);  // the camera's distance ahead of the eye
    EXPECT_LT(Unit(1, 50, 40)->GetAlphaZPos(), centre->GetAlphaZPos());  // up the screen: farther
}

TEST_F(ObjectDrawingTest, ExplosionShowsItsFramesAtlasCell) {
    SetupSceneView();
    auto* e = NewObject<TExplosion>(game.get(), std::uint8_t{0});
    e->X = 50, e->Y = 50, e->Radius = 1;
    // Each case gives a frame and the lower s and t of its atlas cell. Cells are 0.125 wide and
    // 0.5 high, and seven frames fill a row. So frame 6 sits at s 6 × 0.125 = 0.75, frame 7 wraps
    // to s 0 on the second row at t 0.5, and frame 13 is column 6 of that row.
    struct Case {
        int frame;
        float s0, t0;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{6, 0.75f, 0}, Case{7, 0, 0.5f}, Case{13, 0.75f, 0.5f}}) {
        SCOPED_TRACE(c.frame);
        e->Frame = c.frame;
        // The bounds start outside [0, 1], so the first vertex sets each of them.
        float s0 = 9, s1 = -9, t0 = 9, t1 = -9;
        for (const auto& p : CatchPolygons([&] { DrawExplosion(*e); }))
            for (const auto& v : p) {
                s0 = std::min(s0, v.S), s1 = std::max(s1, v.S);
                t0 = std::min(t0, v.T), t1 = std::max(t1, v.T);
            }
        EXPECT_FLOAT_EQ(s0, c.s0);
        EXPECT_FLOAT_EQ(s1, c.s0 + 0.125f);
        EXPECT_FLOAT_EQ(t0, c.t0);
        EXPECT_FLOAT_EQ(t1, c.t0 + 0.5f);
    }
}

// The cloud is drawn at its drifted centre, pulled towards the eye, in its colour.
TEST_F(ObjectDrawingTest, NebulaAtItsDriftedCentreInItsColour) {
    SetupSceneView();
    auto* n = NewObject<TNebula>(game.get(), std::uint8_t{0});
    // The drift moves the centre from (50, 48) to (50.25, 47.5), and radius 3 gives a pull of 1.5
    // towards the eye.
    n->X = 50, n->Y = 48, n->Radius = 3, n->DriftX = 0.25f, n->DriftY = -0.5f;
    n->Color = {0.25f, 0.5f, 0.75f};
    const auto ps = CatchPolygons([&] { DrawNebula(*n); });
    ASSERT_FALSE(ps.empty());
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& p : ps)
        for (const auto& v : p) {
            x0 = std::min<double>(x0, v.X), x1 = std::max<double>(x1, v.X);
            y0 = std::min<double>(y0, v.Y), y1 = std::max<double>(y1, v.Y);
            EXPECT_EQ(v.Rgba, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
        }
    // Centred on the eye-space point of the drifted centre, moved Radius / 2 towards the eye.
    const TVec4 e = Transform(ModelViewMatrix, {50.25f, 47.5f, 0, 1});
    // The point is already in eye space, so it is projected with an identity model-view; in eye
    // space, +z points towards the eye.
    const GLdouble id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLdouble pr[16], cx, cy, cz;
    GLint vp[4];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(e.X, e.Y, e.Z + 1.5, id, pr, vp, &cx, &cy, &cz);
    // The middle of the captured vertices' bounding box must land on that projected point.
    EXPECT_NEAR((x0 + x1) / 2, cx, 0.01);
    EXPECT_NEAR((y0 + y1) / 2, cy, 0.01);
}

// What each body leaves behind, read back from GL, starting from untextured, unblended drawing.
TEST_F(ObjectDrawingTest, EachBodyLeavesItsState) {
    SetupSceneView();
    // Player 1 is made red so the ring's colour can be checked as (1, 0, 0).
    game->Players[1]->Color = {255, 0, 0};
    auto* unit = Unit(1, 50, 50);
    unit->Selected = true;
    unit->Radius = 1;
    auto* shot = NewObject<TShot>(unit, unit, 1.0f, TDamageValues{}, TDamageValues{});
    auto* nebula = NewObject<TNebula>(game.get(), std::uint8_t{0});
    nebula->X = nebula->Y = 50, nebula->Radius = 2, nebula->Color = {0.25f, 0.5f, 1};
    auto* explosion = NewObject<TExplosion>(game.get(), std::uint8_t{0});
    explosion->X = explosion->Y = 50;
    auto* moon = NewObject<TCrystalMoon>(game.get(), std::uint8_t{0});
    // The moon at (51.5, 51.5) stands on cell (51, 51), whose value each case sets.
    moon->X = moon->Y = 51.5f;

    struct Case {
        const char* name;
        std::function<void()> draw;
        std::uint16_t cell;  // the local player's value under the moon
        bool blend, texturing;
        const TTexture* bound;
        std::array<float, 4> color;
    };
    // Being explored (1) instead of seen (2) halves the moon's colour from 1 to 0.5 and the glow's
    // from (0.2, 0.1, 1) to (0.1, 0.05, 0.5). The glow's alpha stays at 0.7.
    const Case cases[] = {
        {"ring",
         [&] { DrawSelectionRing(*unit); },
         2,
         false,
         true,
         TexSelection,
         {1, 0, 0, 180 / 255.0f}},
        {"unit", [&] { DrawControlledUnit(*unit); }, 2, false, false, nullptr, {1, 0.5f, 0, 1}},
        {"shot", [&] { DrawShot(*shot); }, 2, false, false, nullptr, {1, 0, 0, 1}},
        {"nebula", [&] { DrawNebula(*nebula); }, 2, false, false, nullptr, {0.25f, 0.5f, 1, 1}},
        {"explosion", [&] { DrawExplosion(*explosion); }, 2, false, false, nullptr, {1, 1, 1, 1}},
        {"moon seen", [&] { DrawCrystalMoonBody(*moon); }, 2, false, false, nullptr, {1, 1, 1, 1}},
        {"moon explored",
         [&] { DrawCrystalMoonBody(*moon); },
         1,
         false,
         false,
         nullptr,
         {0.5f, 0.5f, 0.5f, 1}},
        {"glow seen",
         [&] { DrawCrystalMoonGlow(*moon); },
         2,
         false,
         true,
         TexAura,
         {0.2f, 0.1f, 1, 0.7f}},
        {"glow explored",
         [&] { DrawCrystalMoonGlow(*moon); },
         1,
         false,
         true,
         TexAura,
         {0.1f, 0.05f, 0.5f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        See(51, 51, c.cell);
        // Every case starts untextured, unbound, unblended and with blend function ONE, ZERO, so
        // the state read afterwards comes from the body alone.
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        GLint depthBefore = 0, depthAfter = 0, mode = 0, bound = 0, src = 0, dst = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        // The model-view matrix before drawing; the body must restore it exactly, not just the
        // stack depth.
        TMatrix4 before{};
        glGetFloatv(GL_MODELVIEW_MATRIX, before.data());

        c.draw();

        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        TMatrix4 after{}, texture{};
        glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
        glGetFloatv(GL_TEXTURE_MATRIX, texture.data());
        EXPECT_EQ(depthAfter, depthBefore);
        EXPECT_EQ(after, before);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_EQ(texture, IdentityMatrix());
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.texturing);
        // The bound name is compared with the GL name of the expected texture's bitmap, or with 0
        // when no texture is expected.
        EXPECT_EQ(static_cast<GLuint>(bound), c.bound ? c.bound->Bitmap->ID() : 0u);
        const auto color = rendertest::CurrentColor();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(color[i], c.color[i], 1e-6) << i;
        // The nebula and the explosion set the game's one blend function themselves.
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        const bool setsBlendFunc =
            std::string(c.name) == "nebula" || std::string(c.name) == "explosion";
        // Every other body leaves the ONE, ZERO factors set at entry.
        EXPECT_EQ(src, setsBlendFunc ? GL_SRC_ALPHA : GL_ONE);
        EXPECT_EQ(dst, setsBlendFunc ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A selected unit's ring shows in its owner's colour; a shot outside the visible rectangle is
// not drawn even when the draw pass reaches it.
TEST_F(ObjectDrawingTest, RingInTheOwnersColourAndShotsOnlyInsideTheView) {
    CameraPitch = 0;
    game->Players[1]->Color = {255, 0, 0};
    auto* u = Unit(1, 50, 50);
    u->Radius = 1.5f;
    u->X = 48;
    See(48, 50, 2);
    // Source-alpha blending lets the ring texture's alpha tint the pixels it covers.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ClearScreen();
    SetupSceneView();
    u->Selected = true;
    DrawSelectionRing(*u);
    // Somewhere on the ring the texture is opaque enough to tint the pixel red.
    int reddest = 0;
    const auto [cx, cy] = PixelOf(48, 50);
    // Samples every second pixel within 100 either side of the unit's centre on its row, keeping
    // the strongest red among pixels with little green and blue.
    for (int dx = -100; dx <= 100; dx += 2) {
        const auto p = PixelAt(cx + dx, cy);
        if (p[1] < 60 && p[2] < 80) reddest = std::max<int>(reddest, p[0]);
    }
    EXPECT_GT(reddest, 100);

    auto* shot = NewObject<TShot>(u, u, 1.0f, TDamageValues{}, TDamageValues{});
    // A shot 0.01 past VisibleMaxX gives no polygons, while one half a unit inside it gives some.
    shot->X = static_cast<float>(VisibleMaxX + 0.01);
    shot->Y = 50;
    EXPECT_TRUE(CatchPolygons([&] { DrawShot(*shot); }).empty());
    shot->X = static_cast<float>(VisibleMaxX - 0.5);
    EXPECT_FALSE(CatchPolygons([&] { DrawShot(*shot); }).empty());
}

}  // namespace
