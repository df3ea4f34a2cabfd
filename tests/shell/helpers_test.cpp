// The game window's small helpers: key numbers, shift state, the caption.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/frame_caption.h"
#include "shell/input_keys.h"

namespace {

// Each case pairs a Qt key and its modifiers with the expected number: letters ignore Ctrl and
// Shift, the keypad modifier gives digit 7 and plus numbers of their own, and a dead key with no
// mapping gives 0.
TEST(InputKeysTest, QtKeysAsVirtualKeyNumbers) {
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vk;
    } cases[] = {
        {Qt::Key_A, {}, 65},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 65},
        {Qt::Key_Z, {}, 90},
        {Qt::Key_0, {}, 48},
        {Qt::Key_7, Qt::KeypadModifier, 0x67},
        {Qt::Key_F1, {}, 112},
        {Qt::Key_F11, {}, 122},
        {Qt::Key_Home, {}, 36},
        {Qt::Key_End, {}, 35},
        {Qt::Key_Left, {}, 37},
        {Qt::Key_Up, {}, 38},
        {Qt::Key_Right, {}, 39},
        {Qt::Key_Down, {}, 40},
        {Qt::Key_Shift, Qt::ShiftModifier, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Escape, {}, 27},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Dead_Acute, {}, 0},
    };
    // Streaming the Qt key code names the failing case.
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.qt, c.mods), c.vk) << c.qt;
}

TEST(InputKeysTest, ShiftStateOfModifiersAndButtons) {
    // With no modifiers and no buttons the state is 0; each modifier and each button sets its own
    // flag, and the flags combine by OR.
    EXPECT_EQ(ShiftStateOf({}, {}), 0u);
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton),
              ssShift | ssCtrl | ssLeft);
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier, Qt::RightButton | Qt::MiddleButton),
              ssAlt | ssRight | ssMiddle);
}

TEST(FrameCaptionTest, TimesAndTheErrorText) {
    EXPECT_EQ(FrameCaption(0, 17, GL_NO_ERROR), "Move:0ms Render:17ms no error");
    // The move time is an unsigned 32-bit value, so the largest value prints in full, and the GL
    // error code is shown as its text.
    EXPECT_EQ(FrameCaption(4294967295u, 3, GL_INVALID_ENUM),
              "Move:4294967295ms Render:3ms invalid enumerant");
}

}  // namespace
