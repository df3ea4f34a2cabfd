#pragma once
// One colour channel of a pixel given by a bit mask, scaled to 0..255.
#include <bit>
#include <cstdint>

class MaskChannel {
public:
    explicit MaskChannel(std::uint32_t mask = 0) {
        if (!mask) return;
        shift_ = std::countr_zero(mask);
        int bits = std::popcount(mask >> shift_);
        if (bits > 8) {  // keep the top eight bits of a wide channel
            shift_ += bits - 8;
            bits = 8;
        }
        max_ = (1u << bits) - 1;
        // Scale by a table: the largest value maps to 255, the others in proportion.
        for (std::uint32_t v = 0; v <= max_; ++v)
            table_[v] = static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
    }
    bool Present() const { return max_ != 0; }
    std::uint8_t Get(std::uint32_t pixel, std::uint8_t absent) const {
        return max_ ? table_[(pixel >> shift_) & max_] : absent;
    }

private:
    int shift_ = 0;
    std::uint32_t max_ = 0;
    std::uint8_t table_[256] = {};
};
