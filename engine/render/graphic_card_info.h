#pragma once
// The capability report: driver strings, limits, buffer flags and extensions of the current
// OpenGL context, as a text file with CR LF line ends.
#include <string>
#include <vector>

// Writes the report to fileName, replacing it. True when all of it was written and the file
// closed; false otherwise, leaving what was written. Raises nothing.
bool WriteGraphicCardInfo(const std::string& fileName);

// The pieces of an extension string: cut behind every blank, each piece keeping its blank.
std::vector<std::string> ExtensionPieces(const std::string& extensions);
