/*
 * Turns Qt key codes into the Windows virtual-key numbers the game compares against, and Qt
 * modifier and button flags into the shift-state bits its handlers read. VirtualKeyOf tries, in
 * order, the digit range, the keypad operators, letters, function keys and then the named-key
 * table, and returns 0 when none of them matches.
 */
#include "shell/input_keys.h"

#include "platform/core/keystate.h"

namespace {

struct KeyPair {
    int qt;
    int vk;
};

// Keys whose virtual number is not a plain offset from Qt's.
constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},           {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},       {Qt::Key_Return, 0x0D},        {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},       {Qt::Key_Pause, 0x13},         {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},    {Qt::Key_End, 0x23},           {Qt::Key_Home, 0x24},
    {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Print, 0x2C},         {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},      {Qt::Key_Help, 0x2F},          {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},        {Qt::Key_NumLock, 0x90},       {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Asterisk, 0x6A},    {Qt::Key_Plus, 0xBB},          {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},       {Qt::Key_Period, 0xBE},        {Qt::Key_Slash, 0x6F},
};

}  // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Digits are an offset from 0x30, or from 0x60 on the keypad: Qt::Key_5 gives 0x35, and keypad
    // 5 gives 0x65.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? 0x60 : 0x30) + (qtKey - Qt::Key_0);
    // The keypad operators come before the table, because the table maps Plus, Minus and Period to
    // main-keyboard numbers. Keypad Plus gives 0x6B here, where the table would give 0xBB.
    if (keypad) {
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return 0x6A;
            case Qt::Key_Plus:
                return 0x6B;
            case Qt::Key_Minus:
                return 0x6D;
            case Qt::Key_Period:
                return 0x6E;
            case Qt::Key_Slash:
                return 0x6F;
            default:
                break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    // This relies on Qt's F1 to F24 codes being consecutive. F1 gives 0x70, and F12 gives 0x70 +
    // 11 = 0x7B.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    // A linear search where the first match wins. Tab and Backtab both give 0x09.
    for (const KeyPair& k : kNamedKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

// Each flag is tested on its own, so any combination of keys and buttons sets the matching bits
// together. With the default empty buttons, no mouse bit is set.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) s |= ssShift;
    if (modifiers.testFlag(Qt::AltModifier)) s |= ssAlt;
    if (modifiers.testFlag(Qt::ControlModifier)) s |= ssCtrl;
    if (buttons.testFlag(Qt::LeftButton)) s |= ssLeft;
    if (buttons.testFlag(Qt::RightButton)) s |= ssRight;
    if (buttons.testFlag(Qt::MiddleButton)) s |= ssMiddle;
    return s;
}
