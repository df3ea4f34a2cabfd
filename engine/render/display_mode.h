#pragma once
// The display-mode change of a full-screen switch. We never change the screen's mode: the mode
// asked for is recorded, and it counts as accepted only when the screen already shows it.
#include <cstdint>
#include <optional>

class QScreen;

struct TDisplayMode {
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t BitsPerPixel = 0;
    std::uint16_t Frequency = 0;
};

// The last mode asked for, empty before the first request.
extern std::optional<TDisplayMode> RequestedDisplayMode;

// Records `mode` as asked for. True when `screen` (the primary screen when null) already shows
// its size and depth; the refresh rate is not compared where the screen does not report one.
bool ChangeDisplayModeFullscreen(const TDisplayMode& mode, QScreen* screen = nullptr);
