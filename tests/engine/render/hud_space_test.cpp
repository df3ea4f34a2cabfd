// HudSpace: pixel conversion, the rectangles' edges and the minimap mapping both ways.
#include "engine/render/hud_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(HudSpace, RectanglesHoldTheirLeftAndBottomEdgesOnly) {
    struct Case {
        const THudRect& rect;
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {MinimapRect, 28, 28, true},     {MinimapRect, 227.9, 227.9, true},
        {MinimapRect, 228, 100, false},  {MinimapRect, 100, 228, false},
        {MinimapRect, 27.9, 100, false}, {MiniSceneRect, 607, 26, true},
        {MiniSceneRect, 757, 26, false}, {MiniSceneRect, 700, 176, false},
        {MiniSceneRect, 756, 175, true}, {MiniSceneRect, 606, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(HudSpace, PixelsScaleByTheClientWidthAndRoundHalvesToEven) {
    struct Case {
        int x, y, w, h;
        double hx, hy;
    };
    const Case cases[] = {
        {0, 768, 1024, 768, 0, 0},          // bottom-left corner
        {228, 540, 1024, 768, 228, 228},    // one unit per pixel at 1024
        {456, 1080, 2048, 1536, 228, 228},  // two pixels per unit at 2048
        {1, 0, 2048, 2048, 0, 1024},        // 0.5 rounds to 0
        {3, 0, 2048, 2048, 2, 1024},        // 1.5 rounds to 2
        {100, 300, 800, 600, 128, 384},     // both axes by the width
    };
    for (const Case& c : cases) {
        const THudPoint p = PixelToHud(c.x, c.y, c.w, c.h);
        EXPECT_EQ(p.X, c.hx) << c.x << ", " << c.y << " in " << c.w;
        EXPECT_EQ(p.Y, c.hy) << c.x << ", " << c.y << " in " << c.w;
    }
    // No client width: no finite point, and one that no rectangle holds.
    const THudPoint none = PixelToHud(10, 10, 0, 0);
    EXPECT_EQ(none.X, INT32_MIN);
    EXPECT_FALSE(MinimapRect.Contains(none.X, none.Y));
    EXPECT_DOUBLE_EQ(HudScale(2048), 2.0);
}

TEST(HudSpace, MinimapMappingBothWays) {
    struct Case {
        std::int32_t w, h;
        double x, y, hx, hy;
    };
    const Case cases[] = {
        {100, 100, 0, 0, 28, 228},     {100, 100, 50, 50, 128, 128},
        {100, 100, 100, 100, 228, 28}, {200, 100, 0, 0, 28, 178},  // wide: centred in height
        {200, 100, 200, 100, 228, 78}, {100, 200, 0, 0, 78, 228},  // tall: centred in width
        {100, 200, 100, 200, 178, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << ", " << c.y);
        const THudPoint p = MapToHud(c.x, c.y, c.w, c.h);
        EXPECT_DOUBLE_EQ(p.X, c.hx);
        EXPECT_DOUBLE_EQ(p.Y, c.hy);
        double x = -1, y = -1;
        HudToMap(c.hx, c.hy, c.w, c.h, x, y);
        EXPECT_NEAR(x, c.x, 1e-12);
        EXPECT_NEAR(y, c.y, 1e-12);
    }
    // Near the edges of a map that is not square the point lies outside it: no clamping.
    double x = 0, y = 0;
    HudToMap(30, 30, 200, 100, x, y);
    EXPECT_GT(y, 100);
}

}  // namespace
