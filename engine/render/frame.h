#pragma once
// One whole frame's picture of the running game (::Game) on the rendering context's window
// (RenderDC): fog update, clear, the Miniscene pass when the detail settings enable it, the
// main pass with grid, selection marking, blended pass, fog and selection rectangle, the test
// beam, the overlay layers and text, then the swap. Sets CurrentStep as it goes. Needs the
// context of InitGraphics current and GlobalSettings made; failures pass on to the caller.
void DrawGameFrame();
