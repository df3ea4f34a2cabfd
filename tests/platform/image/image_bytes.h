#pragma once
// Small image files built byte by byte, for the loader's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace imgbytes {

struct Bytes {
    std::string s;
    Bytes& u8(unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::initializer_list<unsigned> bytes) {
        for (unsigned b : bytes) u8(b);
        return *this;
    }
    Bytes& str(const std::string& t) {
        s += t;
        return *this;
    }
    std::vector<std::uint8_t> vec() const { return {s.begin(), s.end()}; }
};

// An 18-byte TGA header; descriptor 0x20 puts the first stored row at the top.
inline Bytes TgaHeader(unsigned type, unsigned w, unsigned h, unsigned bits,
                       unsigned descriptor = 0x20, unsigned colorMapType = 0) {
    Bytes b;
    b.u8(0).u8(colorMapType).u8(type);
    for (int i = 0; i < 5; ++i) b.u8(0);
    b.u16(0).u16(0).u16(w).u16(h).u8(bits).u8(descriptor);
    return b;
}

// BITMAPFILEHEADER + BITMAPINFOHEADER (40 bytes); height < 0 stores the top row first.
inline Bytes BmpHeader(int w, int h, unsigned bits, unsigned paletteEntries,
                       unsigned compression = 0, unsigned extraBeforePixels = 0) {
    const unsigned off = 14 + 40 + paletteEntries * 4 + extraBeforePixels;
    Bytes b;
    b.str("BM").u32(0).u32(0).u32(off);
    b.u32(40)
        .u32(static_cast<std::uint32_t>(w))
        .u32(static_cast<std::uint32_t>(h))
        .u16(1)
        .u16(bits);
    b.u32(compression).u32(0).u32(2835).u32(2835).u32(paletteEntries).u32(0);
    return b;
}

// BITMAPFILEHEADER + BITMAPV4HEADER (108 bytes) with bit fields: the masks lie inside the
// header and the pixels follow it.
inline Bytes BmpV4Header(int w, int h, unsigned bits, std::uint32_t r, std::uint32_t g,
                         std::uint32_t b, std::uint32_t a) {
    Bytes d;
    d.str("BM").u32(0).u32(0).u32(14 + 108);
    d.u32(108)
        .u32(static_cast<std::uint32_t>(w))
        .u32(static_cast<std::uint32_t>(h))
        .u16(1)
        .u16(bits);
    d.u32(3).u32(0).u32(2835).u32(2835).u32(0).u32(0);
    d.u32(r).u32(g).u32(b).u32(a).str("BGRs");
    for (int i = 0; i < 12; ++i) d.u32(0);  // end points and gamma
    return d;
}

// "DDS " + a 124-byte header with the given pixel format.
inline Bytes DdsHeader(unsigned w, unsigned h, std::uint32_t pfFlags, const std::string& fourCc,
                       unsigned bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       std::uint32_t a) {
    Bytes d;
    d.str("DDS ").u32(124).u32(0x1007).u32(h).u32(w).u32(0).u32(0).u32(0);
    for (int i = 0; i < 11; ++i) d.u32(0);
    d.u32(32).u32(pfFlags);
    if (fourCc.empty())
        d.u32(0);
    else
        d.str(fourCc);
    d.u32(bits).u32(r).u32(g).u32(b).u32(a);
    d.u32(0x1000).u32(0).u32(0).u32(0).u32(0);
    return d;
}

}  // namespace imgbytes
