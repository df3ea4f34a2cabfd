#pragma once
// The three views of a frame and picking: the main 3-D view above the interface panel, the small
// 3-D event view (the Miniscene) inside the panel, and the two-dimensional overlay in window
// pixels. Each 3-D set-up saves its model-view matrix, the inverse, the focal length and the
// visible map rectangle into the view state (engine/game/view_state.h); Unproject reads them.
// Drawing only: GUI thread, with the rendering context current.
#include <QSize>

#include "engine/game/view_state.h"

class QWindow;

// A window's client size in device pixels, the size of its framebuffer: the logical size times
// the device pixel ratio, rounded as Qt rounds it for its own OpenGL windows. All drawing and
// picking count these pixels; at a ratio of 1 they are the logical ones.
QSize DevicePixelSize(const QWindow& window);

// The client size of the game window (RenderDC) in device pixels; 0 while there is none.
int ClientWidth();
int ClientHeight();

// The main view from the local player's camera (ViewX, ViewY, CameraPitch, CameraDistance).
// Writes ViewportHeight, ViewPitch, the matrices, FocalLength and the visible rectangle.
void SetupSceneView();
// The Miniscene view at the local player's event focus, pitch 60, distance 5, on MiniSceneRect.
// Uses the main view's ViewportHeight as the last SetupSceneView left it (0 before the first,
// which leaves FocalLength 0 and the visible rectangle unchanged).
void SetupMiniSceneView();
// The overlay: one unit per pixel, origin bottom-left, no depth test. Leaves the saved state.
void SetupOverlayView();

// The ground point (z = 0) seen at client pixel (X, Y) (top-left origin, y down) by the last 3-D
// view set-up. While FocalLength is 0 it returns at once and leaves WX and WY unchanged. A
// degenerate view gives infinite or NaN results, never an error.
void Unproject(int X, int Y, double& WX, double& WY);
