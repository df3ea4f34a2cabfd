/*
 * Sets a window's outer geometry, frame included, from a left, top, width and height. The position
 * goes to the frame. The client first gets the whole size and is then shrunk by the frame margins.
 * The window system may report those margins only once it has framed the window, so FitOuterSize
 * returns false until then and callers try it again.
 */
#include "shell/window_geometry.h"

#include <QMargins>
#include <QWidget>
#include <QWindow>
#include <algorithm>

void PlaceOuterGeometry(QWindow& window, int left, int top, int width, int height) {
    window.setFramePosition(QPoint(left, top));
    window.resize(width, height);
    // Before the window is framed this changes nothing, and the client keeps the full outer size.
    FitOuterSize(window, width, height);
}

void PlaceOuterGeometry(QWidget& widget, int left, int top, int width, int height) {
    widget.move(left, top);  // a top-level widget's position is its frame's
    widget.resize(width, height);
    FitOuterSize(widget, width, height);
}

bool FitOuterSize(QWindow& window, int width, int height) {
    const QMargins m = window.frameMargins();
    // Null margins mean the window is not framed yet, or has no frame. The size is left as it is
    // and false tells the caller to try again.
    if (m.isNull()) return false;
    // With margins of 1 left, 1 right, 30 top and 1 bottom, an outer size of 870 by 600 gives a
    // client of 868 by 569. Sizes are clamped to at least 1.
    window.resize(std::max(1, width - m.left() - m.right()),
                  std::max(1, height - m.top() - m.bottom()));
    return true;
}

bool FitOuterSize(QWidget& widget, int width, int height) {
    const QWindow* handle = widget.windowHandle();
    if (!handle) return false;
    const QMargins m = handle->frameMargins();
    if (m.isNull()) return false;
    widget.resize(std::max(1, width - m.left() - m.right()),
                  std::max(1, height - m.top() - m.bottom()));
    return true;
}
