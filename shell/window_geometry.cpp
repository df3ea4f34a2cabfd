#include "shell/window_geometry.h"

#include <QMargins>
#include <QWidget>
#include <QWindow>
#include <algorithm>

void PlaceOuterGeometry(QWindow& window, int left, int top, int width, int height) {
    window.setFramePosition(QPoint(left, top));
    window.resize(width, height);
    FitOuterSize(window, width, height);
}

void PlaceOuterGeometry(QWidget& widget, int left, int top, int width, int height) {
    widget.move(left, top);  // a top-level widget's position is its frame's
    widget.resize(width, height);
    if (QWindow* handle = widget.windowHandle()) FitOuterSize(*handle, width, height);
}

void FitOuterSize(QWindow& window, int width, int height) {
    const QMargins m = window.frameMargins();
    if (m.isNull()) return;
    window.resize(std::max(1, width - m.left() - m.right()),
                  std::max(1, height - m.top() - m.bottom()));
}
