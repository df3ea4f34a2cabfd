/*
 * Builds the game window's caption from a frame's times and GL error code, and gives a millisecond
 * tick count.
 */
#include "shell/frame_caption.h"

#include <GL/glu.h>

#include <chrono>

std::string FrameCaption(std::uint32_t moveMs, std::uint32_t renderMs, unsigned glError) {
    const GLubyte* text = gluErrorString(static_cast<GLenum>(glError));
    return "Move:" + std::to_string(moveMs) + "ms Render:" + std::to_string(renderMs) + "ms " +
           (text ? reinterpret_cast<const char*>(text) : "");
}

std::string ControllerCaptionSuffix() {
    return {};
}

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncated to 32 bits, so a difference of two ticks stays right across a wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
