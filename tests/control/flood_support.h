#pragma once
// Pieces of the overload tests: peer processes of a real game (lockstep_peer), watched from
// outside while a raw connection of the test floods the host. Frames are counted from the peers'
// replays as they grow, memory from /proc/PID/status.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "peer_process.h"

namespace vxflood {

using namespace vxpeer;

// Under AddressSanitizer freed memory waits in a quarantine: the peers that the test starts keep
// it small, so their resident memory shows what they hold.
inline void KeepSanitizerQuarantineSmall() {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (asan.find("quarantine_size_mb") != std::string::npos) return;
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=8";
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
}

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

// For each player, the most frames by which a command of theirs ran after the frame it was issued
// in: what the host's lag throttle sees.
inline std::map<int, int> LargestLagByPlayer(const Bytes& r) {
    std::map<int, int> lag;
    int frame = 0;
    std::size_t at = 0;
    while (at + 9 <= r.size()) {
        const std::size_t count = r[at + 8];
        at += 9;
        for (std::size_t i = 0; i < count && at + 23 <= r.size(); ++i, at += 23) {
            const std::int32_t issued =
                static_cast<std::int32_t>(r[at + 3] | (r[at + 4] << 8) | (r[at + 5] << 16) |
                                          (std::uint32_t{r[at + 6]} << 24));
            int& most = lag[r[at + 2]];
            most = std::max(most, frame - issued);
        }
        ++frame;
    }
    return lag;
}

// What these tests measure is the honest peers' pace against the same game unattacked. Where
// it is allowed (root), the peers and this process's own threads, which attack and watch them,
// run ahead of other work on the machine: all are made after this call and take its priority,
// so that a loaded machine slows neither game and the comparison stays the game's own.
inline void RunAheadOfOtherWork() {
    ::setpriority(PRIO_PROCESS, 0, -20);  // refused without the right: the pace as it comes
}

// One sample of a peer: its frames so far and its resident memory.
struct Sample {
    double Ms = 0;
    int Frames = 0;
    long RssKb = 0;
};

// Samples the peers every few milliseconds on a thread of its own until stopped. Each peer's
// memory is read through its /proc folder, opened while it is still this test's child: its
// number is free for another process once Wait has reaped it.
class Watch {
public:
    explicit Watch(std::vector<const Peer*> peers) : Peers(std::move(peers)), Series(Peers.size()) {
        for (const Peer* p : Peers)
            ProcDirs.push_back(p->Pid > 0 ? ::open(("/proc/" + std::to_string(p->Pid)).c_str(),
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                          : -1);
        Start = Clock::now();
        Thread = std::thread([this] {
            while (!Stop) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
                for (std::size_t i = 0; i < Peers.size(); ++i) {
                    Sample s{ms, FramesIn(ReadAll(ReplayOf(*Peers[i]))),
                             ResidentKiBAt(ProcDirs[i])};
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
        for (int& fd : ProcDirs)
            if (fd >= 0) ::close(std::exchange(fd, -1));
    }
    double NowMs() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    }
    Sample Latest(std::size_t peer) {
        std::lock_guard<std::mutex> lock(Mutex);
        return Series[peer].empty() ? Sample{} : Series[peer].back();
    }
    // Until every peer has run at least Frames frames, while they get on: the limit counts
    // from the last frame of the slowest one.
    bool AwaitFrames(int frames, int seconds) {
        vxtest::Stall stall{std::chrono::seconds(seconds)};
        for (;;) {
            int least = frames;
            for (std::size_t i = 0; i < Peers.size(); ++i)
                least = std::min(least, Latest(i).Frames);
            if (least >= frames) return true;
            if (!stall.Within(least)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Until peer number Peer (0 the host) has run at least Frames frames, with a limit that
    // counts from its last frame.
    bool AwaitFramesOf(std::size_t peer, int frames, int seconds) {
        vxtest::Stall stall{std::chrono::seconds(seconds)};
        for (int ran; (ran = Latest(peer).Frames) < frames;) {
            if (!stall.Within(ran)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::vector<const Peer*> Peers;
    std::vector<std::vector<Sample>> Series;  // read after Finish

private:
    std::vector<int> ProcDirs;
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

// Fewest frames that a peer ran in any whole second between two moments of its samples.
inline int WorstSecondBetween(const std::vector<Sample>& s, double fromMs, double toMs) {
    int worst = 1000;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].Ms < fromMs) continue;
        if (s[i].Ms + 1000 > toMs) break;
        for (std::size_t j = i; j < s.size(); ++j)
            if (s[j].Ms >= s[i].Ms + 1000) {
                worst = std::min(worst, s[j].Frames - s[i].Frames);
                break;
            }
    }
    return worst;
}
// Largest resident memory after a moment, less the last sample before it.
inline long RssGrowthAfter(const std::vector<Sample>& s, double fromMs) {
    long base = 0, most = 0;
    for (const Sample& x : s) {
        if (x.Ms <= fromMs)
            base = x.RssKb;
        else if (x.RssKb > 0)
            most = std::max(most, x.RssKb - base);
    }
    return most;
}

// Raw connections of the test's own, served by one thread: each reads everything that comes and
// sends its load, a framed payload at a steady rate, once the load is switched on. Seated ones
// first wait for their start record and answer it with a ready packet, as a joiner does.
class RawPeers {
public:
    RawPeers(int count, bool seated) : Seated(seated), Conns(static_cast<std::size_t>(count)) {
        for (Conn& c : Conns) {
            c.Fd = ConnectToHost();
            if (c.Fd >= 0) ::fcntl(c.Fd, F_SETFL, ::fcntl(c.Fd, F_GETFL) | O_NONBLOCK);
        }
        Thread = std::thread([this] { Serve(); });
    }
    ~RawPeers() {
        Stop = true;
        if (Thread.joinable()) Thread.join();
        for (Conn& c : Conns)
            if (c.Fd >= 0) ::close(c.Fd);
    }
    RawPeers(const RawPeers&) = delete;
    RawPeers& operator=(const RawPeers&) = delete;

    bool AllConnected() const {
        return std::all_of(Conns.begin(), Conns.end(), [](const Conn& c) { return c.Fd >= 0; });
    }
    // From now on every connection sends Payload PacketsPerSecond times a second.
    void Load(const Bytes& payload, double packetsPerSecond) {
        std::lock_guard<std::mutex> lock(Mutex);
        Framed = Repeat(payload, 1);
        Rate = packetsPerSecond;
        LoadStart = Clock::now();
        for (Conn& c : Conns) c.Due = 0;
    }
    void StopLoad() {
        std::lock_guard<std::mutex> lock(Mutex);
        Rate = 0;
    }
    int SeatedCount() const { return SeatCount; }
    // Connections that the host has ended.
    int EndedCount() const { return EndCount; }
    std::uint64_t PacketsSent() const { return Sent; }

private:
    struct Conn {
        int Fd = -1;
        bool Seated = false, Ended = false;
        Bytes In, Out;
        std::uint64_t Due = 0;  // packets of the load queued so far
    };
    void Serve() {
        std::vector<pollfd> fds(Conns.size());
        std::vector<std::uint8_t> buf(1 << 16);
        while (!Stop) {
            {
                std::lock_guard<std::mutex> lock(Mutex);
                const double s = std::chrono::duration<double>(Clock::now() - LoadStart).count();
                for (Conn& c : Conns) {
                    if (c.Ended || c.Fd < 0 || Rate <= 0 || (Seated && !c.Seated)) continue;
                    const auto due = static_cast<std::uint64_t>(s * Rate) + 1;
                    // Never more than a second of load waits here: the host reads no faster.
                    for (; c.Due < due && c.Out.size() < Framed.size() * (Rate + 1); ++c.Due) {
                        c.Out.insert(c.Out.end(), Framed.begin(), Framed.end());
                        ++Sent;
                    }
                    c.Due = std::max(c.Due, due);
                }
            }
            for (std::size_t i = 0; i < Conns.size(); ++i) {
                const Conn& c = Conns[i];
                const bool live = c.Fd >= 0 && !c.Ended;
                fds[i] = {live ? c.Fd : -1,
                          static_cast<short>(POLLIN | (c.Out.empty() ? 0 : POLLOUT)), 0};
            }
            if (::poll(fds.data(), fds.size(), 5) <= 0) continue;
            for (std::size_t i = 0; i < Conns.size(); ++i) {
                Conn& c = Conns[i];
                if (fds[i].fd < 0) continue;
                if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) Read(c, buf);
                if (!c.Ended && (fds[i].revents & POLLOUT)) {
                    const ssize_t n = ::send(c.Fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
                    if (n > 0)
                        c.Out.erase(c.Out.begin(), c.Out.begin() + n);
                    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                        End(c);
                }
            }
        }
    }
    void Read(Conn& c, std::vector<std::uint8_t>& buf) {
        for (;;) {
            const ssize_t n = ::recv(c.Fd, buf.data(), buf.size(), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                End(c);
                return;
            }
            if (n < 0) return;
            if (!Seated || c.Seated) continue;
            c.In.insert(c.In.end(), buf.data(), buf.data() + n);
            std::size_t at = 0;
            while (!c.Seated && at + 2 <= c.In.size()) {
                const std::size_t l = c.In[at] | (std::size_t{c.In[at + 1]} << 8);
                if (at + 2 + l > c.In.size()) break;
                if (l == 141 && c.In[at + 2] == 2) {
                    c.Seated = true;
                    ++SeatCount;
                    const Bytes ready{1, 0, 3};
                    c.Out.insert(c.Out.begin(), ready.begin(), ready.end());
                }
                at += 2 + l;
            }
            c.In.erase(c.In.begin(), c.In.begin() + static_cast<std::ptrdiff_t>(at));
            if (c.Seated) Bytes().swap(c.In);
        }
    }
    void End(Conn& c) {
        if (!c.Ended) ++EndCount;
        c.Ended = true;
    }

    const bool Seated;
    std::vector<Conn> Conns;
    std::mutex Mutex;
    Bytes Framed;
    double Rate = 0;
    Clock::time_point LoadStart = Clock::now();
    std::atomic<int> SeatCount{0}, EndCount{0};
    std::atomic<std::uint64_t> Sent{0};
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

// A stranger that connects, writes Burst while reading what comes back, reads what is left,
// closes and connects again at once, on a thread of its own until it is stopped.
class ReconnectLoop {
public:
    explicit ReconnectLoop(Bytes burst) : Burst(std::move(burst)) {
        Thread = std::thread([this] {
            while (!Stop) {
                Raw r;
                if (r.Fd < 0) continue;
                Written += r.Flood(Burst, true, 1);
                r.Drain();
                ++Connections;
            }
        });
    }
    ~ReconnectLoop() { Finish(); }
    void Finish() {
        Stop = true;
        if (Thread.joinable()) Thread.join();
    }
    std::atomic<std::uint64_t> Connections{0}, Written{0};

private:
    Bytes Burst;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

// A second machine behind a slow link: a network namespace of its own joined to the test's by a
// veth pair whose end on the test's side sends at most RateKbit (tc's token bucket), so that
// what the host sends there backs up. Needs root; Ok is false when it could not be made.
class SlowLink {
public:
    explicit SlowLink(int rateKbit) {
        const std::string id = std::to_string(::getpid());
        Ns = "vxslow" + id;
        Near = "vxsn" + id;
        const std::string far = "vxsf" + id;
        Ok = Run("ip netns add " + Ns) &&
             Run("ip link add " + Near + " type veth peer name " + far) &&
             Run("ip link set " + far + " netns " + Ns) &&
             Run("ip addr add " + HostAddress + "/24 dev " + Near) &&
             Run("ip -n " + Ns + " addr add 169.254.213.2/24 dev " + far) &&
             Run("ip link set " + Near + " up") && Run("ip -n " + Ns + " link set lo up") &&
             Run("ip -n " + Ns + " link set " + far + " up") &&
             Run("tc qdisc add dev " + Near + " root tbf rate " + std::to_string(rateKbit) +
                 "kbit burst 4kb latency 100ms") &&
             // The joiner's side reaches the host through the pair and nowhere else.
             Run("ip -n " + Ns + " route get " + HostAddress + " | grep -q 'dev " + far + "'");
    }
    ~SlowLink() {
        Run("ip link del " + Near + " 2>/dev/null");
        Run("ip netns del " + Ns + " 2>/dev/null");
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;
    // The words that run a program on the far side.
    std::vector<std::string> Prefix() const { return {"/usr/sbin/ip", "netns", "exec", Ns}; }

    const std::string HostAddress = "169.254.213.1";
    std::string Ns, Near;
    bool Ok = false;

private:
    static bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }
};

}  // namespace vxflood
