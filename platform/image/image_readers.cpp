#include "platform/image/image_readers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

TImageData AllocateImage(long long width, long long height) {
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
    // A folder opens as a stream on this platform and fails only when read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw EFOpenError(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFOpenError(path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw EReadError();
    return bytes;
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

TImageData DecodeImage(std::span<const std::uint8_t> bytes) {
    if (auto dds = ReadDds(bytes)) return std::move(*dds);
    if (auto tga = ReadTga(bytes)) return std::move(*tga);
    if (!IsJpeg(bytes)) {
        if (auto bmp = ReadBmp(bytes)) return std::move(*bmp);
    }
    throw EglBitmapError(kUnknownStreamMessage);
}
