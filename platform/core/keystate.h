#pragma once
// Keyboard state as the game queries it, fed by the game window from its key events.
//
// The synchronous state is the state as of the key event being processed: a key counts as down
// between its press and its release event. The asynchronous state also reports a key that was
// pressed since the previous asynchronous query of that key, even if it is up again now.
#include <cstdint>

// Virtual-key codes the game uses (the values of the Windows key codes, so tables stay familiar).
enum VirtualKey : int {
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F11 = 0x7A,
};

namespace keystate {

constexpr int KeyCount = 256;

// Records a key press (down) or release; codes outside 0..255 are ignored.
void KeyEvent(int key, bool down);
// Releases every key, for example when the window loses the focus.
void ReleaseAll();

// GetKeyState-like: bit 7 set while the key is down in the processed event stream.
std::uint8_t SyncState(int key);
// GetAsyncKeyState-like: non-zero when down now or pressed since the last query; clears the latch.
std::uint16_t AsyncState(int key);

}  // namespace keystate
