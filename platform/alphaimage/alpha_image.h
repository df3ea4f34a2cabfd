#pragma once
// An alpha-only image: one byte per texel, rows stored one after the other, row 0 first.
#include <cstdint>
#include <vector>

class TAlphaImage {
public:
    // Raises ERangeError for a size that is not positive or whose texel count overflows.
    TAlphaImage(int width, int height, std::uint8_t fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Address of the first byte of row y; raises ERangeError outside 0..Height-1.
    std::uint8_t* Row(int y);
    const std::uint8_t* Row(int y) const;
    std::uint8_t* Data() { return texels_.data(); }
    const std::uint8_t* Data() const { return texels_.data(); }
    void Fill(std::uint8_t value);

    // Whether the texels stay in memory after upload (the fog image is rewritten every frame).
    bool KeepPixelData = false;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> texels_;
};

// 2 raised to the smallest integer not below log2(n): 1 -> 1, 64 -> 64, 65 -> 128.
// Raises ERangeError for n < 1 or a result beyond 2^30.
int NextPow2(int n);
