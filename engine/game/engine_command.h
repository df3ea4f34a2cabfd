#pragma once
// The 23-byte command record: the same bytes in memory, on the wire and in the replay file.
#include <array>
#include <cstddef>
#include <cstdint>

enum : std::uint8_t { cmdNone = 0, cmdSelectRect = 1, cmdSelectAll = 3, cmdMoveTo = 4 };

#pragma pack(push, 1)
struct TCommand {
    std::uint8_t Kind = cmdNone;
    std::uint8_t Flags = 0;  // bit 0: add to the selection (cmdSelectRect)
    std::uint8_t Player = 0;
    std::int32_t Frame = 0;
    float Param1 = 0, Param2 = 0, Param3 = 0, Param4 = 0;

    static constexpr std::size_t Size = 23;
    using Bytes = std::array<std::uint8_t, Size>;

    // Little-endian whatever the host's byte order.
    Bytes ToBytes() const;
    static TCommand FromBytes(const std::uint8_t* bytes);
};
#pragma pack(pop)

static_assert(sizeof(TCommand) == TCommand::Size);
static_assert(offsetof(TCommand, Kind) == 0);
static_assert(offsetof(TCommand, Flags) == 1);
static_assert(offsetof(TCommand, Player) == 2);
static_assert(offsetof(TCommand, Frame) == 3);
static_assert(offsetof(TCommand, Param1) == 7);
static_assert(offsetof(TCommand, Param2) == 11);
static_assert(offsetof(TCommand, Param3) == 15);
static_assert(offsetof(TCommand, Param4) == 19);
