#pragma once
// The transport under the lockstep controller: a TCP server holding one connection per joined
// client (the host), or a TCP client with one connection to a server (a joiner). It carries
// packets of 0 to 65533 payload bytes, each preceded on the stream by its length as 2 bytes,
// little-endian. Everything runs on the GUI thread: socket events are Qt signals.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/connection_limits.h"
#include "platform/core/errors.h"

class QTcpServer;
class QTcpSocket;

// A connection object: one accepted client in server mode, the server's end in client mode.
using TCustomWinSocket = QTcpSocket;

enum class TAdapterState : std::uint8_t { asIdle = 0, asConnecting = 1, asConnected = 2 };

// The adapter's own failures: "Lesefehler", "Not connected", "Invalid Client Index",
// "Already Connected", "Packet too large".
class ETcpAdapterError : public Exception {
public:
    using Exception::Exception;
};

// A read-only stream over memory that someone else owns. Writing fails: it has no write.
class TPointerStream {
public:
    void SetPointer(const std::uint8_t* Data, std::size_t Size) {
        Memory = Data;
        StreamSize = Size;
    }
    std::size_t Size() const { return StreamSize; }
    std::size_t Position() const { return Pos; }
    void SetPosition(std::size_t P) { Pos = P; }
    // Copies up to Count bytes from the position on; returns how many it copied.
    std::size_t Read(void* Buffer, std::size_t Count);
    // Exactly Count bytes, or "Stream-Read-Fehler" with the position unchanged.
    void ReadBuffer(void* Buffer, std::size_t Count);
    // "Abstrakter Fehler": the stream cannot be written.
    [[noreturn]] void Write(const void* Buffer, std::size_t Count);

private:
    const std::uint8_t* Memory = nullptr;
    std::size_t StreamSize = 0;
    std::size_t Pos = 0;
};

class TNetworkadapter {
public:
    using TClientEvent = std::function<void(TNetworkadapter* Sender, TCustomWinSocket* Client)>;
    using TReceiveEvent =
        std::function<void(TNetworkadapter* Sender, TPointerStream& Stream,
                           TCustomWinSocket* Client, std::int32_t Size, const std::uint8_t* Data)>;
    using TNotifyEvent = std::function<void(TNetworkadapter* Sender)>;

    TNetworkadapter() = default;
    virtual ~TNetworkadapter() = default;
    TNetworkadapter(const TNetworkadapter&) = delete;
    TNetworkadapter& operator=(const TNetworkadapter&) = delete;

    // Server mode: a client connection has ended; fired while it still counts as a client.
    TClientEvent OnClientLeave;
    // The payload being delivered, valid only during OnReceive.
    TPointerStream PacketStream;
    // Client mode: the connection to the server has ended.
    TNotifyEvent OnDisconnected;
    TAdapterState State = TAdapterState::asIdle;
    TReceiveEvent OnReceive;
    bool IsServer = false;
    // Server mode: a client connection has been added to the client list.
    TClientEvent OnClientJoin;

    virtual TCustomWinSocket* GetClient(std::int32_t Index) = 0;
    virtual std::int32_t GetClientCount() = 0;
    // Client nullptr: every client in server mode, the server in client mode.
    virtual void Send(const void* Data, std::int32_t Size, TCustomWinSocket* Client) = 0;
    virtual void Disconnect(TCustomWinSocket* Client) = 0;
    virtual void Connect(const std::string& Host) = 0;
    virtual void Listen() = 0;

    // Server mode: relays the packet to every client (the sender included) if it comes from a
    // connection holding a seat and its first byte is not 1 or 2, which only a host sends; then
    // hands every packet to OnReceive. A packet to relay that is too large to frame again (65534
    // or 65535 bytes) drops its sender's connection instead: it reaches neither the other
    // clients nor OnReceive.
    void DeliverPacket(const std::uint8_t* Data, std::int32_t Size, TCustomWinSocket* Client);

protected:
    // Whether Client holds a seat in the running game (TConnectionLimits::Relayed).
    virtual bool HoldsSeat(TCustomWinSocket* Client) = 0;
    // Writes a relayed packet to every client that has room for it beside the host's own
    // traffic; a client without that room misses it, and nobody is dropped for it.
    virtual void Relay(const std::uint8_t* Data, std::int32_t Size) = 0;
};

// One accepted client and the bytes received from it that are not yet cut into packets.
struct TClientConnection {
    TCustomWinSocket* Socket = nullptr;
    std::vector<std::uint8_t> Buffer;
    // Cleared by the disconnect handling; a delivery loop over this buffer stops then.
    bool Open = true;
    // Inside ExtractPackets: a nested read only appends, the running loop cuts the packets.
    bool Extracting = false;
    // Server mode: what it may still send before it counts as flooding.
    TReceiveBudget Budget;
    // Server mode: it was sent a start record in the host's latest start, so its packets are
    // relayed. Set by the controller (SetSeated); the entry and its seat go when it leaves.
    bool Seated = false;
};

class TTcpAdapter : public TNetworkadapter {
public:
    TTcpAdapter();
    ~TTcpAdapter() override;

    TCustomWinSocket* GetClient(std::int32_t Index) override;
    std::int32_t GetClientCount() override;
    void Send(const void* Data, std::int32_t Size, TCustomWinSocket* Client) override;
    void Disconnect(TCustomWinSocket* Client) override;
    void Connect(const std::string& Host) override;
    void Listen() override;

    // The servers of the local network as host names to join, appended in the order found
    // after emptying Strings if Clear; a class operation (the walk is in lan_servers.h).
    static void ListHosts(std::vector<std::string>& Strings, bool Clear);

    // Cuts every whole packet off the front of the connection's buffer and delivers it, in
    // stream order; what remains is less than one packet. The packets come from its Socket.
    // Each payload is delivered from a copy, so a handler that closes the connection or a nested
    // read that appends to the buffer cannot pull the bytes away under OnReceive.
    void ExtractPackets(TClientConnection& Connection);

    // Server mode: Client holds a seat in the running game, or no longer does; Client nullptr:
    // every client. A connection without an entry is ignored.
    void SetSeated(TCustomWinSocket* Client, bool Seated);

    // The bounds of connection_limits.h, by their adapter names.
    static constexpr std::int64_t MaxPendingOutput = TConnectionLimits::MaxPendingOutput;
    static constexpr std::int64_t MaxTotalPendingOutput = TConnectionLimits::MaxTotalPendingOutput;
    static constexpr std::size_t MaxClients = TConnectionLimits::MaxClients;
    static constexpr std::int32_t MaxPayload = 65533;
    // What a socket reads ahead of the packet cutting; one read event handles at most this.
    static constexpr std::int64_t ReadBufferBytes = 256 * 1024;

    // Monotonic milliseconds for the budgets.
    static std::int64_t NowMs();

    std::unique_ptr<QTcpServer> ServerSocket;
    TCustomWinSocket* ServerConnection = nullptr;  // not owned: the client socket's connection
    // Client mode: bytes from the server not yet cut into packets.
    std::shared_ptr<TClientConnection> ReceiveBuffer;
    QTcpSocket* ClientSocket = nullptr;  // owned; released after its disconnect handling
    std::vector<std::shared_ptr<TClientConnection>> Clients;
    std::vector<std::uint8_t> SendBuffer;
    std::int32_t Port = 0;

private:
    // Socket events.
    void ServerClientConnect();
    void ServerClientDisconnect(TCustomWinSocket* C);
    void ServerClientRead(TCustomWinSocket* C);
    void ClientConnect();
    void ClientDisconnect();
    void ClientRead();
    void ClientError();

    // Reads what C has now into the connection's buffer, then cuts packets.
    void ReadInto(TClientConnection& Connection, TCustomWinSocket* C);
    // Closes one client connection: its disconnect handling runs before this returns.
    void CloseClient(TCustomWinSocket* C);
    void ReleaseClientSocket();
    std::shared_ptr<TClientConnection> EntryOf(TCustomWinSocket* C);
    std::int64_t TotalPendingOutput() const;
    // Frames the payload into SendBuffer.
    void Frame(const void* Data, std::int32_t Size);

protected:
    bool HoldsSeat(TCustomWinSocket* Client) override;
    void Relay(const std::uint8_t* Data, std::int32_t Size) override;

private:
    // Receives the Qt signals; lives as long as the adapter.
    std::unique_ptr<QObject> Context;
};
