/*
 * Stores an alpha image as one flat byte vector of width times height bytes and finds row y at
 * offset y times width; NextPow2 rounds a size up to a power of two.
 */
#include "platform/alphaimage/alpha_image.h"

#include <algorithm>

#include "platform/core/errors.h"

TAlphaImage::TAlphaImage(int width, int height, std::uint8_t fill)
    : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw ERangeError();
    // The texel count goes through checked::mul, which raises EIntOverflow when the product
    // overflows size_t.
    texels_.assign(checked::mul<std::size_t>(static_cast<std::size_t>(width),
                                             static_cast<std::size_t>(height)),
                   fill);
}

std::uint8_t* TAlphaImage::Row(int y) {
    if (y < 0 || y >= height_) throw ERangeError();
    return texels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

const std::uint8_t* TAlphaImage::Row(int y) const {
    // The const overload reuses the non-const range check and only reads through the returned
    // pointer.
    return const_cast<TAlphaImage*>(this)->Row(y);
}

void TAlphaImage::Fill(std::uint8_t value) {
    std::fill(texels_.begin(), texels_.end(), value);
}

int NextPow2(int n) {
    if (n < 1 || n > (1 << 30)) throw ERangeError();
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}
