#pragma once
// A decoded image: RGBA, 8 bits per channel, its top row first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/errors.h"

struct TImageData {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // Width * Height * 4 bytes

    std::uint8_t* Pixel(int x, int y) {
        return Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                                static_cast<std::size_t>(x)) *
                                   4;
    }
    const std::uint8_t* Pixel(int x, int y) const {
        return const_cast<TImageData*>(this)->Pixel(x, y);
    }
};

// Failures of the image loader and of the texture upload.
class EglBitmapError : public Exception {
public:
    using Exception::Exception;
};

// The loader's own texts.
inline constexpr const char* kUnknownStreamMessage =
    "TglBitmap.LoadFromStream - Couldn't load Stream. It's possible to be an unknow Streamtype.";
inline constexpr const char* kTgaDepthMessage =
    "TglBitmap.LoadTga - unsupported BitsPerPixel found.";

// Largest side and texel count a reader accepts. Larger than any texture an implementation
// takes, so the upload's own size test still decides, yet small enough that a lying header
// never makes us allocate gigabytes.
inline constexpr int kMaxImageSide = 65535;
inline constexpr std::size_t kMaxImageTexels = std::size_t{1} << 26;
// Image files larger than this are refused unread: twice the largest image the readers take,
// stored with four bytes a texel, leaves room for headers and mipmaps.
inline constexpr std::uint64_t kMaxImageFileSize = std::uint64_t{kMaxImageTexels} * 8;

// Allocates a width x height image after checking the limits above (raises EglBitmapError).
TImageData AllocateImage(long long width, long long height);

// Brightness 0.30 R + 0.59 G + 0.11 B of a pixel, 0..255, rounded.
inline std::uint8_t Brightness(const std::uint8_t* rgba) {
    return static_cast<std::uint8_t>((30u * rgba[0] + 59u * rgba[1] + 11u * rgba[2] + 50u) / 100u);
}
