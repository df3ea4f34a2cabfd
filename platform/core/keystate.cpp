/*
 * Keeps two 256-entry flag tables, the current down state and a press latch; KeyEvent sets them,
 * and only AsyncState clears the latch.
 */
#include "platform/core/keystate.h"

#include <array>

namespace keystate {
namespace {

std::array<bool, KeyCount> down{};
std::array<bool, KeyCount> pressedSinceQuery{};

bool valid(int key) {
    return key >= 0 && key < KeyCount;
}

}  // namespace

void KeyEvent(int key, bool isDown) {
    if (!valid(key)) return;
    down[key] = isDown;
    if (isDown) pressedSinceQuery[key] = true;
}

void ReleaseAll() {
    // The press latches survive, so a key pressed before the focus was lost still shows in its
    // next AsyncState.
    down.fill(false);
}

std::uint8_t SyncState(int key) {
    return valid(key) && down[key] ? 0x80 : 0x00;
}

std::uint16_t AsyncState(int key) {
    if (!valid(key)) return 0;
    std::uint16_t state = 0;
    if (down[key]) state |= 0x8000;
    if (pressedSinceQuery[key]) state |= 0x0001;
    pressedSinceQuery[key] = false;
    return state;
}

}  // namespace keystate
