/*
 * Records a requested full-screen mode and checks it against the screen's current one, without
 * changing the screen.
 */
#include "engine/render/display_mode.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

std::optional<TDisplayMode> RequestedDisplayMode;

bool ChangeDisplayModeFullscreen(const TDisplayMode& mode, QScreen* screen) {
    RequestedDisplayMode = mode;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QSize size = screen->size();
    const double rate = screen->refreshRate();
    // A rate of 59.94 rounds to 60, so it matches a Frequency of 60.
    const bool rateOk = rate <= 0 || std::lround(rate) == mode.Frequency;
    return size.width() == mode.Width && size.height() == mode.Height &&
           screen->depth() == mode.BitsPerPixel && rateOk;
}
