/*
 * Reads little-endian integers and byte runs from a caller-owned buffer through one cursor. Each
 * read first checks how many bytes are left and throws EReadError instead of moving past the end.
 * Because the check comes before the cursor moves, a failed read leaves the cursor where it was.
 */
#pragma once
// Little-endian reads from a byte buffer; reading past its end raises the stream read error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/errors.h"

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    // Seeking to exactly the size is allowed and leaves nothing to read; pos_ never exceeds the
    // size, so Remaining cannot wrap.
    void Seek(std::size_t pos) {
        if (pos > bytes_.size()) throw EReadError();
        pos_ = pos;
    }
    void Skip(std::size_t n) {
        Need(n);
        pos_ += n;
    }
    void Need(std::size_t n) const {
        if (n > Remaining()) throw EReadError();
    }
    // The pointer points into the caller's buffer and stays valid only as long as that buffer
    // does.
    const std::uint8_t* Take(std::size_t n) {
        Need(n);
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() {
        const std::uint8_t* p = Take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};
