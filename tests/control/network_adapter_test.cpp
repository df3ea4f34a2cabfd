// The adapter over real loopback connections on the game port; each case runs in a network
// namespace of its own.
#include "control/network_adapter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net_test_support.h"
#include "platform/app/application.h"

namespace {

constexpr int kPort = 6112;
using vxnettest::Bytes;
using vxnettest::Framed;
using vxnettest::PumpFor;
using vxnettest::PumpUntil;
using vxnettest::RawPeer;

// Records what the adapter reports, in order.
struct Recorder {
    std::vector<Bytes> Packets;
    std::vector<TCustomWinSocket*> From;
    std::vector<TCustomWinSocket*> Joined, Left;
    std::vector<std::int32_t> CountAtLeave;
    void Attach(TNetworkadapter& a) {
        a.OnReceive = [this](TNetworkadapter*, TPointerStream& s, TCustomWinSocket* c,
                             std::int32_t size, const std::uint8_t* data) {
            EXPECT_EQ(s.Position(), 0u);
            EXPECT_EQ(s.Size(), static_cast<std::size_t>(size));
            Packets.emplace_back(data, data + size);
            From.push_back(c);
        };
        a.OnClientJoin = [this](TNetworkadapter*, TCustomWinSocket* c) { Joined.push_back(c); };
        a.OnClientLeave = [this](TNetworkadapter* s, TCustomWinSocket* c) {
            Left.push_back(c);
            CountAtLeave.push_back(s->GetClientCount());
        };
    }
};

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxapp::SetExceptionHandler(
            [this](const std::exception& e) { Failures.push_back(e.what()); });
        Server.Port = kPort;
        Rec.Attach(Server);
        Server.Listen();
    }
    void TearDown() override {
        EXPECT_TRUE(Failures.empty()) << Failures.front();
        vxapp::SetExceptionHandler({});
    }
    // Connects n raw peers and waits until the server has accepted them all.
    std::vector<std::unique_ptr<RawPeer>> Join(int n) {
        std::vector<std::unique_ptr<RawPeer>> peers;
        const std::size_t before = Rec.Joined.size();
        for (int i = 0; i < n; ++i) {
            peers.push_back(std::make_unique<RawPeer>());
            // One at a time, so the list order is the order of these peers.
            EXPECT_TRUE(PumpUntil([&] { return Rec.Joined.size() == before + i + 1; }));
        }
        return peers;
    }

    // Closes every connection and forgets what was recorded: the next case of a table starts
    // from nothing.
    void Restart() {
        Server.Disconnect(nullptr);
        Rec = Recorder();
        Rec.Attach(Server);
    }

    std::vector<std::string> Failures;
    Recorder Rec;
    TTcpAdapter Server;
};

TEST_F(AdapterTest, PacketsAreCutAtTheirLengthsAcrossReads) {
    auto peers = Join(1);
    // Two and a half packets in one write: two arrive, the half waits for the rest.
    Bytes a = Framed({3, 'a'}), b = Framed({}), c = Framed({3, 'c', 'c', 'c', 'c'});
    Bytes chunk = a;
    chunk.insert(chunk.end(), b.begin(), b.end());
    chunk.insert(chunk.end(), c.begin(), c.begin() + 3);
    peers[0]->Write(chunk);
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 2; }));
    PumpFor(100);
    ASSERT_EQ(Rec.Packets.size(), 2u);
    peers[0]->Write(Bytes(c.begin() + 3, c.end()));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 3; }));
    EXPECT_EQ(Rec.Packets[0], (Bytes{3, 'a'}));
    EXPECT_EQ(Rec.Packets[1], Bytes{});
    EXPECT_EQ(Rec.Packets[2], (Bytes{3, 'c', 'c', 'c', 'c'}));

    // A length prefix split across two reads: nothing until its second byte.
    Bytes d = Framed(Bytes(300, 3));
    peers[0]->Write(Bytes(d.begin(), d.begin() + 1));
    PumpFor(100);
    ASSERT_EQ(Rec.Packets.size(), 3u);
    peers[0]->Write(Bytes(d.begin() + 1, d.end()));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 4; }));
    EXPECT_EQ(Rec.Packets[3], Bytes(300, 3));
    for (TCustomWinSocket* from : Rec.From) EXPECT_EQ(from, Server.GetClient(0));
}

TEST_F(AdapterTest, RelaysToEveryClientTheSenderIncludedExceptHostKinds) {
    auto peers = Join(2);
    Server.SetSeated(nullptr, true);
    peers[0]->Write(Framed({}));         // empty: relayed as 0, 0
    peers[0]->Write(Framed({0, 9, 9}));  // a command: relayed, back to its sender too
    peers[1]->Write(Framed({1, 5}));     // frame data: only a host sends it, not relayed
    peers[1]->Write(Framed({2, 6}));     // game start: the same
    peers[1]->Write(Framed({3}));        // ready: relayed
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 5; }));
    const Bytes relayed = [] {
        Bytes r = Framed({});
        for (const Bytes& p : {Bytes{0, 9, 9}, Bytes{3}}) {
            Bytes f = Framed(p);
            r.insert(r.end(), f.begin(), f.end());
        }
        return r;
    }();
    ASSERT_TRUE(PumpUntil([&] {
        return peers[0]->Received.size() >= relayed.size() &&
               peers[1]->Received.size() >= relayed.size();
    }));
    PumpFor(100);
    EXPECT_EQ(peers[0]->Received, relayed);
    EXPECT_EQ(peers[1]->Received, relayed);
    // The owner still sees every packet, the unrelayed kinds included.
    EXPECT_EQ(Rec.Packets[2], (Bytes{1, 5}));
    EXPECT_EQ(Rec.Packets[3], (Bytes{2, 6}));
}

TEST_F(AdapterTest, LoneEmptyPacketIsDeliveredAndRelayedWithNothingAfterIt) {
    TTcpAdapter client;
    client.Port = kPort;
    Recorder crec;
    crec.Attach(client);
    client.Connect("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return client.State == TAdapterState::asConnected; }));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Joined.size() == 1; }));
    auto peers = Join(1);
    ASSERT_EQ(Rec.Joined.size(), 2u);
    Server.SetSeated(Server.GetClient(1), true);
    // Only the two length bytes, and no byte ever follows them.
    peers[0]->Write(Framed({}));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 1; }));
    EXPECT_EQ(Rec.Packets[0], Bytes{});
    EXPECT_EQ(Rec.From[0], Server.GetClient(1));
    // The relay reaches the raw sender as 0, 0 and the client adapter as an empty packet.
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Received.size() == 2 && !crec.Packets.empty(); }));
    PumpFor(100);
    EXPECT_EQ(peers[0]->Received, (Bytes{0, 0}));
    ASSERT_EQ(crec.Packets.size(), 1u);
    EXPECT_EQ(crec.Packets[0], Bytes{});
    EXPECT_EQ(Rec.Packets.size(), 1u);
}

TEST_F(AdapterTest, SendFramesUpTo65533BytesAndRefusesMore) {
    auto peers = Join(1);
    Bytes big(65533, 0x5A);
    Server.Send(big.data(), 65533, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Received.size() >= 65535; }));
    EXPECT_EQ(peers[0]->Received, Framed(big));

    Bytes bigger(65534, 0);
    try {
        Server.Send(bigger.data(), 65534, nullptr);
        FAIL() << "65534 bytes were sent";
    } catch (const ETcpAdapterError& e) {
        EXPECT_STREQ(e.what(), "Packet too large");
    }
    EXPECT_THROW(Server.Send(bigger.data(), -1, nullptr), ERangeError);
    PumpFor(100);
    EXPECT_EQ(peers[0]->Received.size(), 65535u);
}

TEST_F(AdapterTest, UnrelayablePacketDropsItsSenderOnly) {
    auto peers = Join(2);
    Server.SetSeated(nullptr, true);
    // Until both have earned the budget for a packet this large.
    PumpFor(static_cast<int>(1000 * 65536 / TReceiveBudget::BytesPerSecond) + 200);
    TCustomWinSocket* sender = Server.GetClient(0);
    Bytes huge(65534, 0);  // kind 0: would be relayed, but no sender may frame it again
    peers[0]->Write(Framed(huge));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    EXPECT_EQ(Rec.Left[0], sender);
    EXPECT_TRUE(Rec.Packets.empty());
    // The other client goes on; a packet of a host kind is never relayed, so its size is fine.
    Bytes frame(65535, 0);
    frame[0] = 1;
    peers[1]->Write(Framed(frame));
    peers[1]->Write(Framed({0, 1}));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 2; }));
    EXPECT_EQ(Rec.Packets[0].size(), 65535u);
    ASSERT_TRUE(PumpUntil([&] { return peers[1]->Received == Framed({0, 1}); }));
    EXPECT_EQ(Server.GetClientCount(), 1);
}

TEST_F(AdapterTest, ClientIndexesAndStateErrors) {
    auto peers = Join(2);
    EXPECT_EQ(Server.GetClientCount(), 2);
    EXPECT_EQ(Server.GetClient(0), Rec.Joined[0]);
    EXPECT_EQ(Server.GetClient(1), Rec.Joined[1]);
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const ETcpAdapterError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { Server.GetClient(2); }), "Invalid Client Index");
    EXPECT_THROW(Server.GetClient(-1), ERangeError);
    EXPECT_EQ(message([&] { Server.Listen(); }), "Already Connected");
    EXPECT_EQ(message([&] { Server.Connect("127.0.0.1"); }), "Already Connected");
    TTcpAdapter fresh;
    EXPECT_EQ(message([&] { fresh.Disconnect(nullptr); }), "Not connected");
    EXPECT_EQ(fresh.GetClientCount(), 0);
    EXPECT_EQ(message([&] { fresh.GetClient(0); }), "Invalid Client Index");
    TPointerStream view;
    EXPECT_THROW(view.Write("x", 1), Exception);
}

TEST_F(AdapterTest, LeavingClientIsStillCountedDuringItsLeaveAndTheListMovesDown) {
    auto peers = Join(3);
    TCustomWinSocket* third = Server.GetClient(2);
    peers[0]->Socket.abort();  // the peer goes away
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    EXPECT_EQ(Rec.CountAtLeave[0], 3);
    EXPECT_EQ(Server.GetClientCount(), 2);
    EXPECT_EQ(Server.GetClient(1), third);

    // Closing from this side runs the leave before Disconnect returns.
    Server.Disconnect(third);
    ASSERT_EQ(Rec.Left.size(), 2u);
    EXPECT_EQ(Rec.Left[1], third);
    EXPECT_EQ(Rec.CountAtLeave[1], 2);
    EXPECT_EQ(Server.GetClientCount(), 1);
    ASSERT_TRUE(
        PumpUntil([&] { return peers[2]->Socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(AdapterTest, DisconnectAllLeavesTheServerListening) {
    auto peers = Join(3);
    Server.Disconnect(nullptr);
    EXPECT_EQ(Rec.Left.size(), 3u);
    EXPECT_EQ(Rec.CountAtLeave, (std::vector<std::int32_t>{3, 2, 1}));
    EXPECT_EQ(Server.GetClientCount(), 0);
    EXPECT_EQ(Server.State, TAdapterState::asConnected);
    Server.Send("x", 1, nullptr);  // nobody to send to
    auto later = Join(1);
    EXPECT_EQ(Server.GetClientCount(), 1);
    Server.SetSeated(nullptr, true);
    later[0]->Write(Framed({0, 4}));
    ASSERT_TRUE(PumpUntil([&] { return later[0]->Received == Framed({0, 4}); }));
}

// A plain socket with a small receive window that never reads.
int ConnectNonReader() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(AdapterTest, PeerThatStopsReadingIsDroppedAndTheOthersKeepTheirPackets) {
    auto peers = Join(1);
    const int fd = ConnectNonReader();  // the stuck peer
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpUntil([&] { return Rec.Joined.size() == 2; }));
    TCustomWinSocket* stuck = Server.GetClient(1);

    Bytes payload(60000, 7);
    std::size_t sent = 0;
    while (Rec.Left.empty() && sent < 64u * 1024 * 1024) {
        Server.Send(payload.data(), static_cast<std::int32_t>(payload.size()), nullptr);
        sent += payload.size() + 2;
        PumpFor(1);
    }
    ASSERT_EQ(Rec.Left.size(), 1u);
    EXPECT_EQ(Rec.Left[0], stuck);
    EXPECT_LT(sent, 32u * 1024 * 1024);
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Received.size() == sent; }, 20000));
    EXPECT_EQ(Server.GetClientCount(), 1);
    ::close(fd);
}

TEST_F(AdapterTest, ConnectionOverItsBudgetIsDroppedAndTheOthersKeepTheirShare) {
    struct Case {
        const char* What;
        Bytes Payload;
        int Count;
    };
    // Far beyond what one player sends in a second, in packets and in bytes.
    for (const Case& c : {Case{"empty packets", {}, 20000}, Case{"unknown kind", {7}, 20000},
                          Case{"64 KB relays", Bytes(65533, 0), 64}}) {
        SCOPED_TRACE(c.What);
        auto peers = Join(2);
        Server.SetSeated(nullptr, true);
        TCustomWinSocket* flooder = Server.GetClient(0);
        Bytes burst;
        const Bytes one = Framed(c.Payload);
        for (int i = 0; i < c.Count; ++i) burst.insert(burst.end(), one.begin(), one.end());
        peers[0]->Write(burst);
        ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }, 10000));
        EXPECT_EQ(Rec.Left[0], flooder);
        // The other connection got at most one burst of the relays and stays.
        PumpFor(200);
        // (and what refilled while the burst was read).
        EXPECT_LE(peers[1]->Packets.size(),
                  static_cast<std::size_t>(TReceiveBudget::PacketBurst * 1.5));
        EXPECT_LE(peers[1]->Received.size(),
                  static_cast<std::size_t>(TReceiveBudget::ByteBurst * 1.5));
        EXPECT_LT(Rec.Packets.size(), static_cast<std::size_t>(c.Count));
        ASSERT_EQ(Server.GetClientCount(), 1);
        peers[1]->Send({3});
        ASSERT_TRUE(PumpUntil(
            [&] { return peers[1]->Packets.size() > 0 && peers[1]->Packets.back() == Bytes{3}; }));
        Restart();
    }
}

TEST_F(AdapterTest, NewConnectionHasASmallAllowanceAndEarnsItsBurstOnlyByStaying) {
    // Half a burst in one write: far more than a new connection may send at once.
    Bytes burst;
    for (int i = 0; i < static_cast<int>(TReceiveBudget::PacketBurst / 2); ++i)
        burst.insert(burst.end(), {0, 0});
    for (int round = 0; round < 2; ++round) {  // coming back buys no fresh burst
        SCOPED_TRACE(round);
        auto fresh = Join(1);
        fresh[0]->Write(burst);
        ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == std::size_t(round) + 1; }));
        EXPECT_LT(Rec.Packets.size(), TReceiveBudget::PacketBurst / 2);
        Rec.Packets.clear();
    }
    // A connection that has stayed long enough to earn its burst may send it.
    auto staying = Join(1);
    PumpFor(static_cast<int>(1000 * TReceiveBudget::PacketBurst / TReceiveBudget::PacketsPerSecond +
                             200));
    staying[0]->Write(burst);
    ASSERT_TRUE(PumpUntil(
        [&] { return Rec.Packets.size() == std::size_t(TReceiveBudget::PacketBurst / 2); }));
    EXPECT_EQ(Rec.Left.size(), 2u);
    EXPECT_EQ(Server.GetClientCount(), 1);
}

// The budget's rule over time, without sockets.
TEST(ReceiveBudget, HonestCatchingUpPassesAndAFloodDoesNot) {
    // What a new connection may send before any time has passed: the allowance, no more.
    TReceiveBudget fresh;
    fresh.LastMs = 0;
    for (int i = 0; i < static_cast<int>(TReceiveBudget::InitialPackets); ++i)
        ASSERT_TRUE(fresh.Take(0, 2));
    EXPECT_FALSE(fresh.Take(0, 2));
    TReceiveBudget bytes;
    bytes.LastMs = 0;
    EXPECT_TRUE(bytes.Take(0, static_cast<std::size_t>(TReceiveBudget::InitialBytes)));
    EXPECT_FALSE(bytes.Take(0, 1));
    // A joiner that catches up at its 1 ms timer's pace: 1000 heartbeats of 26 bytes a second
    // and a command every 50 ms, in reads of ten packets, for a minute from its first packet.
    TReceiveBudget joiner;
    joiner.LastMs = 0;
    bool kept = true;
    for (std::int64_t ms = 10; ms <= 60000 && kept; ms += 10)
        for (int i = 0; i < 10 + (ms % 50 == 0 ? 1 : 0); ++i) kept = kept && joiner.Take(ms, 26);
    EXPECT_TRUE(kept);
    // Twice the rate is a flood, over within a few seconds however it started: here one quiet
    // for 10 s, so that it holds its whole burst, which lasts it as long as the burst took to earn.
    TReceiveBudget flood;
    flood.LastMs = 0;
    const std::int64_t start = 10000;
    std::int64_t over = -1;
    for (std::int64_t ms = start + 10; ms <= start + 60000 && over < 0; ms += 10)
        for (int i = 0; i < 2 * TReceiveBudget::PacketsPerSecond / 100 && over < 0; ++i)
            if (!flood.Take(ms, 2)) over = ms;
    EXPECT_GE(over - start, 1000 * TReceiveBudget::PacketBurst / TReceiveBudget::PacketsPerSecond);
    EXPECT_LE(over - start, 3000);
}

// However long a connection was quiet, it may then send one burst at once and not one more.
TEST(ReceiveBudget, LongQuietTimeEarnsExactlyOneBurst) {
    struct Case {
        const char* What;
        std::int64_t Packets;
        std::int64_t WireBytes;  // each
        bool Passes;
    };
    const auto packets = static_cast<std::int64_t>(TReceiveBudget::PacketBurst);
    const auto bytes = static_cast<std::int64_t>(TReceiveBudget::ByteBurst);
    for (const Case& c :
         {Case{"packets, one fewer", packets - 1, 2, true},
          Case{"packets, the burst", packets, 2, true},
          Case{"packets, one more", packets + 1, 2, false},
          Case{"bytes, one fewer", 1, bytes - 1, true}, Case{"bytes, the burst", 1, bytes, true},
          Case{"bytes, one more", 1, bytes + 1, false}}) {
        SCOPED_TRACE(c.What);
        TReceiveBudget quiet;
        quiet.LastMs = 0;
        const std::int64_t hour = 3600 * 1000;
        bool kept = true;
        for (std::int64_t i = 0; i < c.Packets; ++i)
            kept = quiet.Take(hour, static_cast<std::size_t>(c.WireBytes)) && kept;
        EXPECT_EQ(kept, c.Passes);
    }
}

TEST_F(AdapterTest, ConnectionsBeyondTheCapAreClosedAtOnceWithoutAJoin) {
    auto peers = Join(static_cast<int>(TTcpAdapter::MaxClients));
    std::vector<std::unique_ptr<RawPeer>> extra;
    for (int i = 0; i < 5; ++i) extra.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(extra.begin(), extra.end(), [](const auto& p) {
            return p->Socket.state() == QAbstractSocket::UnconnectedState;
        });
    }));
    EXPECT_EQ(Rec.Joined.size(), TTcpAdapter::MaxClients);
    EXPECT_TRUE(Rec.Left.empty());
    EXPECT_EQ(Server.GetClientCount(), static_cast<std::int32_t>(TTcpAdapter::MaxClients));
    // Once one has left, there is room again.
    peers[0]->Socket.abort();
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    auto later = Join(1);
    Server.SetSeated(nullptr, true);
    later[0]->Send({0, 4});
    ASSERT_TRUE(PumpUntil([&] { return later[0]->Received == Framed({0, 4}); }));
}

// Sends to one connection, without letting the loop flush, until its unsent output is Target;
// whether it is exactly that (it cannot be when it was one byte short to begin with).
bool FillOutput(TTcpAdapter& server, TCustomWinSocket& c, std::int64_t target) {
    Bytes chunk(TTcpAdapter::MaxPayload, 3);
    const std::int64_t largest = TTcpAdapter::MaxPayload + 2;
    for (std::int64_t left = target - c.bytesToWrite(); left >= 2;
         left = target - c.bytesToWrite()) {
        std::int64_t framed = std::min(largest, left);
        if (left - framed == 1) --framed;  // a packet takes 2 bytes at least: leave 2, not 1
        server.Send(chunk.data(), static_cast<std::int32_t>(framed - 2), &c);
    }
    return c.bytesToWrite() == target;
}

// A receiver whose output the host cannot hand to the kernel: a plain socket that never reads,
// with small kernel buffers on both sides, filled first.
TCustomWinSocket* JoinNonReader(TTcpAdapter& server, Recorder& rec, std::vector<int>& fds) {
    const std::size_t before = rec.Joined.size();
    fds.push_back(ConnectNonReader());
    if (fds.back() < 0 || !PumpUntil([&] { return rec.Joined.size() == before + 1; }))
        return nullptr;
    TCustomWinSocket* c = rec.Joined.back();
    c->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    Bytes chunk(60000, 3);
    for (int i = 0; i < 10; ++i) {
        server.Send(chunk.data(), static_cast<std::int32_t>(chunk.size()), c);
        PumpFor(20);
    }
    return c;
}

// The host's own sends to every connection, until one has gone or Limit bytes went out.
std::int64_t SendOwnUntilALeave(TTcpAdapter& server, Recorder& rec, std::int64_t limit) {
    Bytes frame(60000, 1);
    std::int64_t sent = 0;
    const std::size_t left = rec.Left.size();
    while (rec.Left.size() == left && sent < limit) {
        server.Send(frame.data(), static_cast<std::int32_t>(frame.size()), nullptr);
        sent += static_cast<std::int64_t>(frame.size()) + 2;
    }
    return sent;
}

TEST_F(AdapterTest, OnlyASeatsPacketsAreRelayedAndEveryPacketIsDelivered) {
    auto peers = Join(2);
    TCustomWinSocket* first = Server.GetClient(0);
    // No seat: delivered to the owner, relayed to no one.
    peers[0]->Send({0, 1});
    peers[0]->Send({3});
    peers[0]->Send({});
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 3; }));
    // A seat: relayed to everyone, the receiver without a seat included.
    Server.SetSeated(first, true);
    peers[0]->Send({0, 2});
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 4; }));
    ASSERT_TRUE(PumpUntil([&] { return peers[1]->Packets.size() == 1; }));
    PumpFor(100);
    EXPECT_EQ(peers[0]->Packets, (std::vector<Bytes>{{0, 2}}));
    EXPECT_EQ(peers[1]->Packets, (std::vector<Bytes>{{0, 2}}));
    EXPECT_TRUE(Rec.Left.empty());
    // The seat goes when it is taken away, and with its connection.
    Server.SetSeated(nullptr, false);
    peers[0]->Send({0, 3});
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 5; }));
    Server.SetSeated(first, true);
    peers[0]->Socket.abort();
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    auto later = Join(1);
    later[0]->Send({0, 4});
    ASSERT_TRUE(PumpUntil([&] { return Rec.Packets.size() == 6; }));
    PumpFor(100);
    EXPECT_EQ(peers[1]->Packets.size(), 1u);
    EXPECT_TRUE(later[0]->Packets.empty());
}

TEST_F(AdapterTest, BackedUpReceiverMissesRelaysAndOnlyTheHostsOwnTrafficDropsIt) {
    auto peers = Join(1);
    Server.SetSeated(nullptr, true);
    std::vector<int> fds;
    TCustomWinSocket* slow = JoinNonReader(Server, Rec, fds);
    ASSERT_NE(slow, nullptr);
    // Relays may fill it up to its bound less the reserve, and no further.
    const std::int64_t relayRoom = TTcpAdapter::MaxPendingOutput - TConnectionLimits::RelayReserve;
    FillOutput(Server, *slow, relayRoom - 1000);
    const std::int64_t before = slow->bytesToWrite();
    peers[0]->Send(Bytes(500, 0));  // just below: it fits
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Packets.size() == 1; }));
    EXPECT_GT(slow->bytesToWrite(), before);
    // Beyond the room: the slow receiver misses these, the sender gets each of them back.
    const std::int64_t full = slow->bytesToWrite();
    for (int i = 0; i < 3; ++i) peers[0]->Send(Bytes(2000, 0));
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Packets.size() == 4; }));
    PumpFor(100);
    EXPECT_LE(slow->bytesToWrite(), full);
    EXPECT_LE(slow->bytesToWrite(), relayRoom);
    EXPECT_TRUE(Rec.Left.empty());
    // The host's own frames have the reserve: beyond the relays' room, within the bound.
    FillOutput(Server, *slow, TTcpAdapter::MaxPendingOutput - 100);
    EXPECT_TRUE(Rec.Left.empty());
    // Only a receiver that stopped draining the host's own traffic goes, and only it.
    const std::int64_t sent = SendOwnUntilALeave(Server, Rec, TTcpAdapter::MaxPendingOutput);
    ASSERT_EQ(Rec.Left.size(), 1u);
    EXPECT_EQ(Rec.Left[0], slow);
    EXPECT_LE(sent, 2 * 60002);
    ASSERT_EQ(Server.GetClientCount(), 1);
    peers[0]->Send({3});
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Packets.back() == Bytes{3}; }, 20000));
    for (int fd : fds) ::close(fd);
}

TEST_F(AdapterTest, UnsentOutputOfAllConnectionsTogetherIsBounded) {
    auto peers = Join(1);
    Server.SetSeated(nullptr, true);
    std::vector<int> fds;
    std::vector<TCustomWinSocket*> slow;
    for (int i = 0; i < 5; ++i) {
        slow.push_back(JoinNonReader(Server, Rec, fds));
        ASSERT_NE(slow.back(), nullptr);
    }
    // Each within its own relay room, all together at the relays' share of the total.
    const std::int64_t totalRoom =
        TTcpAdapter::MaxTotalPendingOutput - TConnectionLimits::TotalRelayReserve;
    for (TCustomWinSocket* c : slow) FillOutput(Server, *c, totalRoom / 5 - 20000);
    peers[0]->Send(Bytes(1000, 0));  // just below: every receiver gets it
    ASSERT_TRUE(PumpUntil([&] { return peers[0]->Packets.size() == 1; }));
    for (TCustomWinSocket* c : slow) FillOutput(Server, *c, totalRoom / 5 + 20000);
    peers[0]->Send(Bytes(1000, 0));  // beyond: no receiver gets it, the sender neither
    PumpFor(300);
    EXPECT_EQ(peers[0]->Packets.size(), 1u);
    EXPECT_TRUE(Rec.Left.empty());
    // The host's own output over the whole bound drops the connection holding the most, though
    // it is within its own bound.
    for (TCustomWinSocket* c : slow)
        FillOutput(Server, *c, c == slow[2] ? 3584 * 1024 : 3 * 1024 * 1024);
    ASSERT_TRUE(Rec.Left.empty());
    SendOwnUntilALeave(Server, Rec, TTcpAdapter::MaxTotalPendingOutput);
    ASSERT_EQ(Rec.Left.size(), 1u);
    EXPECT_EQ(Rec.Left[0], slow[2]);
    EXPECT_EQ(Server.GetClientCount(), 5);
    for (int fd : fds) ::close(fd);
}

// The exact bounds, with the loop not running between filling the receivers and the packet, so
// that each one's unsent output is exactly what the case set: relays are handed straight to the
// adapter as from a read, and the host's own sends are made by the test.

TEST_F(AdapterTest, RelayIsWrittenWhileItFitsTheRoomLeftToTheByte) {
    const Bytes packet(1000, 0);
    const auto framed = static_cast<std::int64_t>(packet.size()) + 2;
    const std::int64_t room = TTcpAdapter::MaxPendingOutput - TConnectionLimits::RelayReserve;
    const std::int64_t totalRoom =
        TTcpAdapter::MaxTotalPendingOutput - TConnectionLimits::TotalRelayReserve;
    const std::int64_t part = totalRoom / 5;  // well within one receiver's room
    struct Case {
        const char* What;
        int Off;                         // bytes beyond the bound
        std::vector<std::int64_t> Held;  // unsent output of each, in list order; the last sends
        std::vector<bool> Gets;
    };
    std::vector<Case> cases;
    for (int d : {-1, 0, 1}) {
        cases.push_back({"one receiver's room", d, {room - framed + d, 0}, {d <= 0, true}});
        // The total leaves room for two relays: the first two receivers take it, in list order.
        cases.push_back({"the room of all together",
                         d,
                         {part, part, part, part, totalRoom - 2 * framed + d - 4 * part},
                         {true, d <= 0, false, false, false}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + ", off by " + std::to_string(c.Off));
        const auto n = static_cast<int>(c.Held.size());
        auto peers = Join(n);
        TCustomWinSocket* sender = Server.GetClient(n - 1);
        Server.SetSeated(sender, true);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(FillOutput(Server, *Server.GetClient(i), c.Held[i]));
        Server.DeliverPacket(packet.data(), static_cast<std::int32_t>(packet.size()), sender);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Server.GetClient(i)->bytesToWrite(), c.Held[i] + (c.Gets[i] ? framed : 0))
                << "receiver " << i;
        EXPECT_EQ(Rec.Packets.size(), 1u);
        EXPECT_TRUE(Rec.Left.empty());
        Restart();
    }
}

TEST_F(AdapterTest, HostsOwnSendDropsOnlyPastTheBoundAndThenTheOneHoldingMost) {
    const Bytes frame(1000, 1);
    const auto framed = static_cast<std::int64_t>(frame.size()) + 2;
    const std::int64_t bound = TTcpAdapter::MaxPendingOutput;
    const std::int64_t q = bound / 16;
    ASSERT_EQ(TTcpAdapter::MaxTotalPendingOutput, 64 * q);  // the shares below fill it
    struct Case {
        const char* What;
        int Off;
        std::vector<std::int64_t> Held;  // unsent output of each after the send, in list order
        int Dropped;                     // -1: no one
    };
    std::vector<Case> cases;
    for (int d : {-1, 0, 1}) {
        cases.push_back({"one receiver", d, {bound + d, framed}, d > 0 ? 0 : -1});
        // Each within its own bound; the second holds most, the first is one holding least.
        cases.push_back(
            {"all together", d, {12 * q, 15 * q, 12 * q, 12 * q, 13 * q + d}, d > 0 ? 1 : -1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + ", off by " + std::to_string(c.Off));
        const auto n = static_cast<int>(c.Held.size());
        auto peers = Join(n);
        std::vector<TCustomWinSocket*> sockets;
        for (int i = 0; i < n; ++i) {
            sockets.push_back(Server.GetClient(i));
            ASSERT_TRUE(FillOutput(Server, *sockets[i], c.Held[i] - framed));
        }
        ASSERT_TRUE(Rec.Left.empty());
        Server.Send(frame.data(), static_cast<std::int32_t>(frame.size()), nullptr);
        if (c.Dropped < 0) {
            EXPECT_TRUE(Rec.Left.empty());
            for (int i = 0; i < n; ++i) EXPECT_EQ(sockets[i]->bytesToWrite(), c.Held[i]) << i;
        } else {
            EXPECT_EQ(Rec.Left, std::vector<TCustomWinSocket*>{sockets[c.Dropped]});
        }
        Restart();
    }
}

TEST_F(AdapterTest, OneOverItsOwnBoundGoesAloneThoughTheTotalIsOverToo) {
    const Bytes frame(1000, 1);
    const auto framed = static_cast<std::int64_t>(frame.size()) + 2;
    const std::int64_t bound = TTcpAdapter::MaxPendingOutput;
    auto peers = Join(4);
    TCustomWinSocket* most = Server.GetClient(0);
    TCustomWinSocket* over = Server.GetClient(1);
    ASSERT_TRUE(FillOutput(Server, *Server.GetClient(2), bound * 7 / 8));
    ASSERT_TRUE(FillOutput(Server, *Server.GetClient(3), bound * 7 / 8));
    ASSERT_TRUE(FillOutput(Server, *over, bound + 1 - framed));
    // No send of the adapter leaves anyone beyond its own bound; written straight to the socket,
    // so that the one holding most is not the one the next send puts over its bound.
    const QByteArray beyond(static_cast<qsizetype>(bound * 5 / 4), '\0');
    ASSERT_EQ(most->write(beyond), beyond.size());
    ASSERT_TRUE(Rec.Left.empty());
    std::int64_t total = framed;
    for (int i = 0; i < 4; ++i) total += Server.GetClient(i)->bytesToWrite();
    ASSERT_GT(total, TTcpAdapter::MaxTotalPendingOutput);
    Server.Send(frame.data(), static_cast<std::int32_t>(frame.size()), over);
    EXPECT_EQ(Rec.Left, std::vector<TCustomWinSocket*>{over});
    EXPECT_EQ(Server.GetClientCount(), 3);
}

TEST_F(AdapterTest, SeatsPacketIsRelayedUpToTheLargestThatCanBeFramedAgain) {
    struct Case {
        std::int32_t Size;
        bool Relayed;
    };
    for (const Case& c :
         {Case{TTcpAdapter::MaxPayload - 1, true}, Case{TTcpAdapter::MaxPayload, true},
          Case{TTcpAdapter::MaxPayload + 1, false}}) {
        SCOPED_TRACE(c.Size);
        auto peers = Join(2);
        Server.SetSeated(nullptr, true);
        TCustomWinSocket* sender = Server.GetClient(0);
        TCustomWinSocket* other = Server.GetClient(1);
        const Bytes packet(static_cast<std::size_t>(c.Size), 0);
        Server.DeliverPacket(packet.data(), c.Size, sender);
        if (c.Relayed) {
            EXPECT_EQ(Rec.Packets, std::vector<Bytes>{packet});
            EXPECT_TRUE(Rec.Left.empty());
            for (auto& p : peers) {
                ASSERT_TRUE(PumpUntil([&] { return !p->Packets.empty(); }));
                EXPECT_EQ(p->Packets, std::vector<Bytes>{packet});
            }
        } else {
            EXPECT_TRUE(Rec.Packets.empty());
            EXPECT_EQ(Rec.Left, std::vector<TCustomWinSocket*>{sender});
            EXPECT_EQ(other->bytesToWrite(), 0);
        }
        Restart();
    }
}

// Client mode against a server adapter of its own.
TEST_F(AdapterTest, ClientConnectsSendsAndEndsIdle) {
    TTcpAdapter client;
    client.Port = kPort;
    Recorder crec;
    crec.Attach(client);
    int disconnected = 0;
    client.OnDisconnected = [&](TNetworkadapter*) { ++disconnected; };
    client.Connect("127.0.0.1");
    EXPECT_EQ(client.State, TAdapterState::asConnecting);
    EXPECT_FALSE(client.IsServer);
    ASSERT_TRUE(PumpUntil([&] { return client.State == TAdapterState::asConnected; }));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Joined.size() == 1; }));
    Server.SetSeated(nullptr, true);

    client.Send("\x00\x01", 2, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return crec.Packets.size() == 1; }));  // the relay back
    EXPECT_EQ(crec.Packets[0], (Bytes{0, 1}));
    EXPECT_EQ(client.GetClientCount(), 0);

    client.Disconnect(nullptr);
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(client.State, TAdapterState::asIdle);
    client.Send("\x00", 1, nullptr);  // after the end: sends nothing, touches nothing
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));

    // The server going away ends a client's connection the same way.
    TTcpAdapter second;
    second.Port = kPort;
    second.OnDisconnected = [&](TNetworkadapter*) { ++disconnected; };
    second.Connect("localhost");
    ASSERT_TRUE(PumpUntil([&] { return second.State == TAdapterState::asConnected; }));
    ASSERT_TRUE(PumpUntil([&] { return Server.GetClientCount() == 1; }));
    Server.Disconnect(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return second.State == TAdapterState::asIdle; }));
    EXPECT_EQ(disconnected, 2);
}

TEST(AdapterConnect, FailedAttemptEndsIdleWithoutEvents) {
    TTcpAdapter client;
    client.Port = kPort;  // nobody listens in this namespace
    bool fired = false;
    client.OnDisconnected = [&](TNetworkadapter*) { fired = true; };
    client.Connect("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return client.State != TAdapterState::asConnecting; }));
    EXPECT_EQ(client.State, TAdapterState::asIdle);
    EXPECT_FALSE(fired);
    EXPECT_THROW(client.Disconnect(nullptr), ETcpAdapterError);
}

// The receive path on its own: a handler that closes the connection mid-buffer stops the loop.
TEST(ExtractPackets, StopsWhenTheConnectionClosesDuringDelivery) {
    TTcpAdapter a;
    TClientConnection conn;
    int seen = 0;
    a.OnReceive = [&](TNetworkadapter*, TPointerStream& s, TCustomWinSocket*, std::int32_t,
                      const std::uint8_t*) {
        std::uint8_t b = 0;
        s.ReadBuffer(&b, 1);
        EXPECT_THROW(s.ReadBuffer(&b, 1), EReadError);
        if (++seen == 2) conn.Open = false;
    };
    for (std::uint8_t k : {4, 5, 6}) {
        Bytes f = Framed({k});
        conn.Buffer.insert(conn.Buffer.end(), f.begin(), f.end());
    }
    conn.Buffer.push_back(9);  // half a length
    a.ExtractPackets(conn);
    EXPECT_EQ(seen, 2);

    conn.Open = true;
    conn.Buffer = Framed({4});
    conn.Buffer.push_back(1);
    a.ExtractPackets(conn);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(conn.Buffer, Bytes{1});
}

}  // namespace
