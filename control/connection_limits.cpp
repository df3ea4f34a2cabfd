#include "control/connection_limits.h"

#include <algorithm>

bool TReceiveBudget::Take(std::int64_t NowMs, std::size_t WireBytes) {
    if (LastMs >= 0 && NowMs > LastMs) {
        const double s = static_cast<double>(NowMs - LastMs) / 1000.0;
        Packets = std::min(PacketBurst, Packets + s * PacketsPerSecond);
        Bytes = std::min(ByteBurst, Bytes + s * BytesPerSecond);
    }
    if (LastMs < NowMs) LastMs = NowMs;
    Packets -= 1;
    Bytes -= static_cast<double>(WireBytes);
    return Packets >= 0 && Bytes >= 0;
}

bool TConnectionLimits::Relayed(bool FromSeat, const std::uint8_t* Data, std::int32_t Size) {
    if (!FromSeat) return false;
    return Size == 0 || (Data[0] != 1 && Data[0] != 2);
}

bool TConnectionLimits::RelayHasRoom(std::int64_t Pending, std::int64_t Total,
                                     std::int64_t Framed) {
    return Pending + Framed <= MaxPendingOutput - RelayReserve &&
           Total + Framed <= MaxTotalPendingOutput - TotalRelayReserve;
}
