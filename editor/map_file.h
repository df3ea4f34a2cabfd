#pragma once
// Writing map files.
#include <cstdint>
#include <string>

namespace cindrel {

// Size given to a map that has none: it holds the game's start world, which reaches cell 268.
constexpr int64_t kDefaultMapSize = 300;
// Objects beyond this do not widen a new map's size.
constexpr double kMaxMapSize = 32768;

// Replaces the file by the bytes, or leaves it as it was: the bytes go to a temporary file in
// the same folder, which is renamed over the file only once it is complete. A folder that
// refuses the temporary file refuses the save, even for a file that may be written. Raises
// "Datei %s kann nicht erstellt werden" when the file cannot be written.
void WriteFileReplacing(const std::string& fileName, const std::string& bytes);

}  // namespace cindrel
