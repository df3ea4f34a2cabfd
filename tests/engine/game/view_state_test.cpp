// The view state's single-precision geometry: transform and the inversion's identity rule.
#include "engine/game/view_state.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewGeometry, InversionUndoesAViewAndGivesTheIdentityForASingularMatrix) {
    // A mirrored, turned and moved view, as the 3-D set-ups build them.
    TMatrix4 m{};
    m[0] = 1, m[6] = -1, m[9] = -1, m[15] = 1;  // x kept, y and z swapped with the mirror
    m[12] = -3, m[13] = 4, m[14] = -10;
    const TMatrix4 inv = InvertMatrix(m);
    const TVec4 p = Transform(inv, Transform(m, {1.5f, -2, 7, 1}));
    EXPECT_FLOAT_EQ(p.X, 1.5f);
    EXPECT_FLOAT_EQ(p.Y, -2);
    EXPECT_FLOAT_EQ(p.Z, 7);
    EXPECT_FLOAT_EQ(p.W, 1);

    TMatrix4 singular = IdentityMatrix();
    singular[10] = 0;  // flattens z: determinant 0
    EXPECT_EQ(InvertMatrix(singular), IdentityMatrix());
    EXPECT_EQ(InvertMatrix(TMatrix4{}), IdentityMatrix());
}

}  // namespace
