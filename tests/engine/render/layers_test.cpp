// The frame layers: what they draw, read back through OpenGL's feedback mode and from the
// framebuffer, and the GL state each one leaves for the next.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/game/engine_objects.h"
#include "engine/render/fog_display.h"
#include "engine/render/layers.h"
#include "engine/render/views.h"
#include "tests/engine/render/frame_fixture.h"

namespace {

using namespace frametest;

// One fed-back vertex: window position, colour and unit 0's texture coordinate.
struct FbVertex {
    // Window x, y and depth come from the first three of the four position values; the reader in
    // Feedback skips the fourth.
    float X, Y, Z, R, G, B, A, S, T;
};
// One primitive token with its vertices, in the order they were fed back.
struct FbPrimitive {
    GLenum Kind;  // GL_POINT_TOKEN, GL_LINE_TOKEN (a reset line too) or GL_POLYGON_TOKEN
    std::vector<FbVertex> Vertices;
};

// What `draw` sends through the pipeline, without drawing it.
std::vector<FbPrimitive> Feedback(const std::function<void()>& draw) {
    // Room for about 87,000 vertices of twelve floats each; a larger draw overflows, which the
    // check after leaving feedback mode reports.
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    // In feedback mode nothing is rasterised; the transformed and clipped primitives are written
    // to the buffer instead.
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value when the
    // buffer overflowed.
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    std::vector<FbPrimitive> out;
    // GL_4D_COLOR_TEXTURE writes twelve floats per vertex: x, y, z, w, RGBA and the texture
    // coordinates s, t, r, q. The lambda keeps nine of them and moves the index past all twelve.
    const auto vertex = [&](GLint& i) {
        const float* f = &buffer[static_cast<std::size_t>(i)];
        i += 12;
        return FbVertex{f[0], f[1], f[2], f[4], f[5], f[6], f[7], f[8], f[9]};
    };
    for (GLint i = 0; i < n;) {
        // Every primitive starts with its token, stored as a float.
        const auto token = static_cast<GLenum>(buffer[static_cast<std::size_t>(i++)]);
        FbPrimitive p{token, {}};
        if (token == GL_POINT_TOKEN) {
            p.Vertices.push_back(vertex(i));
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A reset line only restarts the stipple pattern, so both kinds are merged and tests
            // can count lines without caring about stippling.
            p.Kind = GL_LINE_TOKEN;
            p.Vertices.push_back(vertex(i));
            p.Vertices.push_back(vertex(i));
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon token is followed by its vertex count, then by that many vertices.
            const int count = static_cast<int>(buffer[static_cast<std::size_t>(i++)]);
            for (int k = 0; k < count; ++k) p.Vertices.push_back(vertex(i));
        } else {
            // Bitmap, pixel-copy and pass-through tokens have other layouts, so parsing stops
            // rather than misread the rest of the buffer.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Window coordinates equal to object coordinates.
void PixelView() {
    // With this viewport and orthographic projection, one object unit is one window pixel, so
    // fed-back X and Y can be compared with the coordinates drawn.
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

class LayersTest : public FrameFixture {};

TEST_F(LayersTest, GridLinesEveryThreeCellsOverTheVisibleMapLightAtMultiplesOfSix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int width, height;
        double minX, minY, maxX, maxY;
        int firstX, lastX, firstY, lastY;  // -1: no lines
    };
    // In the first case the view from x 10.2 to 40.5 gets columns 9, 12, … 39, starting at the
    // last multiple of three at or left of its edge. Rows 0 to 18 cover y 0 to 20 because 21 lies
    // past it. The fourth case clamps to the map, giving column 0 and rows 0 and 3. A NaN bound
    // draws nothing.
    const Case cases[] = {
        {100, 100, 10.2, 0, 40.5, 20, 9, 39, 0, 18},
        {100, 100, 50, 60, 130, 140, 48, 99, 60, 99},  // no line on the right edge x = 100
        {99, 99, 50, 60, 130, 140, 48, 99, 60, 99},    // a map 99 wide: the last line on its edge
        {100, 100, -20, -5, 2, 4, 0, 0, 0, 3},
        {100, 100, 120, 0, 150, 20, -1, -1, 0, 18},  // view right of the map: rows only
        {100, 100, nan, 0, 40, 20, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        MakeGame(c.width, c.height);
        SetVisible(c.minX, c.minY, c.maxX, c.maxY);
        PixelView();
        // Texturing is switched on first, so the check after the draw proves that the grid turns
        // it off itself.
        glEnable(GL_TEXTURE_2D);
        const auto lines = Feedback(DrawGrid);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        std::vector<float> columns, rows;
        for (const auto& l : lines) {
            ASSERT_EQ(l.Kind, static_cast<GLenum>(GL_LINE_TOKEN));
            const FbVertex &a = l.Vertices[0], &b = l.Vertices[1];
            // A column has the same X at both ends, a row the same Y.
            const bool column = a.X == b.X;
            const float at = column ? a.X : a.Y;
            (column ? columns : rows).push_back(at);
            // A position whose third is even, that is a multiple of six, is light grey 0.8; the
            // others are dark grey 0.4. At 9, 9 / 3 = 3 is odd, so dark; at 12, 4 is even, so
            // light.
            const float grey = static_cast<int>(at / 3) % 2 ? 0.4f : 0.8f;
            EXPECT_NEAR(a.R, grey, 1e-6) << at;
            EXPECT_EQ(a.R, a.G);
            EXPECT_EQ(a.G, b.B);
            // Each line spans the visible range clamped to the map. In the first case a column
            // runs from y 0 to 20 and a row from x 10.2 to 40.5.
            const double lo = column ? std::max(0.0, c.minY) : std::max(0.0, c.minX);
            const double hi =
                column ? std::min<double>(c.height, c.maxY) : std::min<double>(c.width, c.maxX);
            EXPECT_NEAR(column ? a.Y : a.X, lo, 1e-4);
            EXPECT_NEAR(column ? b.Y : b.X, hi, 1e-4);
        }
        // A first value of -1 expects no lines. Otherwise exactly the multiples of three from
        // first to last are expected, in order; for example 9 to 39 gives (39 - 9) / 3 + 1 = 11
        // columns.
        const auto span = [](const std::vector<float>& v, int first, int last) {
            if (first < 0) return v.empty();
            if (v.size() != static_cast<std::size_t>((last - first) / 3 + 1)) return false;
            for (std::size_t k = 0; k < v.size(); ++k)
                if (v[k] != first + 3.0f * k) return false;
            return true;
        };
        EXPECT_TRUE(span(columns, c.firstX, c.lastX)) << c.minX << ".." << c.maxX;
        EXPECT_TRUE(span(rows, c.firstY, c.lastY)) << c.minY << ".." << c.maxY;
    }
}

TEST_F(LayersTest, GridShowsALightAndADarkLine) {
    MakeGame(100, 100);
    // One map unit is ten pixels; lines fall on pixel centres.
    constexpr double x0 = -0.05, x1 = 102.35, y0 = -0.05, y1 = 76.75;
    SetVisible(10.2, 0, 40.5, 20);
    MapView(x0, x1, y0, y1);
    ClearTo(0);
    DrawGrid();
    // The column at 9 is dark (0.4 × 255 = 102) and the one at 12 is light (0.8 × 255 = 204).
    // Fifteen pixels right of the light line, 1.5 map units, falls between lines and keeps the
    // clear colour.
    const auto dark = PixelOf(9, 10, x0, x1, y0, y1), light = PixelOf(12, 10, x0, x1, y0, y1);
    EXPECT_EQ(PixelAt(dark[0], dark[1]), (std::array<int, 3>{102, 102, 102}));
    EXPECT_EQ(PixelAt(light[0], light[1]), (std::array<int, 3>{204, 204, 204}));
    EXPECT_EQ(PixelAt(light[0] + 15, light[1]), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(LayersTest, BackgroundBandShowsFortyFiveOfTheHundredAndFiveDegrees) {
    // Each row holds a pitch in degrees and the expected texture t at the bottom and the top of
    // the view. The 45 visible degrees are 3/7 of the texture's 105, and each 30 degrees of pitch
    // moves that window down by 2/7: pitch 0 shows t from 1 to 4/7, pitch 60 from 3/7 to 0.
    const double pitches[][3] = {{0, 1, 4.0 / 7}, {30, 5.0 / 7, 2.0 / 7}, {60, 3.0 / 7, 0}};
    for (const auto& p : pitches) {
        ViewPitch = static_cast<int>(p[0]);
        // The scene viewport starts 180 pixels above the window's bottom, and the band must fill
        // exactly that region.
        glViewport(0, 180, W, H - 180);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, static_cast<double>(W) / (H - 180), 0.1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const auto band = Feedback(DrawBackground);
        ASSERT_FALSE(band.empty());
        // Tracks the lowest and highest fed-back vertices and the t at each, so the texture window
        // can be read at both ends of the band.
        float lowY = 1e9f, highY = -1e9f, tLow = 0, tHigh = 0;
        for (const auto& poly : band)
            for (const FbVertex& v : poly.Vertices) {
                if (v.Y < lowY) lowY = v.Y, tLow = v.T;
                if (v.Y > highY) highY = v.Y, tHigh = v.T;
                EXPECT_EQ(v.R, 0.5f);
            }
        EXPECT_NEAR(lowY, 180, 0.01) << "the band fills the view from its bottom";
        EXPECT_NEAR(highY, H, 0.01) << "to its top";
        EXPECT_NEAR(tLow, p[1], 1e-4) << p[0];
        EXPECT_NEAR(tHigh, p[2], 1e-4) << p[0];
    }
}

TEST_F(LayersTest, SelectionRectangleOutlineAndFillOnlyWhileDragging) {
    MakeGame(100, 100);
    PixelView();
    const auto kinds = [](const std::vector<FbPrimitive>& prims, GLenum kind) {
        return std::count_if(prims.begin(), prims.end(), [&](auto& p) { return p.Kind == kind; });
    };
    EXPECT_TRUE(Feedback(DrawSelectionRect).empty()) << "not dragging";

    // The drag runs from (300, 200) to the cursor at (100, 250). The outline's corners use only
    // those two x and two y values, whichever way the drag went.
    Selecting = true;
    SelectStartX = 300, SelectStartY = 200, CursorX = 100, CursorY = 250;
    GlobalSettings->FillSelection = false;
    glFrontFace(GL_CW);  // the layer fills clockwise in map coordinates; this view is not mirrored
    auto prims = Feedback(DrawSelectionRect);
    // Four separate line primitives are expected, one for each side.
    EXPECT_EQ(kinds(prims, GL_LINE_TOKEN), 4);
    EXPECT_EQ(kinds(prims, GL_POLYGON_TOKEN), 0) << "outline only";
    for (const auto& l : prims)
        for (const FbVertex& v : l.Vertices) {
            EXPECT_TRUE(v.X == 100 || v.X == 300) << v.X;
            EXPECT_TRUE(v.Y == 200 || v.Y == 250) << v.Y;
            EXPECT_EQ((std::array<float, 3>{v.R, v.G, v.B}), (std::array<float, 3>{0, 0.5f, 1}));
        }

    GlobalSettings->FillSelection = true;
    prims = Feedback(DrawSelectionRect);
    ASSERT_GE(kinds(prims, GL_POLYGON_TOKEN), 1) << "the fill";
    for (const auto& p : prims) {
        if (p.Kind == GL_POLYGON_TOKEN) {
            // The fill is translucent, with an alpha of a quarter.
            EXPECT_EQ(p.Vertices[0].A, 0.25f);
        }
    }
    // Restores the default front-face winding for the tests that follow.
    glFrontFace(GL_CCW);

    // A drag that has not moved has no area: the fill covers no pixel.
    CursorX = SelectStartX, CursorY = SelectStartY;
    ClearTo(0);
    DrawSelectionRect();
    EXPECT_EQ(PixelAt(300, 200), (std::array<int, 3>{0, 0, 0}));
}

// The overlay of a frame after the main view at (50, 50), cleared to `grey`.
void MinimapOverlay(float grey, bool markers) {
    // The main view is set up first, as in a frame, before the overlay view replaces it for
    // drawing.
    SetupSceneView();
    SetupOverlayView();
    ClearTo(grey);
    DrawMinimap();
    if (markers) DrawMinimapMarkers();
}

TEST_F(LayersTest, MinimapSquareVeiledWhereUnseenWithUnitsInTheirOwnersColour) {
    TGame& g = MakeGame(100, 100);
    // A view centre of (50, 50) with pitch 30 and distance 12 fixes where the camera footprint
    // falls.
    g.LocalPlayerState->ViewX = g.LocalPlayerState->ViewY = 50;
    CameraPitch = 30, CameraDistance = 12;
    // Two units with owners 2 and 3 sit at cell centres: one will be in sight, the other under the
    // right half once it is unseen.
    auto* seen = NewObject<Tunit>(&g, std::uint8_t{2});
    seen->X = 20.25f, seen->Y = 30.25f;
    auto* hidden = NewObject<Tunit>(&g, std::uint8_t{3});
    hidden->X = 70.25f, hidden->Y = 30.25f;
    SetVisible(0, 0, 1, 1);
    // Sets every cell to 2, or, when asked, sets the right half x ≥ 50 to 0, then rebuilds the fog
    // texture from those values.
    const auto fog = [&](bool rightHalfUnseen) {
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                g.LocalPlayerState->VisibilityAt(x, y) = rightHalfUnseen && x >= 50 ? 0 : 2;
        UpdateFogTexture();
    };
    // Map (x, y) lies at HudSpace (28 + 2x, 228 - 2y), one pixel per unit at this width.
    const auto pixel = [](double x, double y) {
        // For example, map (20, 80) reads pixel (68, 68) and map (80, 80) reads pixel (188, 68).
        return PixelAt(static_cast<int>(28 + 2 * x), static_cast<int>(228 - 2 * y));
    };

    fog(false);
    MinimapOverlay(0, false);
    // Reference colours of the bare minimap with no veil, for comparison once the fog is on.
    const auto clearSeen = pixel(20, 80), clearUnseen = pixel(80, 80);
    const std::array<int, 3> black{0, 0, 0};
    // Pixels 28 to 227 are covered on each axis; 27 and 228 are not.
    EXPECT_EQ(PixelAt(27, 60), black) << "left of the square";
    EXPECT_NE(PixelAt(28, 60), black);
    EXPECT_NE(PixelAt(227, 60), black);
    EXPECT_EQ(PixelAt(228, 60), black) << "its right edge is outside";
    EXPECT_EQ(PixelAt(100, 27), black);
    EXPECT_EQ(PixelAt(100, 228), black);

    fog(true);
    MinimapOverlay(0, false);
    // Sampled before the markers are drawn, so the later check shows that the hidden unit adds
    // nothing there.
    const auto hiddenUnmarked = pixel(70.25, 30.25);
    MinimapOverlay(0, true);
    EXPECT_EQ(pixel(20, 80), clearSeen) << "no veil where in sight";
    const auto veiled = pixel(80, 80);
    // The veil is white at alpha 0.75 over the terrain, so a channel of 100 becomes 0.25 × 100 +
    // 0.75 × 255 ≈ 216. The tolerance of two allows for rounding.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(veiled[k], 0.25 * clearUnseen[k] + 0.75 * 255, 2) << "white at 0.75";
    EXPECT_EQ(pixel(20.25, 30.25), (std::array<int, 3>{255, 0, 0})) << "player 2's colour";
    EXPECT_EQ(pixel(70.25, 30.25), hiddenUnmarked) << "a unit out of sight has no marker";

    // A map twice as wide as high: the fog fills the square's width and only the middle half of
    // its height; the background fills all of it.
    MakeGame(200, 100);
    SetVisible(0, 0, 1, 1);
    UpdateFogTexture();
    MinimapOverlay(0, false);
    // In a 200 × 100 map the strip spans HudSpace rows 78 to 178, so 180 lies above it, 76 below
    // it and 176 inside it. These pixels are read with the fresh game's visibility.
    const auto top = PixelAt(128, 180), inFog = PixelAt(128, 176), below = PixelAt(128, 76);
    // A second game with every cell in sight must change only the pixels inside the strip.
    MakeGame(200, 100);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y) ::Game->LocalPlayerState->VisibilityAt(x, y) = 2;
    UpdateFogTexture();
    MinimapOverlay(0, false);
    EXPECT_EQ(PixelAt(128, 180), top) << "above the map's strip: background only";
    EXPECT_EQ(PixelAt(128, 76), below) << "below it";
    EXPECT_NE(PixelAt(128, 176), inFog) << "inside it the fog shows";
}

TEST_F(LayersTest, MinimapFogOfAWideMapVeilsTheRowsNeverSeen) {
    // 200 x 100: map (x, y) lies at HudSpace (28 + x, 178 - y).
    const auto pixel = [](double x, double y) {
        return PixelAt(static_cast<int>(28 + x), static_cast<int>(178 - y));
    };
    // Builds a fresh 200 × 100 game in which rows from unseenFromRow upward are unseen (0) and the
    // rest are in sight (2), then draws the minimap over black.
    const auto draw = [&](int unseenFromRow) {
        TGame& g = MakeGame(200, 100);
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 100; ++y)
                g.LocalPlayerState->VisibilityAt(x, y) = y >= unseenFromRow ? 0 : 2;
        SetVisible(0, 0, 1, 1);
        UpdateFogTexture();
        MinimapOverlay(0, false);
    };
    // With 100 no row is unseen, which gives the unveiled colours of one cell in each half.
    draw(100);
    // The half-unit offsets sample the middle of cells (100, 25) and (100, 75), away from cell
    // borders.
    const auto clearTop = pixel(100.5, 25.5), clearBottom = pixel(100.5, 75.5);
    draw(50);
    EXPECT_EQ(pixel(100.5, 25.5), clearTop) << "rows 0 to 49 in sight: no veil";
    const auto veiled = pixel(100.5, 75.5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(veiled[k], 0.25 * clearBottom[k] + 0.75 * 255, 2) << "cell (100, 75) veiled";
}

TEST_F(LayersTest, CameraFootprintRunsFromTopLeftDownAndAcross) {
    TGame& g = MakeGame(100, 100);
    g.LocalPlayerState->ViewX = g.LocalPlayerState->ViewY = 50;
    CameraPitch = 30, CameraDistance = 12;
    SetupSceneView();
    SetupOverlayView();
    // Exactly four lines are expected: the footprint's sides, in the corner order below.
    const auto lines = Feedback(DrawMinimapMarkers);
    // The viewport's corners (0, 0), (0, VH), (W, VH), (W, 0) in this order, unprojected and
    // placed by the minimap mapping of a 100 x 100 map, HudSpace (28 + 2x, 228 - 2y).
    const int corners[4][2] = {{0, 0}, {0, ViewportHeight}, {W, ViewportHeight}, {W, 0}};
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        double x = 0, y = 0;
        // Unproject gives the map point under each viewport corner; 28 + 2x and 228 - 2y then
        // place it as the minimap does.
        Unproject(corners[i][0], corners[i][1], x, y);
        ASSERT_EQ(lines[i].Kind, static_cast<GLenum>(GL_LINE_TOKEN));
        const FbVertex& from = lines[i].Vertices[0];
        EXPECT_NEAR(from.X, 28 + 2 * x, 1e-2);
        EXPECT_NEAR(from.Y, 228 - 2 * y, 1e-2);
        // Line i starts at corner i, and the previous line, (i + 3) % 4, ends there, so the four
        // sides form one closed loop.
        const FbVertex& to = lines[(i + 3) % 4].Vertices[1];
        EXPECT_EQ(to.X, from.X);
        EXPECT_EQ(to.Y, from.Y);
    }
    // Under the pitched camera the far (top) edge of the trapezoid is the wider one.
    const auto span = [&](int i) {
        return std::abs(lines[i].Vertices[1].X - lines[i].Vertices[0].X);
    };
    EXPECT_GT(span(3), span(1));
    EXPECT_GT(lines[0].Vertices[0].Y, lines[0].Vertices[1].Y) << "down the minimap from the top";
}

TEST_F(LayersTest, PanelIsClearOverTheMinimapAndTheMiniscene) {
    TGame& g = MakeGame(100, 100);
    // Stripes ten cells wide alternate between in sight and unseen, so the minimap's fog texture
    // varies under the sampled points.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) g.LocalPlayerState->VisibilityAt(x, y) = x % 20 < 10 ? 2 : 0;
    SetVisible(0, 0, 1, 1);
    UpdateFogTexture();
    SetupOverlayView();
    ClearTo(0.3f);
    DrawMinimap();
    // Three points on the minimap's diagonal and three on the miniscene's are read before the
    // panel is drawn; the panel must leave each of them unchanged.
    const std::pair<int, int> holes[] = {{30, 30},  {128, 128}, {226, 226},
                                         {609, 28}, {682, 101}, {755, 174}};
    std::vector<std::array<int, 3>> under;
    for (auto [x, y] : holes) under.push_back(PixelAt(x, y));
    // The clear grey at (400, 10), which the panel's deck must paint over.
    const auto deck = PixelAt(400, 10);
    DrawInterfacePanel();
    for (std::size_t i = 0; i < std::size(holes); ++i)
        EXPECT_EQ(PixelAt(holes[i].first, holes[i].second), under[i]) << holes[i].first;
    EXPECT_NE(PixelAt(400, 10), deck) << "the deck is opaque";
}

// The GL state each layer leaves, read back after it ran with the state it needs on entry.
struct GlState {
    // Blending, 2D texturing, the depth test and depth-buffer writes, as flags.
    bool Blend, Texture, DepthTest, DepthWrites;
    // The bound 2D texture name, the blend factors, the matrix mode and the model-view stack
    // depth.
    GLint Bound, Src, Dst, MatrixMode, StackDepth;
    // The current colour as RGBA.
    std::array<float, 4> Colour;
};
GlState ReadState() {
    GlState s{};
    s.Blend = glIsEnabled(GL_BLEND);
    s.Texture = glIsEnabled(GL_TEXTURE_2D);
    s.DepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.DepthWrites = mask;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.Bound);
    // These single-factor queries return the source and destination factors last set by
    // glBlendFunc.
    glGetIntegerv(GL_BLEND_SRC, &s.Src);
    glGetIntegerv(GL_BLEND_DST, &s.Dst);
    glGetIntegerv(GL_MATRIX_MODE, &s.MatrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.StackDepth);
    glGetFloatv(GL_CURRENT_COLOR, s.Colour.data());
    return s;
}

TEST_F(LayersTest, EachLayerLeavesTheStateTheNextOneNeeds) {
    // Everything each layer draws is put in place first: a unit in sight at (50, 50), a filled
    // drag from (1, 1) to (5, 6), the camera, the visible rectangle and the fog texture.
    TGame& g = MakeGame(100, 100);
    auto* u = NewObject<Tunit>(&g, std::uint8_t{2});
    u->X = 50, u->Y = 50;
    g.LocalPlayerState->VisibilityAt(50, 50) = 2;
    Selecting = true, SelectStartX = 1, SelectStartY = 1, CursorX = 5, CursorY = 6;
    GlobalSettings->FillSelection = true;
    g.LocalPlayerState->ViewX = 50, g.LocalPlayerState->ViewY = 50;
    CameraPitch = 30, CameraDistance = 12;
    SetVisible(10, 10, 20, 20);
    UpdateFogTexture();

    const auto scene = [] { SetupSceneView(); };
    const auto overlay = [] { SetupOverlayView(); };
    // Each layer has an entry step that puts GL in a state the layer must change or keep, the
    // layer's draw itself, and checks on what it leaves.
    struct Layer {
        const char* name;
        std::function<void()> enter, draw;
        std::function<void(const GlState&)> check;
    };
    const Layer layers[] = {
        {"DrawBackground",
         [&] {
             scene();
             glEnable(GL_BLEND);
             glEnable(GL_TEXTURE_2D);
         },
         DrawBackground,
         [](const GlState& s) {
             EXPECT_TRUE(s.DepthTest && s.DepthWrites);
             EXPECT_FALSE(s.Texture);
             EXPECT_EQ(s.Bound, 0);
             EXPECT_EQ(s.Colour, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
             EXPECT_TRUE(s.Blend) << "blending as found";
         }},
        {"DrawGrid",
         [&] {
             scene();
             // A depth test switched off at entry must still be off after the grid.
             glDisable(GL_DEPTH_TEST);
             glEnable(GL_TEXTURE_2D);
         },
         DrawGrid,
         [](const GlState& s) {
             EXPECT_FALSE(s.Texture);
             EXPECT_FALSE(s.DepthTest) << "the caller's";
         }},
        {"DrawSelectionRect",
         [&] {
             scene();
             // A blend function of ONE, ZERO at entry proves that the layer sets source-alpha
             // factors itself. It leaves them set, with blending disabled.
             glBlendFunc(GL_ONE, GL_ZERO);
         },
         DrawSelectionRect,
         [](const GlState& s) {
             EXPECT_FALSE(s.Blend);
             EXPECT_EQ(s.Src, GL_SRC_ALPHA);
             EXPECT_EQ(s.Dst, GL_ONE_MINUS_SRC_ALPHA);
             EXPECT_EQ(s.Colour, (std::array<float, 4>{0, 0, 1, 0.25f}));
         }},
        {"DrawMinimap",
         [&] {
             overlay();
             // Blending is on with ONE, ZERO at entry. The minimap leaves blending on, with
             // source-alpha factors and the veil's white at 0.75 as the current colour.
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ZERO);
         },
         DrawMinimap,
         [](const GlState& s) {
             EXPECT_TRUE(s.Blend);
             EXPECT_EQ(s.Src, GL_SRC_ALPHA);
             EXPECT_EQ(s.Dst, GL_ONE_MINUS_SRC_ALPHA);
             EXPECT_FALSE(s.Texture);
             EXPECT_EQ(s.Bound, 0);
             EXPECT_EQ(s.Colour, (std::array<float, 4>{1, 1, 1, 0.75f}));
         }},
        {"DrawInterfacePanel", overlay, DrawInterfacePanel,
         [](const GlState& s) {
             // The panel enters with whatever the minimap left, blending included, and must end
             // with blending off and opaque white.
             EXPECT_FALSE(s.Blend);
             EXPECT_FALSE(s.Texture);
             EXPECT_EQ(s.Bound, 0);
             EXPECT_EQ(s.Colour, (std::array<float, 4>{1, 1, 1, 1}));
         }},
        {"DrawMinimapMarkers",
         [&] {
             // The main view is set up before the overlay, as in the footprint test.
             scene();
             overlay();
             glEnable(GL_BLEND);
         },
         DrawMinimapMarkers,
         [](const GlState& s) {
             EXPECT_FALSE(s.Blend);
             EXPECT_EQ(s.Colour, (std::array<float, 4>{1, 0, 0, 1})) << "the last marker's";
         }},
    };
    // Layers run in order in one context, so any state an entry step does not set carries over
    // from the layer before.
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.name);
        l.enter();
        const GlState before = ReadState();
        l.draw();
        const GlState after = ReadState();
        l.check(after);
        // Every layer must end in model-view mode, with the stack back at its entry depth and no
        // GL error raised.
        EXPECT_EQ(after.MatrixMode, GL_MODELVIEW);
        EXPECT_EQ(after.StackDepth, before.StackDepth) << "model-view matrix restored";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
