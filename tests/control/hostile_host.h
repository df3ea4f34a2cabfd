#pragma once
// A host of the tests' own on plain sockets that plays by no rules: it listens on the game port
// of the test's network namespace, takes one joiner, and writes whatever the test asks for as
// fast as the joiner's connection takes it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hostiletest {

using Bytes = std::vector<std::uint8_t>;

inline void AppendFramed(Bytes& out, const Bytes& payload) {
    out.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

// A start record of 141 bytes: the map, the joiner's seat, the player count and the seed.
inline Bytes StartRecord(const std::string& map, std::uint8_t local, std::uint8_t count,
                         std::uint32_t seed) {
    Bytes b(141, 0);
    b[0] = 2;
    b[1] = static_cast<std::uint8_t>(map.size());
    std::memcpy(&b[2], map.data(), map.size());
    for (int i = 0; i < 4; ++i) b[1 + 132 + i] = static_cast<std::uint8_t>(seed >> (8 * i));
    b[1 + 136] = local;
    b[1 + 137] = count;
    return b;
}

// Frame data with `commands` empty orders of player 0.
inline Bytes FrameData(std::int32_t seq, std::int32_t checksum, std::uint8_t commands) {
    Bytes b(10 + 23 * std::size_t{commands}, 0);
    b[0] = 1;
    std::memcpy(&b[1], &seq, 4);
    std::memcpy(&b[5], &checksum, 4);
    b[9] = commands;
    return b;
}

class HostileHost {
public:
    HostileHost() {
        Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(6112);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(Listener, 4) != 0) {
            ::close(Listener);
            Listener = -1;
        }
    }
    ~HostileHost() {
        Close();
        if (Listener >= 0) ::close(Listener);
    }
    HostileHost(const HostileHost&) = delete;
    HostileHost& operator=(const HostileHost&) = delete;

    bool Accept(int ms) {
        pollfd p{Listener, POLLIN, 0};
        if (Listener < 0 || ::poll(&p, 1, ms) <= 0) return false;
        Fd = ::accept(Listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return Fd >= 0;
    }
    // The whole buffer, blocking; false once the joiner's side is gone.
    bool Write(const Bytes& b) {
        std::size_t at = 0;
        while (at < b.size()) {
            const ssize_t n = ::send(Fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Reads and cuts packets until one with this payload has come.
    bool AwaitPayload(const Bytes& payload, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            In.insert(In.end(), buf, buf + n);
            while (In.size() - Cut >= 2) {
                const std::size_t l = In[Cut] | (std::size_t{In[Cut + 1]} << 8);
                if (In.size() - Cut < l + 2) break;
                const Bytes got(In.begin() + static_cast<std::ptrdiff_t>(Cut + 2),
                                In.begin() + static_cast<std::ptrdiff_t>(Cut + 2 + l));
                Cut += l + 2;
                if (got == payload) return true;
            }
        }
        return false;
    }
    // Bytes written and not yet taken by the joiner's side.
    int Unsent() const {
        int n = 0;
        ::ioctl(Fd, SIOCOUTQ, &n);
        return n;
    }
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }

    int Listener = -1;
    int Fd = -1;
    Bytes In;
    std::size_t Cut = 0;
};

}  // namespace hostiletest
