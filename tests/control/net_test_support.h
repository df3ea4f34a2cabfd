#pragma once
// Pieces shared by the network tests: pumping the event loop, framing bytes, and a peer of the
// tests' own on a plain Qt socket that writes raw bytes and keeps the packets it receives.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/slowdown.h"

namespace vxnettest {

using Bytes = std::vector<std::uint8_t>;

// Pumps until done or for ms of real time.
inline bool PumpWhileNot(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}
// Until done; the limit is a plain build's, longer in a slower one.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    return PumpWhileNot(done, vxtest::LimitMs(ms));
}
inline void PumpFor(int ms) {
    PumpWhileNot([] { return false; }, ms);
}

inline Bytes Framed(const Bytes& payload) {
    Bytes b(payload.size() + 2);
    b[0] = static_cast<std::uint8_t>(payload.size() & 0xFF);
    b[1] = static_cast<std::uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), b.begin() + 2);
    return b;
}

struct RawPeer {
    QTcpSocket Socket;
    Bytes Received;              // every byte, as it came
    std::vector<Bytes> Packets;  // the same, cut into payloads
    std::function<void(const Bytes&)> OnPacket;
    explicit RawPeer(const char* host = "127.0.0.1", int port = 6112) {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] {
            const QByteArray a = Socket.readAll();
            Received.insert(Received.end(), a.begin(), a.end());
            while (Received.size() - Cut >= 2) {
                const std::size_t l = Received[Cut] | (std::size_t{Received[Cut + 1]} << 8);
                if (Received.size() - Cut < l + 2) break;
                Packets.emplace_back(Received.begin() + Cut + 2, Received.begin() + Cut + 2 + l);
                Cut += l + 2;
                if (OnPacket) OnPacket(Packets.back());
            }
        });
        Socket.connectToHost(host, port);
    }
    void Write(const Bytes& b) {
        Socket.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        Socket.flush();
    }
    void Send(const Bytes& payload) { Write(Framed(payload)); }
    std::size_t Cut = 0;
};

}  // namespace vxnettest
