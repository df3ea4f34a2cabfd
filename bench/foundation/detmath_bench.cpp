// Own angle functions against the C library's, on arguments like the simulation's.
#include "foundation/detmath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 4096;

// Fills kCount doubles drawn uniformly from [lo, hi) with a generator seeded by 1, so two calls
// with the same range return the same sequence and every run measures the same arguments.
std::vector<double> Arguments(double lo, double hi) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> v(kCount);
    for (double& x : v) x = d(rng);
    return v;
}

template <double (*F)(double)>
void Unary(benchmark::State& state) {
    // The range is symmetric about zero: Arg(4) draws from [-4, 4), and Arg(1000000000) from
    // [-1e9, 1e9).
    auto xs = Arguments(-state.range(0), state.range(0));
    for (auto _ : state) {
        for (double x : xs) benchmark::DoNotOptimize(F(x));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <double (*F)(double, double)>
void Binary(benchmark::State& state) {
    // Both vectors come from the same seed and range, so they start identical. Reversing xs pairs
    // each y with a different x; without it every call would be atan2(v, v) and see only the two
    // diagonal angles.
    auto ys = Arguments(-500, 500), xs = Arguments(-500, 500);
    std::reverse(xs.begin(), xs.end());
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(F(ys[i], xs[i]));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// These wrappers give the library functions a single, non-overloaded double(double) or
// double(double, double) signature, which the templates need as their function-pointer argument.
double LibSin(double x) {
    return std::sin(x);
}
double LibCos(double x) {
    return std::cos(x);
}
double LibAtan2(double y, double x) {
    return std::atan2(y, x);
}

// Ranges: a heading (|x| <= 4), a heading that drifted (1e5), past the Cody-Waite range (1e9).
BENCHMARK(Unary<detmath::sin>)->Name("detmath_sin")->Arg(4)->Arg(100000)->Arg(1000000000);
BENCHMARK(Unary<LibSin>)->Name("libm_sin")->Arg(4)->Arg(100000)->Arg(1000000000);
BENCHMARK(Unary<detmath::cos>)->Name("detmath_cos")->Arg(4)->Arg(100000)->Arg(1000000000);
BENCHMARK(Unary<LibCos>)->Name("libm_cos")->Arg(4)->Arg(100000)->Arg(1000000000);
BENCHMARK(Binary<detmath::atan2>)->Name("detmath_atan2");
BENCHMARK(Binary<LibAtan2>)->Name("libm_atan2");

}  // namespace
