#pragma once
// A limit on a long sequence that counts from its last progress, so that a busy machine that
// slows every step does not stop a sequence that is still getting on.
#include <chrono>
#include <cstdint>

namespace vxtest {

// Passes only once Limit has gone by without a change of what Within is shown.
class Stall {
public:
    using Clock = std::chrono::steady_clock;
    explicit Stall(Clock::duration limit) : Limit(limit), End(Clock::now() + limit) {}
    bool Within(std::int64_t progress) {
        if (progress != Last) {
            Last = progress;
            End = Clock::now() + Limit;
        }
        return Clock::now() <= End;
    }

private:
    Clock::duration Limit;
    Clock::time_point End;
    std::int64_t Last = -1;
};

}  // namespace vxtest
