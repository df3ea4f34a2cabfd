#pragma once
// Qt's keys as the Windows virtual-key numbers the game's handlers and IsKeyDown use.
#include <Qt>

// The virtual key of a Qt key (Qt::Key), 0 for a key the game has no number for. Keypad digits
// count as the numeric keypad's own keys.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// The class library's shift state: keys and mouse buttons held during an event.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});
