#pragma once
// Window placement counted as the class library counts it: position and size of the outer
// frame, title bar and borders included. The frame's thickness is known only once the window
// system has framed the window, so the client size is corrected again when it is shown; with
// no window manager (a bare X server) the frame is empty and the client gets the whole size.
class QWidget;
class QWindow;

void PlaceOuterGeometry(QWindow& window, int left, int top, int width, int height);
void PlaceOuterGeometry(QWidget& widget, int left, int top, int width, int height);

// Shrinks the client so that the frame's outer size is width x height; call once shown. False
// while the window has no frame (yet).
bool FitOuterSize(QWindow& window, int width, int height);
bool FitOuterSize(QWidget& widget, int width, int height);
