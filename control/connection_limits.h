#pragma once
// What a host allows its connections: what one may send (its receive budget), how much unsent
// output each may hold, and whose packets are relayed (only a seat's). Every figure is set
// against the most that honest peers were measured to need, with a clear margin, so that a
// connection is dropped only for what it does itself.
//
// Honest figures these were set against, per connection at the host in 1 s windows:
//   - 200 packets/s and 5.2 KB/s: a joiner catching up after a 35 s pause, the most seen;
//   - about 190 packets/s and 4.9 KB/s: a joiner catching up after a 180 s pause, 3527 frames
//     behind (168 frames and their heartbeats in its fastest second, with its own orders);
//   - 78 packets/s: 15 players, each selecting all and ordering a move every 50 ms;
//   - 62 packets/s and 1589 B/s: a three-peer game at play;
//   - a joiner catching up runs one frame per tick of its 1 ms timer, so its heartbeats never
//     pass 1000/s however long it was paused.
// The host's own traffic to one joiner in a heavy 15-player game: 20 frames a second of about
// 15 commands, 2 + 10 + 15 * 23 = 357 bytes each, about 7.1 KB/s.
#include <cstddef>
#include <cstdint>

// What one connection may still send to a host: packets and bytes that refill at a steady rate
// up to one burst. A new connection starts with a small allowance and earns the burst only by
// staying, so a connection that closes and comes back gets no fresh burst.
struct TReceiveBudget {
    // 10x the honest peak of 200/s; 2x the 1000 heartbeats/s of the fastest catching up.
    static constexpr double PacketsPerSecond = 2000;
    // One second at that rate, for a read that brings many packets at once.
    static constexpr double PacketBurst = 2000;
    // 12x the honest peak of 5.2 KB/s; 2.5x 1000 heartbeats/s of 26 bytes.
    static constexpr double BytesPerSecond = 64 * 1024;
    static constexpr double ByteBurst = 256 * 1024;
    // A new connection's allowance: honest joiners send nothing before their start record, then
    // a ready and one heartbeat per frame, which the refill covers many times over.
    static constexpr double InitialPackets = 100;
    static constexpr double InitialBytes = 8 * 1024;

    double Packets = InitialPackets;
    double Bytes = InitialBytes;
    std::int64_t LastMs = -1;
    // Takes one packet of WireBytes on the wire at NowMs; false once the connection is over
    // budget. The first call starts the refill clock.
    bool Take(std::int64_t NowMs, std::size_t WireBytes);
};

// Unsent output, seats and the connection cap.
struct TConnectionLimits {
    // Unsent output one connection may hold before it counts as not draining and is dropped:
    // 4 MiB are over nine minutes of the host's own frames of a heavy 15-player game.
    static constexpr std::int64_t MaxPendingOutput = 4 * 1024 * 1024;
    // The same over every connection together: four connections at their bound.
    static constexpr std::int64_t MaxTotalPendingOutput = 16 * 1024 * 1024;
    // Room in each bound that relays never take, kept for the host's own frames and start
    // records: 2 MiB are about 290 s of the host's frames of a heavy 15-player game, so a joiner
    // paused for minutes keeps its game, while relays to it are simply missed.
    static constexpr std::int64_t RelayReserve = 2 * 1024 * 1024;
    // The same for all connections together: the reserves of four connections.
    static constexpr std::int64_t TotalRelayReserve = 4 * RelayReserve;
    // Accepted connections: 15 players, and a few on their way out. Any further one is closed at
    // once, before anyone hears of it.
    static constexpr std::size_t MaxClients = 20;

    // Whether the host relays this packet: only from a connection that holds a seat in the
    // running game (one that a start record gave a player number), and never frame data or a
    // start record (kinds 1 and 2), which only a host sends. Anyone else's packets still reach
    // the controller; they are relayed to no one, so a stranger costs the players nothing.
    static bool Relayed(bool FromSeat, const std::uint8_t* Data, std::int32_t Size);
    // Whether a relay of Framed bytes may be written to a receiver holding Pending unsent bytes,
    // with Total unsent over all connections. A receiver without that room misses this relay:
    // a joiner needs no relayed packet to play.
    static bool RelayHasRoom(std::int64_t Pending, std::int64_t Total, std::int64_t Framed);
    // Whether a receiver holding Pending after one of the host's own sends has stopped draining
    // the host's own traffic: only then is it dropped.
    static bool OverBound(std::int64_t Pending) { return Pending > MaxPendingOutput; }
    static bool TotalOverBound(std::int64_t Total) { return Total > MaxTotalPendingOutput; }
};
