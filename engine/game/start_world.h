#pragma once
// The world a game starts with, built on every peer from the shared random generator.
class TGame;

// PlayerCount x 200 controlled units of the first unit type, owners drawn from players 1 to 4,
// each placed in its owner's quarter; then the two crystal moons at (5, 10) and (10, 5).
// The range error when the game has no unit type.
void BuildStartWorld(TGame& AGame);
