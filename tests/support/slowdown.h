#pragma once
// How many times longer than in a plain build a test's work may take in this one (the
// sanitizers' slowdown). A limit that a test derives from its work is multiplied by it, as the
// build multiplies the test's CTest TIMEOUT.
#include <chrono>

#ifndef VX_TEST_SLOWDOWN
#define VX_TEST_SLOWDOWN 1
#endif

namespace vxtest {

inline constexpr int Slowdown = VX_TEST_SLOWDOWN;

// A limit of a plain build's Ms milliseconds, in this build.
constexpr int LimitMs(int ms) {
    return ms * Slowdown;
}
constexpr std::chrono::seconds LimitSeconds(int seconds) {
    return std::chrono::seconds(seconds * Slowdown);
}

}  // namespace vxtest
