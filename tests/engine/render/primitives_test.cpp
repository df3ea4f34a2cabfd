// The drawing primitives: what each hands to OpenGL, its winding, and what it leaves current.
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/views.h"
#include "tests/engine/render/gl_capture.h"
#include "tests/engine/render/view_fixture.h"

namespace {

using rendertest::CatchPolygons;
using rendertest::TCaughtPolygon;

class PrimitivesTest : public rendertest::ViewFixture {
protected:
    // Eye-space quads read back directly: an orthographic projection of one unit per pixel
    // centred on the window, under an identity model-view matrix. Window x, y = eye x + 512,
    // eye y + 384.
    void EyeSpaceReadBack() {
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-512, 512, -384, 384, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
    }
    // The corners of a caught quad in eye x, y, with their texture coordinates, sorted; quads
    // caught as two triangles are joined back.
    static std::vector<std::array<float, 4>> Corners(const std::vector<TCaughtPolygon>& ps) {
        std::vector<std::array<float, 4>> out;
        for (const TCaughtPolygon& p : ps)
            for (const auto& v : p) {
                const std::array<float, 4> c{v.X - 512, v.Y - 384, v.S, v.T};
                if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
            }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PrimitivesTest, MakeVectorKeepsTheFieldOrder) {
    const TVec4 v = MakeVector(1, 2, 3, 1);
    EXPECT_EQ(v.X, 1);
    EXPECT_EQ(v.Y, 2);
    EXPECT_EQ(v.Z, 3);
    EXPECT_EQ(v.W, 1);
}

// A model drawn with culling on shows only the faces towards the camera: front faces are nearer
// than the model's centre, and the colour left current is the last face's.
TEST_F(PrimitivesTest, WorldModelsAreWoundClockwiseUnderTheMirroredView) {
    CameraPitch = 30;
    SetupSceneView();
    glMatrixMode(GL_MODELVIEW);
    const auto centreDepth = [](float z) {
        const auto c = CatchPolygons([z] {
            glPointSize(1);
            glBegin(GL_TRIANGLES);  // a tiny triangle at the centre, facing the camera either way
            glVertex3f(50, 50, z), glVertex3f(50.001f, 50, z), glVertex3f(50, 50.001f, z);
            glVertex3f(50, 50, z), glVertex3f(50, 50.001f, z), glVertex3f(50.001f, 50, z);
            glEnd();
        });
        return c.at(0).at(0).Z;
    };
    struct Case {
        const char* name;
        void (*draw)();
        float scale;
        std::array<float, 4> left;
    };
    for (const Case& c : {Case{"unit", DrawUnitModel, 1, {1, 0.5f, 0, 1}},
                          Case{"sphere", DrawSphere, 3, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        glColor4f(0, 0, 0, 0);
        glPushMatrix();
        glTranslatef(50, 50, 0);
        glScalef(c.scale, c.scale, c.scale);
        glDisable(GL_CULL_FACE);
        const auto all = CatchPolygons(c.draw);
        glEnable(GL_CULL_FACE);
        const auto shown = CatchPolygons(c.draw);
        glPopMatrix();
        EXPECT_EQ(rendertest::CurrentColor(), c.left);

        ASSERT_LT(shown.size(), all.size());
        ASSERT_GT(shown.size(), 0u);
        const float mid = centreDepth(0);
        for (const TCaughtPolygon& p : shown) {
            EXPECT_GT(rendertest::SignedArea(p), 0);
            float z = 0;
            for (const auto& v : p) z += v.Z;
            EXPECT_LT(z / p.size(), mid);
        }
    }
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(PrimitivesTest, SphereGridPointsAndTextureCoordinates) {
    SetupSceneView();
    glTranslatef(50, 50, 0);
    glDisable(GL_CULL_FACE);
    const auto ps = CatchPolygons(DrawSphere);
    ASSERT_FALSE(ps.empty());
    // 2048 quads; the first starts at grid point (0, -16), the south pole, with (0, 0).
    std::size_t vertices = 0;
    for (const auto& p : ps) vertices += p.size();
    EXPECT_TRUE(ps.size() == 2048 || ps.size() == 4096) << ps.size();
    EXPECT_EQ(vertices, ps.size() == 2048 ? 2048u * 4 : 4096u * 3);
    EXPECT_FLOAT_EQ(ps[0][0].S, 0);
    EXPECT_FLOAT_EQ(ps[0][0].T, 0);
    // Texture coordinates cover the grid from (0, 0) to (1, 1) in steps of 1/64 and 1/32.
    float maxS = 0, maxT = 0;
    for (const auto& p : ps)
        for (const auto& v : p) {
            maxS = std::max(maxS, v.S), maxT = std::max(maxT, v.T);
            EXPECT_FLOAT_EQ(v.S * 64, std::round(v.S * 64));
            EXPECT_FLOAT_EQ(v.T * 32, std::round(v.T * 32));
        }
    EXPECT_FLOAT_EQ(maxS, 1);
    EXPECT_FLOAT_EQ(maxT, 1);
    float tc[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
    EXPECT_FLOAT_EQ(tc[0], 63 / 64.0f);  // the last corner: grid point (63, 16)
    EXPECT_FLOAT_EQ(tc[1], 1);
}

TEST_F(PrimitivesTest, EyeSpaceQuadsCornersTextureAndWinding) {
    // A view that puts the map point (10, 20, 0) 40 units straight ahead of the eye.
    ModelViewMatrix = IdentityMatrix();
    ModelViewMatrix[12] = -10, ModelViewMatrix[13] = -20, ModelViewMatrix[14] = -40;
    EyeSpaceReadBack();
    const TVec4 ahead = MakeVector(10, 20, 0, 1);
    // Sorted: (-2, -2) with (0, 0), (-2, 2) with (1, 0), (2, -2) with (0, 1), (2, 2) with (1, 1).
    const std::vector<std::array<float, 4>> square = {
        {-2, -2, 0, 0}, {-2, 2, 1, 0}, {2, -2, 0, 1}, {2, 2, 1, 1}};

    const auto billboard = CatchPolygons([&] { DrawBillboard(ahead, 2); });
    EXPECT_EQ(Corners(billboard), square);
    float tc[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
    EXPECT_EQ(tc[0], 1);
    EXPECT_EQ(tc[1], 0);
    EXPECT_EQ(Corners(CatchPolygons([&] { DrawFacingQuad(ahead, 2); })), square);
    EXPECT_EQ(Corners(CatchPolygons([&] { DrawOffsetBillboard(ahead, 0, 2); })), square);

    // Pulled 10 towards the eye (depth 40 -> 30): shrunk by 30 / 40, nearer.
    const auto offset = CatchPolygons([&] { DrawOffsetBillboard(ahead, 10, 2); });
    EXPECT_EQ(Corners(offset)[3], (std::array<float, 4>{1.5f, 1.5f, 1, 1}));
    EXPECT_LT(offset[0][0].Z, billboard[0][0].Z);

    // Off the axis the facing quad turns: its corners stay Half from the centre's ray.
    const auto facing = CatchPolygons([&] { DrawFacingQuad(MakeVector(10, 50, 0, 1), 2); });
    for (const auto& p : {billboard, offset, facing})
        for (const auto& poly : p) EXPECT_GT(rendertest::SignedArea(poly), 0);
    float y0 = 1e9, y1 = -1e9;
    for (const auto& poly : facing)
        for (const auto& v : poly) y0 = std::min(y0, v.Y), y1 = std::max(y1, v.Y);
    EXPECT_NEAR(y1 - y0, 4 * 40 / std::hypot(30.0, 40.0), 1e-3);  // foreshortened by the tilt
}

TEST_F(PrimitivesTest, BeamWidthAndWindingEitherWay) {
    CameraPitch = 0;
    Player().ViewX = Player().ViewY = 15;
    SetupSceneView();
    EyeSpaceReadBack();
    for (auto [a, b] : {std::pair{MakeVector(0, 0, 0, 1), MakeVector(30, 30, 0, 1)},
                        {MakeVector(30, 30, 0, 1), MakeVector(0, 0, 0, 1)}}) {
        const auto ps = CatchPolygons([&] { DrawBeam(a, b, 1.5f); });
        ASSERT_EQ(Corners(ps).size(), 4u);
        // Across the view: the full half width on the image plane at each end, where s is 0 at
        // A and 1 at B.
        std::vector<rendertest::TCaughtVertex> atA, atB;
        for (const auto& p : ps)
            for (const auto& v : p) (v.S == 0 ? atA : atB).push_back(v);
        const TVec4 ea = Transform(ModelViewMatrix, a);
        for (const auto& v : atA) {
            EXPECT_NEAR(std::hypot(v.X - 512 - ea.X, v.Y - 384 - ea.Y), 1.5, 1e-4);
            EXPECT_EQ(v.S, 0);
        }
        for (const auto& v : atB) EXPECT_EQ(v.S, 1);
        for (const auto& p : ps) EXPECT_GT(rendertest::SignedArea(p), 0);
    }
    // Coincident ends and a centre in the eye plane divide by zero: no error.
    EXPECT_NO_THROW(
        CatchPolygons([] { DrawBeam(MakeVector(1, 1, 0, 1), MakeVector(1, 1, 0, 1), 1); }));
    ModelViewMatrix = IdentityMatrix();
    EXPECT_NO_THROW(CatchPolygons([] { DrawOffsetBillboard(MakeVector(0, 0, 0, 1), 1, 1); }));
}

TEST_F(PrimitivesTest, BeamInDepthIsNarrowedByItsWholeEyeSpaceLength) {
    // Eye space as it is: 30 across and 40 in depth, 50 long, so the strip's half width on the
    // image plane is 2 x 30 / 50 at both ends.
    ModelViewMatrix = IdentityMatrix();
    EyeSpaceReadBack();
    const auto ps =
        CatchPolygons([] { DrawBeam(MakeVector(0, 0, -5, 1), MakeVector(30, 0, -45, 1), 2); });
    ASSERT_EQ(Corners(ps).size(), 4u);
    std::vector<float> startY;
    for (const auto& p : ps)
        for (const auto& v : p)
            if (v.S == 0) {
                EXPECT_NEAR(v.X - 512, 0, 1e-4);
                startY.push_back(v.Y - 384);
            }
    std::sort(startY.begin(), startY.end());
    startY.erase(std::unique(startY.begin(), startY.end()), startY.end());
    ASSERT_EQ(startY.size(), 2u);
    EXPECT_NEAR(startY[0], -1.2, 1e-4);
    EXPECT_NEAR(startY[1], 1.2, 1e-4);
}

}  // namespace
