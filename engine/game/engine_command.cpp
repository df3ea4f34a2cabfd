/*
 * Converts a command record to and from its 23-byte little-endian form one field at a time, so the
 * bytes never depend on the host's byte order or on the packed struct's memory layout. The floats
 * travel as their raw bit patterns, so a round trip gives back exactly the same values.
 */
#include "engine/game/engine_command.h"

#include <bit>

namespace {

// Least significant byte first: 0x11223344 is stored as 44 33 22 11.
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

TCommand::Bytes TCommand::ToBytes() const {
    Bytes b{};
    b[0] = Kind;
    b[1] = Flags;
    b[2] = Player;
    Put32(&b[3], static_cast<std::uint32_t>(Frame));
    // Packed fields are read by value: a reference to one would be misaligned.
    const float p1 = Param1, p2 = Param2, p3 = Param3, p4 = Param4;
    Put32(&b[7], std::bit_cast<std::uint32_t>(p1));
    Put32(&b[11], std::bit_cast<std::uint32_t>(p2));
    Put32(&b[15], std::bit_cast<std::uint32_t>(p3));
    Put32(&b[19], std::bit_cast<std::uint32_t>(p4));
    return b;
}

// Reads exactly Size bytes from b, so the caller must supply at least 23. Frame is the signed
// reading of the unsigned word, so 0xFFFFFFFF comes back as -1.
TCommand TCommand::FromBytes(const std::uint8_t* b) {
    TCommand c;
    c.Kind = b[0];
    c.Flags = b[1];
    c.Player = b[2];
    c.Frame = static_cast<std::int32_t>(Get32(&b[3]));
    c.Param1 = std::bit_cast<float>(Get32(&b[7]));
    c.Param2 = std::bit_cast<float>(Get32(&b[11]));
    c.Param3 = std::bit_cast<float>(Get32(&b[15]));
    c.Param4 = std::bit_cast<float>(Get32(&b[19]));
    return c;
}
