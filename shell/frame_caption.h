#pragma once
// The game window's caption after each frame.
#include <cstdint>
#include <string>

// "Move:<move>ms Render:<render>ms <error text>": the two times are unsigned 32-bit tick
// differences, the error text is the GL utility library's for the code glGetError gave.
std::string FrameCaption(std::uint32_t moveMs, std::uint32_t renderMs, unsigned glError);

// What the running controller adds after that: the lockstep controller its " Lag:<n>"; the
// base and replay controllers nothing.
std::string ControllerCaptionSuffix();

// The system tick count in milliseconds, wrapping at 2^32.
std::uint32_t TickCount();
