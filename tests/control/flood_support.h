#pragma once
// Pieces of the overload tests: peer processes of a real game (lockstep_peer), watched from
// outside while a raw connection of the test floods the host. Frames are counted from the peers'
// replays as they grow, memory from /proc/PID/status.
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "peer_process.h"

namespace vxflood {

using namespace vxpeer;

// Whole frames in a replay: each a 9-byte header, then its commands of 23 bytes.
inline int FramesIn(const Bytes& r) {
    int frames = 0;
    std::size_t at = 0;
    while (at + 9 <= r.size()) {
        const std::size_t next = at + 9 + 23 * std::size_t{r[at + 8]};
        if (next > r.size()) break;
        at = next;
        ++frames;
    }
    return frames;
}

// One sample of a peer: its frames so far and its resident memory.
struct Sample {
    double Ms = 0;
    int Frames = 0;
    long RssKb = 0;
};

// Samples the peers every few milliseconds on a thread of its own until stopped.
class Watch {
public:
    explicit Watch(std::vector<const Peer*> peers) : Peers(std::move(peers)), Series(Peers.size()) {
        Start = Clock::now();
        Thread = std::thread([this] {
            while (!Stop) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
                for (std::size_t i = 0; i < Peers.size(); ++i) {
                    Sample s{ms, FramesIn(ReadAll(ReplayOf(*Peers[i]))),
                             ResidentKiB(Peers[i]->Pid)};
                    std::lock_guard<std::mutex> lock(Mutex);
                    Series[i].push_back(s);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~Watch() { Finish(); }
    void Finish() {
        Stop = true;
        if (Thread.joinable()) Thread.join();
    }
    double NowMs() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    }
    Sample Latest(std::size_t peer) {
        std::lock_guard<std::mutex> lock(Mutex);
        return Series[peer].empty() ? Sample{} : Series[peer].back();
    }
    // Until every peer has run at least Frames frames.
    bool AwaitFrames(int frames, int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            bool all = true;
            for (std::size_t i = 0; i < Peers.size(); ++i) all = all && Latest(i).Frames >= frames;
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<const Peer*> Peers;
    std::vector<std::vector<Sample>> Series;  // read after Finish

private:
    Clock::time_point Start;
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    std::thread Thread;
};

// What an honest peer showed while it played between two frame counts.
struct Figures {
    int WorstSecond = 1000;  // fewest frames run in any second
    double LongestWaitMs = 0;
    long RssGrowthKb = 0;  // largest resident memory after the baseline sample, minus it
};
inline Figures Measure(const std::vector<Sample>& s, int fromFrames, int toFrames,
                       double baselineMs) {
    Figures f;
    long base = 0;
    for (const Sample& x : s)
        if (x.Ms <= baselineMs) base = x.RssKb;
    double lastChange = -1;
    int lastFrames = -1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].Ms > baselineMs) f.RssGrowthKb = std::max(f.RssGrowthKb, s[i].RssKb - base);
        if (s[i].Frames < fromFrames || lastFrames >= toFrames) continue;
        if (s[i].Frames != lastFrames) {
            if (lastChange >= 0) f.LongestWaitMs = std::max(f.LongestWaitMs, s[i].Ms - lastChange);
            lastChange = s[i].Ms;
            lastFrames = s[i].Frames;
        }
        // The second from this sample on, where it lies wholly inside the range.
        for (std::size_t j = i; j < s.size(); ++j) {
            if (s[j].Ms < s[i].Ms + 1000) continue;
            if (s[j].Frames < toFrames)
                f.WorstSecond = std::min(f.WorstSecond, s[j].Frames - s[i].Frames);
            break;
        }
    }
    return f;
}

// A raw connection of the test's own to the host, with plain sockets.
class Raw {
public:
    explicit Raw(int rcvbuf = 0) : Fd(ConnectToHost(rcvbuf)) {
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    }
    ~Raw() { Close(); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }

    // Writes Data, reading and discarding what comes back when Read is set, until all is
    // written, the host ends the connection, or the limit passes. Returns the bytes written.
    std::size_t Flood(const Bytes& data, bool read, int seconds) {
        std::size_t done = 0;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (done < data.size() && !Ended && Clock::now() < end) {
            pollfd p{Fd, static_cast<short>(POLLOUT | (read ? POLLIN : 0)), 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) Ended = true;
            if (read && (p.revents & POLLIN)) Drain();
            if (p.revents & POLLOUT) {
                const ssize_t n = ::send(Fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    Ended = true;
            }
        }
        return done;
    }
    // Reads what is there; notes the end of the connection.
    void Drain() {
        std::uint8_t buf[65536];
        for (;;) {
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n > 0) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Ended = true;
            return;
        }
    }
    // Whether the host has ended this connection within the limit (reading what comes).
    bool AwaitEnd(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!Ended && Clock::now() < end) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) Drain();
        }
        return Ended;
    }
    // Whether the connection is still open after the host had time to act, reading nothing.
    bool StillOpen() {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return true;
        std::uint8_t b;
        const ssize_t n = ::recv(Fd, &b, 1, MSG_PEEK);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    int Fd = -1;
    bool Ended = false;
};

// Payloads framed one after another.
inline Bytes Repeat(const Bytes& payload, std::size_t times) {
    Bytes one{static_cast<std::uint8_t>(payload.size() & 0xFF),
              static_cast<std::uint8_t>(payload.size() >> 8)};
    one.insert(one.end(), payload.begin(), payload.end());
    Bytes all;
    all.reserve(one.size() * times);
    for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
}

}  // namespace vxflood
