#pragma once
// The image kinds of the texture loader, recognised by content.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/image_data.h"

// The bytes of an image file. Raises EFOpenError when it cannot be opened, is no regular file
// or is larger than kMaxImageFileSize, the stream read error when reading it fails.
std::vector<std::uint8_t> ReadImageFile(const std::string& path);

// Tries DDS, TGA, JPEG (recognised, never loaded) and BMP in this order. Raises the loader's
// "Couldn't load Stream" error for content of no loadable kind, its TGA depth error, the stream
// read error for data cut short, and EglBitmapError for dimensions beyond the readers' limits.
TImageData DecodeImage(std::span<const std::uint8_t> bytes);

// Each reader returns nothing when the content is not of its kind, or of a variant of its kind
// that it does not load; it raises when the content is of its kind but broken.
std::optional<TImageData> ReadDds(std::span<const std::uint8_t> bytes);
std::optional<TImageData> ReadTga(std::span<const std::uint8_t> bytes);
bool IsJpeg(std::span<const std::uint8_t> bytes);
std::optional<TImageData> ReadBmp(std::span<const std::uint8_t> bytes);
