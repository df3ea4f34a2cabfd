/*
 * Implements the length-prefixed packet transport over Qt TCP sockets. In server mode each
 * accepted socket gets a TClientConnection entry in Clients. ReadInto appends incoming bytes to
 * that entry, and ExtractPackets cuts whole packets, charges the receive budget and hands each one
 * to DeliverPacket, which relays seated senders' packets before calling OnReceive. In client mode
 * one socket owned through Context talks to the server, with ReceiveBuffer as its entry. Closing
 * runs through CloseClient and ClientDisconnect, which do their cleanup in destructors, and the
 * Open flag tells a running delivery loop that its entry is gone.
 */
#include "control/network_adapter.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "control/lan_servers.h"
#include "platform/app/application.h"

// --- TPointerStream

std::size_t TPointerStream::Read(void* Buffer, std::size_t Count) {
    // The remainder is clamped to zero because SetPosition may have moved Pos past the end, and
    // the subtraction would otherwise wrap around.
    const std::size_t left = Pos < StreamSize ? StreamSize - Pos : 0;
    const std::size_t n = std::min(Count, left);
    if (n > 0) std::memcpy(Buffer, Memory + Pos, n);
    // Pos advances only by what was copied, so a read at the end returns 0 and leaves Pos where it
    // is.
    Pos += n;
    return n;
}

void TPointerStream::ReadBuffer(void* Buffer, std::size_t Count) {
    const std::size_t left = Pos < StreamSize ? StreamSize - Pos : 0;
    // The check comes before Read, so a short stream throws with the position unchanged.
    if (Count > left) throw EReadError();
    Read(Buffer, Count);
}

void TPointerStream::Write(const void*, std::size_t) {
    throw Exception("Abstrakter Fehler");
}

// --- TNetworkadapter

void TNetworkadapter::DeliverPacket(const std::uint8_t* Data, std::int32_t Size,
                                    TCustomWinSocket* Client) {
    // A negative size is refused before it could become a huge size_t.
    if (Size < 0) throw ERangeError();
    if (IsServer && TConnectionLimits::Relayed(HoldsSeat(Client), Data, Size)) {
        // A length prefix can announce up to 65535 bytes, but Frame refuses anything above
        // MaxPayload. Such a packet is therefore neither relayed nor delivered, and its sender is
        // disconnected.
        if (Size > TTcpAdapter::MaxPayload) {
            if (Client) Disconnect(Client);
            return;
        }
        Relay(Data, Size);
    }
    // The position is reset so every handler starts at the kind byte. The stream points into the
    // caller's buffer, which ExtractPackets passes as a per-packet copy.
    PacketStream.SetPointer(Data, static_cast<std::size_t>(Size));
    PacketStream.SetPosition(0);
    if (OnReceive) OnReceive(this, PacketStream, Client, Size, Data);
}

// --- TTcpAdapter

std::int64_t TTcpAdapter::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TTcpAdapter::TTcpAdapter() : Context(std::make_unique<QObject>()) {}

TTcpAdapter::~TTcpAdapter() {
    // Disconnect throws unless the adapter is connected, so it is only called then. Any exception
    // it raises is swallowed because this runs in a destructor.
    if (State == TAdapterState::asConnected) {
        try {
            Disconnect(nullptr);
        } catch (...) {
            // A leave handler failed while the adapter goes away; nobody is left to tell.
        }
    }
    // A delivery loop may still hold an entry through its shared_ptr. Clearing Open makes such a
    // loop stop instead of cutting more packets.
    for (auto& entry : Clients) entry->Open = false;
    Clients.clear();
    ServerSocket.reset();  // frees the accepted connections without events
    // The signals go before Context is destroyed, so no event from the socket's teardown reaches
    // this adapter while it is half destroyed.
    if (ClientSocket) ClientSocket->disconnect(Context.get());
    ClientSocket = nullptr;
    ServerConnection = nullptr;
    ReceiveBuffer.reset();
    Context.reset();  // frees the client socket and any socket still waiting for deletion
}

TCustomWinSocket* TTcpAdapter::GetClient(std::int32_t Index) {
    // The two failures differ: a negative index gives ERangeError, and an index past the end gives
    // ETcpAdapterError.
    if (Index < 0) throw ERangeError();
    if (static_cast<std::size_t>(Index) >= Clients.size())
        throw ETcpAdapterError("Invalid Client Index");
    return Clients[static_cast<std::size_t>(Index)]->Socket;
}

std::int32_t TTcpAdapter::GetClientCount() {
    return static_cast<std::int32_t>(Clients.size());
}

std::shared_ptr<TClientConnection> TTcpAdapter::EntryOf(TCustomWinSocket* C) {
    for (auto& entry : Clients)
        if (entry->Socket == C) return entry;
    return nullptr;
}

void TTcpAdapter::Listen() {
    if (State != TAdapterState::asIdle) throw ETcpAdapterError("Already Connected");
    ServerSocket = std::make_unique<QTcpServer>();
    QObject::connect(ServerSocket.get(), &QTcpServer::newConnection, Context.get(),
                     [this] { vxapp::Guarded([this] { ServerClientConnect(); }); });
    // On failure the server object is dropped and State stays idle, so Listen can be tried again.
    // Qt's error text becomes the Exception.
    if (!ServerSocket->listen(QHostAddress::Any, static_cast<quint16>(Port))) {
        const std::string why = ServerSocket->errorString().toStdString();
        ServerSocket.reset();
        throw Exception(why);
    }
    IsServer = true;
    State = TAdapterState::asConnected;
}

void TTcpAdapter::Connect(const std::string& Host) {
    if (State != TAdapterState::asIdle) throw ETcpAdapterError("Already Connected");
    if (ClientSocket) ReleaseClientSocket();  // left by a failed attempt
    ClientSocket = new QTcpSocket(Context.get());
    QTcpSocket* s = ClientSocket;
    // A server that sends faster than packets are cut would otherwise pile up in the socket's
    // buffer whatever the kernel holds (tens of MB); the rest waits in the kernel.
    s->setReadBufferSize(ReadBufferBytes);
    QObject* ctx = Context.get();
    QObject::connect(s, &QTcpSocket::connected, ctx,
                     [this] { vxapp::Guarded([this] { ClientConnect(); }); });
    QObject::connect(s, &QTcpSocket::disconnected, ctx,
                     [this] { vxapp::Guarded([this] { ClientDisconnect(); }); });
    QObject::connect(s, &QTcpSocket::readyRead, ctx,
                     [this] { vxapp::Guarded([this] { ClientRead(); }); });
    QObject::connect(s, &QTcpSocket::errorOccurred, ctx, [this](QAbstractSocket::SocketError) {
        vxapp::Guarded([this] { ClientError(); });
    });
    // The state stays asConnecting until the connected signal, where ClientConnect sets
    // asConnected. The receive entry exists before any read event, so ClientRead always finds a
    // buffer.
    State = TAdapterState::asConnecting;
    ServerConnection = s;
    ReceiveBuffer = std::make_shared<TClientConnection>();
    ReceiveBuffer->Socket = s;
    IsServer = false;
    s->connectToHost(QString::fromStdString(Host), static_cast<quint16>(Port));
}

void TTcpAdapter::ClientConnect() {
    // LowDelayOption disables Nagle's algorithm, so small lockstep packets go out at once instead
    // of being coalesced.
    if (ClientSocket) ClientSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    State = TAdapterState::asConnected;
}

void TTcpAdapter::ClientError() {
    // The error ends the attempt or the connection; a lost connection's disconnect follows.
    State = TAdapterState::asIdle;
}

void TTcpAdapter::ReleaseClientSocket() {
    ClientSocket->disconnect(Context.get());
    ClientSocket->abort();
    ClientSocket->deleteLater();  // never inside its own event
    ClientSocket = nullptr;
}

void TTcpAdapter::ClientDisconnect() {
    // Detaching the signals first keeps any further event from this socket from re-entering.
    // Release resets every field after OnDisconnected, even if the handler throws. Clearing Open
    // there stops a delivery loop whose handler caused this disconnect.
    if (ClientSocket) ClientSocket->disconnect(Context.get());
    struct Release {
        TTcpAdapter* a;
        ~Release() {
            if (a->ReceiveBuffer) a->ReceiveBuffer->Open = false;
            a->ReceiveBuffer.reset();
            a->ServerSocket.reset();
            a->Clients.clear();
            a->ServerConnection = nullptr;
            if (a->ClientSocket) a->ReleaseClientSocket();
            a->State = TAdapterState::asIdle;
        }
    } release{this};
    if (OnDisconnected) OnDisconnected(this);
}

void TTcpAdapter::ClientRead() {
    if (!ReceiveBuffer || !ClientSocket) return;
    // The extra reference keeps the entry alive if a handler in the delivery resets ReceiveBuffer,
    // so ExtractPackets's cleanup still touches valid memory.
    std::shared_ptr<TClientConnection> keep = ReceiveBuffer;
    ReadInto(*keep, ClientSocket);
}

void TTcpAdapter::ServerClientConnect() {
    while (ServerSocket && ServerSocket->hasPendingConnections()) {
        QTcpSocket* c = ServerSocket->nextPendingConnection();
        if (!c) break;
        // Beyond MaxClients a connection is aborted before it gets any signal, an entry or
        // OnClientJoin.
        if (Clients.size() >= MaxClients) {
            c->abort();
            c->deleteLater();
            continue;
        }
        c->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // One read event relays at most this much before the loop flushes the output again.
        c->setReadBufferSize(ReadBufferBytes);
        QObject* ctx = Context.get();
        QObject::connect(c, &QTcpSocket::readyRead, ctx,
                         [this, c] { vxapp::Guarded([this, c] { ServerClientRead(c); }); });
        QObject::connect(c, &QTcpSocket::disconnected, ctx, [this, c] {
            vxapp::Guarded([this, c] {
                // The socket's deletion is deferred, so it is still valid while the leave handler
                // runs.
                c->disconnect(Context.get());
                c->deleteLater();
                ServerClientDisconnect(c);
            });
        });
        // A failing client connection is closed; the others go on.
        QObject::connect(c, &QTcpSocket::errorOccurred, ctx,
                         [this, c](QAbstractSocket::SocketError) {
                             vxapp::Guarded([this, c] { CloseClient(c); });
                         });
        auto entry = std::make_shared<TClientConnection>();
        entry->Socket = c;
        entry->Budget.LastMs = NowMs();  // the allowance grows from here, by time alone
        Clients.push_back(entry);
        if (OnClientJoin) OnClientJoin(this, c);
    }
}

void TTcpAdapter::ServerClientDisconnect(TCustomWinSocket* C) {
    // The entry leaves the list even when the leave handler fails.
    struct Remove {
        TTcpAdapter* a;
        TCustomWinSocket* c;
        ~Remove() {
            // The entry is looked up again rather than kept, because the leave handler may already
            // have closed it. A missing entry leaves nothing to do.
            auto it = std::find_if(a->Clients.begin(), a->Clients.end(),
                                   [this](const auto& e) { return e->Socket == c; });
            if (it == a->Clients.end()) return;
            (*it)->Open = false;
            a->Clients.erase(it);
        }
    } remove{this, C};
    if (OnClientLeave) OnClientLeave(this, C);
}

void TTcpAdapter::CloseClient(TCustomWinSocket* C) {
    // An unknown socket is ignored, so a second close of the same connection does nothing. Close
    // aborts the socket after the leave handling, even if that handling throws. The signals are
    // detached first, so the abort's disconnected signal is not handled a second time.
    if (!EntryOf(C)) return;
    C->disconnect(Context.get());
    struct Close {
        TCustomWinSocket* c;
        ~Close() {
            c->abort();
            c->deleteLater();
        }
    } close{C};
    ServerClientDisconnect(C);
}

void TTcpAdapter::ServerClientRead(TCustomWinSocket* C) {
    // The shared_ptr keeps the buffer alive if a handler erases the entry from Clients during
    // delivery.
    std::shared_ptr<TClientConnection> entry = EntryOf(C);
    if (!entry) return;
    ReadInto(*entry, C);
}

void TTcpAdapter::ReadInto(TClientConnection& Connection, TCustomWinSocket* C) {
    const qint64 n = C->bytesAvailable();
    if (n <= 0) return;
    std::vector<std::uint8_t>& buf = Connection.Buffer;
    const std::size_t old = buf.size();
    // Everything available is appended. For example, 3 leftover bytes and 10 new ones give a
    // 13-byte buffer for the cutter.
    buf.resize(old + static_cast<std::size_t>(n));
    const qint64 got = C->read(reinterpret_cast<char*>(buf.data() + old), n);
    if (got != n) {
        // Announced bytes that did not come are never cut into packets.
        buf.resize(old);
        throw ETcpAdapterError("Lesefehler");
    }
    ExtractPackets(Connection);
}

void TTcpAdapter::ExtractPackets(TClientConnection& Connection) {
    // A nested read only appends; the running loop below takes the new bytes too.
    if (Connection.Extracting) return;  // the running loop below takes the new bytes too
    Connection.Extracting = true;
    std::size_t consumed = 0;
    // Consumed bytes are erased once, after the loop, instead of after each packet. The buffer of
    // a closed entry is left untouched.
    struct Compact {
        TClientConnection& c;
        std::size_t& consumed;
        ~Compact() {
            c.Extracting = false;
            if (c.Open)
                c.Buffer.erase(c.Buffer.begin(),
                               c.Buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
    } compact{Connection, consumed};
    std::vector<std::uint8_t> packet;
    // Only server-side connections are charged. In client mode Socket is set as well, but IsServer
    // is false.
    const bool budgeted = IsServer && Connection.Socket;
    const std::int64_t now = budgeted ? NowMs() : 0;  // the packets of one read arrived together
    while (Connection.Open && Connection.Buffer.size() - consumed >= 2) {
        const std::uint8_t* head = Connection.Buffer.data() + consumed;
        // The length is little-endian. Bytes 0x05 0x01 give 261, so the packet needs 263 buffered
        // bytes before it is cut.
        const std::size_t l = head[0] | (std::size_t{head[1]} << 8);
        if (Connection.Buffer.size() - consumed < l + 2) break;
        if (budgeted && !Connection.Budget.Take(now, l + 2)) {
            // A flood is paid for by its sender: its connection ends, its packets go nowhere.
            CloseClient(Connection.Socket);
            break;
        }
        packet.assign(head + 2, head + 2 + l);
        consumed += l + 2;
        // l is at most 65535, so the cast to int32 cannot overflow.
        DeliverPacket(packet.data(), static_cast<std::int32_t>(l), Connection.Socket);
    }
}

void TTcpAdapter::Frame(const void* Data, std::int32_t Size) {
    if (Size > MaxPayload) throw ETcpAdapterError("Packet too large");
    if (Size < 0) throw ERangeError();
    SendBuffer.resize(2 + static_cast<std::size_t>(Size));
    // For example, Size 300 is written as 0x2C 0x01, followed by the 300 payload bytes.
    SendBuffer[0] = static_cast<std::uint8_t>(Size & 0xFF);
    SendBuffer[1] = static_cast<std::uint8_t>(Size >> 8);
    if (Size > 0) std::memcpy(SendBuffer.data() + 2, Data, static_cast<std::size_t>(Size));
}

void TTcpAdapter::Send(const void* Data, std::int32_t Size, TCustomWinSocket* Client) {
    Frame(Data, Size);
    // Connections that go over their bound are closed only after the write loop, so closing never
    // changes Clients while it is being iterated.
    std::vector<TCustomWinSocket*> over;
    auto sendTo = [&](TCustomWinSocket* c) {
        // A socket that is not connected gets nothing and is not counted as over its bound.
        if (c->state() != QAbstractSocket::ConnectedState) return;
        c->write(reinterpret_cast<const char*>(SendBuffer.data()),
                 static_cast<qint64>(SendBuffer.size()));
        if (TConnectionLimits::OverBound(c->bytesToWrite())) over.push_back(c);
    };
    if (IsServer) {
        if (Client) {
            // A socket without an entry in Clients gets nothing.
            if (EntryOf(Client)) sendTo(Client);
        } else {
            for (const auto& entry : Clients)
                if (entry->Open) sendTo(entry->Socket);
        }
        // Over the bound for all connections together: the one holding the most goes.
        if (over.empty() && TConnectionLimits::TotalOverBound(TotalPendingOutput())) {
            TCustomWinSocket* most = nullptr;
            for (const auto& entry : Clients)
                if (entry->Open && (!most || entry->Socket->bytesToWrite() > most->bytesToWrite()))
                    most = entry->Socket;
            if (most) over.push_back(most);
        }
    } else if (ServerConnection && (!Client || Client == ServerConnection)) {
        sendTo(ServerConnection);
    }
    // A peer that stopped draining what this side sends itself: its connection ends, everyone
    // else got the packet.
    for (TCustomWinSocket* c : over) {
        if (IsServer)
            CloseClient(c);
        else if (ServerConnection == c)
            Disconnect(nullptr);
    }
}

void TTcpAdapter::Relay(const std::uint8_t* Data, std::int32_t Size) {
    Frame(Data, Size);
    const auto framed = static_cast<std::int64_t>(SendBuffer.size());
    // The running total grows with each write, so later clients' room checks count copies already
    // queued by this relay. A skipped client simply misses this packet.
    std::int64_t total = TotalPendingOutput();
    for (const auto& entry : Clients) {
        TCustomWinSocket* c = entry->Socket;
        if (!entry->Open || c->state() != QAbstractSocket::ConnectedState) continue;
        if (!TConnectionLimits::RelayHasRoom(c->bytesToWrite(), total, framed)) continue;
        c->write(reinterpret_cast<const char*>(SendBuffer.data()), framed);
        total += framed;
    }
}

std::int64_t TTcpAdapter::TotalPendingOutput() const {
    std::int64_t total = 0;
    for (const auto& entry : Clients)
        if (entry->Open) total += entry->Socket->bytesToWrite();
    return total;
}

bool TTcpAdapter::HoldsSeat(TCustomWinSocket* Client) {
    // A socket without an entry counts as holding no seat.
    const auto entry = EntryOf(Client);
    return entry && entry->Seated;
}

void TTcpAdapter::SetSeated(TCustomWinSocket* Client, bool Seated) {
    for (const auto& entry : Clients)
        if (!Client || entry->Socket == Client) entry->Seated = Seated;
}

void TTcpAdapter::Disconnect(TCustomWinSocket* Client) {
    // In server mode, Client closes one connection and nullptr closes all of them. The loop takes
    // the front each time because CloseClient erases that entry.
    if (State != TAdapterState::asConnected) throw ETcpAdapterError("Not connected");
    if (IsServer) {
        if (Client) {
            CloseClient(Client);
        } else {
            while (!Clients.empty()) CloseClient(Clients.front()->Socket);
        }
        return;
    }
    // After aborting the detached socket, ClientDisconnect is called directly, so the disconnect
    // handling and OnDisconnected run before Disconnect returns.
    if (ClientSocket) {
        ClientSocket->disconnect(Context.get());
        ClientSocket->abort();
    }
    ClientDisconnect();
}

void TTcpAdapter::ListHosts(std::vector<std::string>& Strings, bool Clear) {
    ::ListHosts(Strings, Clear);
}
