// The three view set-ups and picking, on the real context.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/views.h"
#include "tests/engine/render/view_fixture.h"

namespace {

class ViewsTest : public rendertest::ViewFixture {};

// The window pixel (top-left origin, y down from the viewport's top) at which the current GL
// matrices show the map point (x, y, 0).
std::pair<double, double> Project(double x, double y) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, y, 0, mv, pr, vp, &wx, &wy, &wz);
    return {wx - vp[0], vp[1] + vp[3] - wy};
}

TEST_F(ViewsTest, UnprojectLeavesItsOutputsAloneBeforeTheFirstView) {
    double x = 7, y = -3;
    Unproject(512, 300, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -3);
}

TEST_F(ViewsTest, MainViewportFollowsTheFloorAndCeilRule) {
    struct Case {
        int w, h, bottom, height;
    };
    // 1024: the panel strip is 180 exactly. 800: 140.625, bottom rounds up, height down.
    for (const Case c : {Case{1024, 768, 180, 588}, Case{800, 600, 141, 460}}) {
        SCOPED_TRACE(c.w);
        Resize(c.w, c.h);
        SetupSceneView();
        EXPECT_EQ(ViewportHeight, c.height);
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, c.bottom, c.w, c.height}));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_DOUBLE_EQ(FocalLength, c.height * 0.5 / std::tan(M_PI / 8));
    }
}

TEST_F(ViewsTest, CameraAtPitch30Distance12) {
    Player().ViewX = 40;
    Player().ViewY = 25;
    SetupSceneView();
    EXPECT_EQ(ViewPitch, 30);
    const TVec4 eye = Transform(InverseModelView, {0, 0, 0, 1});
    EXPECT_NEAR(eye.X, 40, 1e-4);
    EXPECT_NEAR(eye.Y, 25 + 6, 1e-4);
    EXPECT_NEAR(eye.Z, 10.392, 1e-3);
    double x = 0, y = 0;
    Unproject(1024 / 2, ViewportHeight / 2, x, y);
    EXPECT_NEAR(x, 40, 1e-4);
    EXPECT_NEAR(y, 25, 1e-4);

    // The saved matrix is the one in force, mirrored (determinant -1), and the inverse undoes it.
    std::array<float, 16> gl{};
    glGetFloatv(GL_MODELVIEW_MATRIX, gl.data());
    EXPECT_EQ(gl, ModelViewMatrix);
    double det = 0;
    {
        GLdouble m[16];
        for (int i = 0; i < 16; ++i) m[i] = ModelViewMatrix[i];
        // The upper 3x3 block carries the determinant of a rigid view.
        det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
              m[8] * (m[1] * m[6] - m[5] * m[2]);
    }
    EXPECT_NEAR(det, -1, 1e-5);
    const TVec4 p = Transform(ModelViewMatrix, Transform(InverseModelView, {3, -4, 5, 1}));
    EXPECT_NEAR(p.X, 3, 1e-4);
    EXPECT_NEAR(p.Y, -4, 1e-4);
    EXPECT_NEAR(p.Z, 5, 1e-4);
}

// Every pixel's ground point is shown by GL at that pixel, and world +y runs down the screen.
TEST_F(ViewsTest, UnprojectRoundTripsThroughTheGlProjection) {
    for (int pitch : {0, 30, 60}) {
        for (int distance : {5, 12, 30}) {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << " distance " << distance);
            CameraPitch = pitch;
            CameraDistance = distance;
            SetupSceneView();
            for (auto [px, py] : {std::pair{0, 0},
                                  {1024, 0},
                                  {0, ViewportHeight},
                                  {300, 200},
                                  {1000, 580},
                                  {512, 294}}) {
                double x = NAN, y = NAN;
                Unproject(px, py, x, y);
                ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
                const auto [sx, sy] = Project(x, y);
                EXPECT_NEAR(sx, px, 0.02);
                EXPECT_NEAR(sy, py, 0.02);
            }
            double x0, y0, x1, y1;
            Unproject(512, 100, x0, y0);
            Unproject(512, 500, x1, y1);
            EXPECT_GT(y1, y0);
        }
    }
}

TEST_F(ViewsTest, VisibleRectangleBoundsTheGround) {
    // Straight down: exactly the ground under the viewport, centred on the camera.
    CameraPitch = 0;
    SetupSceneView();
    const double halfH = 12 * std::tan(M_PI / 8), halfW = halfH * 1024 / 588;
    EXPECT_NEAR(VisibleMinX, 50 - halfW, 1e-4);
    EXPECT_NEAR(VisibleMaxX, 50 + halfW, 1e-4);
    EXPECT_NEAR(VisibleMinY, 50 - halfH, 1e-4);
    EXPECT_NEAR(VisibleMaxY, 50 + halfH, 1e-4);

    // Pitched: the far top edge is the widest, so the rectangle holds every corner's point.
    CameraPitch = 60;
    SetupSceneView();
    for (auto [px, py] : {std::pair{0, 0}, {1024, 0}, {0, 588}, {1024, 588}}) {
        double x = 0, y = 0;
        Unproject(px, py, x, y);
        EXPECT_GE(x, VisibleMinX - 1e-9);
        EXPECT_LE(x, VisibleMaxX + 1e-9);
        EXPECT_GE(y, VisibleMinY - 1e-9);
        EXPECT_LE(y, VisibleMaxY + 1e-9);
    }
    EXPECT_LT(VisibleMinY, 50 - 20);  // the top edge reaches far out at 82.5 degrees
}

TEST_F(ViewsTest, MiniSceneBeforeTheFirstMainViewKeepsTheRectangle) {
    VisibleMinX = 1, VisibleMinY = 2, VisibleMaxX = 3, VisibleMaxY = 4;
    SetupMiniSceneView();
    EXPECT_EQ(FocalLength, 0);
    EXPECT_EQ(ViewPitch, 60);
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{607, 26, 150, 150}));
    EXPECT_EQ(VisibleMinX, 1);
    EXPECT_EQ(VisibleMinY, 2);
    EXPECT_EQ(VisibleMaxX, 3);
    EXPECT_EQ(VisibleMaxY, 4);
}

TEST_F(ViewsTest, MiniSceneUsesTheMainViewportHeight) {
    Resize(800, 600);
    SetupSceneView();
    Player().EventX = 20;
    Player().EventY = 70;
    SetupMiniSceneView();
    // 800 x 607 / 1024 = 474.2, 26 -> 20.3, 150 -> 117.2 rounds up.
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{474, 20, 118, 118}));
    EXPECT_EQ(ViewportHeight, 460);
    EXPECT_DOUBLE_EQ(FocalLength, 460 * 0.5 / std::tan(M_PI / 8));
    const TVec4 eye = Transform(InverseModelView, {0, 0, 0, 1});
    EXPECT_NEAR(eye.X, 20, 1e-4);
    EXPECT_NEAR(eye.Y, 70 + 5 * std::sin(M_PI / 3), 1e-4);
    EXPECT_NEAR(eye.Z, 2.5, 1e-4);
    double x = 0, y = 0;
    Unproject(400, 230, x, y);
    EXPECT_NEAR(x, 20, 1e-4);
    EXPECT_NEAR(y, 70, 1e-4);
    // Wider than tall: the main-sized viewport is wider than the square.
    EXPECT_GT(VisibleMaxX - VisibleMinX, VisibleMaxY - VisibleMinY);
}

TEST_F(ViewsTest, OverlayIsWindowPixelsAndKeepsTheSavedView) {
    SetupSceneView();
    const TMatrix4 mv = ModelViewMatrix;
    const double focal = FocalLength, minX = VisibleMinX;
    SetupOverlayView();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 1024, 768}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    std::array<float, 16> pr{}, cur{};
    glGetFloatv(GL_PROJECTION_MATRIX, pr.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, cur.data());
    EXPECT_FLOAT_EQ(pr[0], 2.0f / 1024);
    EXPECT_FLOAT_EQ(pr[5], 2.0f / 768);
    EXPECT_FLOAT_EQ(pr[12], -1);
    EXPECT_FLOAT_EQ(pr[13], -1);
    EXPECT_EQ(cur, IdentityMatrix());
    EXPECT_EQ(ModelViewMatrix, mv);
    EXPECT_EQ(FocalLength, focal);
    EXPECT_EQ(VisibleMinX, minX);
}

// A camera at a position that is not a number gives NaN points and a NaN rectangle, and
// raises nothing; a window shorter than the panel strip leaves no main viewport to pick in.
TEST_F(ViewsTest, DegenerateViewsGiveNonFiniteResultsWithoutRaising) {
    Player().ViewX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NO_THROW(SetupSceneView());
    EXPECT_TRUE(std::isnan(VisibleMinX));
    double x = 0, y = 0;
    Unproject(10, 10, x, y);
    EXPECT_TRUE(std::isnan(x));

    Player().ViewX = 50;
    Resize(1024, 150);
    EXPECT_NO_THROW(SetupSceneView());
    EXPECT_EQ(ViewportHeight, -30);
    EXPECT_NO_THROW(Unproject(10, 10, x, y));
}

}  // namespace
