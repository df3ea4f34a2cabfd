#pragma once
// Writers for the image kinds the game's loader reads. Every writer raises std::runtime_error
// when the file cannot be written.
#include <string>

#include "tools/artgen/canvas.h"

enum class TgaKind { Grey8, Rgb24, Rgba32 };
// rle: image types 10 and 11 instead of 2 and 3; topDown: first row stored first.
void WriteTga(const std::string& path, const Canvas& c, TgaKind kind, bool rle, bool topDown);
void WriteBmp24(const std::string& path, const Canvas& c);
// 8 bits per pixel through a palette of 256 entries; the pixel's index is its red value.
void WriteBmp8(const std::string& path, const Canvas& c, const std::vector<Color>& palette);
void WriteDdsDxt5(const std::string& path, const Canvas& c);
void WriteDdsArgb32(const std::string& path, const Canvas& c);
void WriteText(const std::string& path, const std::string& text);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
