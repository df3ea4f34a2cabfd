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
        Server.Disconnect(nullptr);
        Rec = Recorder();
        Rec.Attach(Server);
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
    later[0]->Send({0, 4});
    ASSERT_TRUE(PumpUntil([&] { return later[0]->Received == Framed({0, 4}); }));
}

// Sends to one connection, without letting the loop flush, until its unsent output is Target.
void FillOutput(TTcpAdapter& server, TCustomWinSocket& c, std::int64_t target) {
    Bytes chunk(TTcpAdapter::MaxPayload, 3);
    while (c.bytesToWrite() + 2 < target) {
        const auto n =
            std::min<std::int64_t>(TTcpAdapter::MaxPayload, target - c.bytesToWrite() - 2);
        server.Send(chunk.data(), static_cast<std::int32_t>(n), &c);
    }
}

TEST_F(AdapterTest, RelayThatWouldOverfillAReceiverDropsItsSender) {
    auto peers = Join(1);
    const int fd = ConnectNonReader();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpUntil([&] { return Rec.Joined.size() == 2; }));
    TCustomWinSocket* sender = Server.GetClient(0);
    TCustomWinSocket* slow = Server.GetClient(1);
    // A fixed kernel buffer: what waits unsent stays in the adapter's hands.
    slow->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    // Fill the slow receiver's kernel buffers, then its unsent output up to just below the bound.
    Bytes chunk(60000, 3);
    for (int i = 0; i < 20; ++i) {
        Server.Send(chunk.data(), static_cast<std::int32_t>(chunk.size()), slow);
        PumpFor(20);
    }
    FillOutput(Server, *slow, TTcpAdapter::MaxPendingOutput - 20000);
    const std::int64_t before = slow->bytesToWrite();

    peers[0]->Send(Bytes(40000, 0));  // a relay that does not fit beside that
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    EXPECT_EQ(Rec.Left[0], sender);
    EXPECT_TRUE(Rec.Packets.empty());
    EXPECT_EQ(Server.GetClientCount(), 1);
    EXPECT_EQ(Server.GetClient(0), slow);
    EXPECT_LE(slow->bytesToWrite(), before);

    // Output that has not moved for long is a peer that stopped reading: the next relay that
    // does not fit drops it instead, and an honest sender's packet goes on.
    auto honest = Join(1);
    // (the kernel may still take a little at first).
    QElapsedTimer still;
    still.start();
    std::int64_t last = slow->bytesToWrite();
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (slow->bytesToWrite() != last) {
                last = slow->bytesToWrite();
                still.restart();
            }
            return still.elapsed() > TTcpAdapter::StuckOutputMs + 200;
        },
        20000));
    FillOutput(Server, *slow, TTcpAdapter::MaxPendingOutput - 20);
    honest[0]->Send({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 2; }));
    EXPECT_EQ(Rec.Left[1], slow);
    ASSERT_TRUE(PumpUntil([&] { return honest[0]->Packets.size() == 1; }));
    EXPECT_EQ(Server.GetClientCount(), 1);
    ::close(fd);
}

TEST_F(AdapterTest, UnsentOutputOfAllConnectionsTogetherIsBounded) {
    auto peers = Join(1);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) fds.push_back(ConnectNonReader());
    ASSERT_TRUE(PumpUntil([&] { return Rec.Joined.size() == 6; }));
    std::vector<TCustomWinSocket*> slow;
    for (int i = 1; i <= 5; ++i) {
        slow.push_back(Server.GetClient(i));
        slow.back()->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    }
    Bytes chunk(60000, 3);
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < 4; ++k)
            Server.Send(chunk.data(), static_cast<std::int32_t>(chunk.size()), slow[k]);
        PumpFor(20);
    }
    // Four of them just below 4 MiB each: under every bound.
    for (int i = 0; i < 4; ++i)
        FillOutput(Server, *slow[i], TTcpAdapter::MaxTotalPendingOutput / 4 - 40000);
    ASSERT_TRUE(Rec.Left.empty());
    // A relay that would take them all over the bound together drops its sender.
    peers[0]->Send(Bytes(30000, 0));
    ASSERT_TRUE(PumpUntil([&] { return Rec.Left.size() == 1; }));
    EXPECT_EQ(Rec.Left[0], Rec.Joined[0]);
    // The host's own output over the bound drops the connection holding the most (the kernel
    // took some of theirs meanwhile: fill them up again first).
    for (int i = 0; i < 4; ++i)
        FillOutput(Server, *slow[i], TTcpAdapter::MaxTotalPendingOutput / 4 - 40000);
    ASSERT_EQ(Rec.Left.size(), 1u);
    FillOutput(Server, *slow[4], 1024 * 1024);
    ASSERT_EQ(Rec.Left.size(), 2u);
    EXPECT_NE(std::find(slow.begin(), slow.begin() + 4, Rec.Left[1]), slow.begin() + 4);
    EXPECT_EQ(Server.GetClientCount(), 4);
    for (int fd : fds) ::close(fd);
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
