/*
 * Holds the loader's shared pieces. These are the size check and zero-filled allocation that every
 * reader uses before writing pixels, the file read capped at kMaxImageFileSize, and the dispatch
 * that offers the same bytes to each reader in turn.
 */
#include "platform/image/image_readers.h"

#include <string>

#include "platform/core/read_file.h"

TImageData AllocateImage(long long width, long long height) {
    // width * height cannot overflow here, because both sides are already at most kMaxImageSide.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<unsigned long long>(width * height) > kMaxImageTexels)
        throw EglBitmapError("TglBitmap - image size " + std::to_string(width) + "x" +
                             std::to_string(height) + " is beyond the loader's limits.");
    TImageData image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.assign(static_cast<std::size_t>(width * height) * 4, 0);
    return image;
}

std::vector<std::uint8_t> ReadImageFile(const std::string& path) {
    return ReadWholeFileBytes(path, kMaxImageFileSize);
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

TImageData DecodeImage(std::span<const std::uint8_t> bytes) {
    if (auto dds = ReadDds(bytes)) return std::move(*dds);
    if (auto tga = ReadTga(bytes)) return std::move(*tga);
    // JPEG content never reaches the BMP reader and ends in the unknown-stream error.
    if (!IsJpeg(bytes)) {
        if (auto bmp = ReadBmp(bytes)) return std::move(*bmp);
    }
    throw EglBitmapError(kUnknownStreamMessage);
}
