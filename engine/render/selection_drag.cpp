/*
 * Storage for the drag state, starting with no drag and all points at zero.
 */
#include "engine/render/selection_drag.h"

bool Selecting = false;
double SelectStartX = 0;
double SelectStartY = 0;
double CursorX = 0;
double CursorY = 0;
