#pragma once
// The selection rectangle being dragged in the game window: its input writes these, the frame's
// selection layer reads them. Drawing only: never read by the simulation.

// A left-button selection rectangle is being dragged.
extern bool Selecting;
// The ground point where the drag began.
extern double SelectStartX;
extern double SelectStartY;
// The ground point under the mouse at its last move or release.
extern double CursorX;
extern double CursorY;
