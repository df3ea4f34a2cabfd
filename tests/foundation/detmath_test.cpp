#include "foundation/detmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

// The same source built at -O0 under its own namespace (see CMakeLists.txt).
namespace detmath_o0 {
double sin(double x);
double cos(double x);
double atan2(double y, double x);
}  // namespace detmath_o0

namespace {

// The measured worst case is near 0.58 ulp; the bound leaves room for the reference library's
// own error but catches a lost correction term, which costs about 0.2 ulp.
constexpr double kUlpBound = 0.75;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

uint64_t Bits(double x) {
    return std::bit_cast<uint64_t>(x);
}

// Distance from the long double reference in units of the spacing of doubles at the reference.
double UlpError(double got, long double ref) {
    double r = static_cast<double>(ref);
    int e = 0;
    std::frexp(r, &e);
    long double ulp = std::ldexp(1.0L, std::max(e - 53, -1074));
    if (r == 0) ulp = std::ldexp(1.0L, -1074);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

struct Worst {
    double err = 0, y = 0, x = 0;
    void Add(double error, double at_y, double at_x = 0) {
        if (error > err) {
            err = error;
            y = at_y;
            x = at_x;
        }
    }
};

// A double with random mantissa and sign, magnitude in [2^lo_exp, 2^hi_exp).
double RandomDouble(std::mt19937_64& rng, int lo_exp, int hi_exp, bool allow_negative = true) {
    int e = lo_exp + static_cast<int>(rng() % static_cast<uint64_t>(hi_exp - lo_exp));
    double m = 1.0 + static_cast<double>(rng() >> 12) * 0x1p-52;
    double v = std::ldexp(m, e);
    return (allow_negative && (rng() & 1)) ? -v : v;
}

std::vector<double> SinCosArguments() {
    std::vector<double> xs;
    // Dense over the range the game's headings normally take.
    const int kGrid = 4'000'000;
    for (int i = 0; i <= kGrid; ++i) xs.push_back(-2 * M_PI + 4 * M_PI * i / kGrid);
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 1'000'000; ++i) xs.push_back(RandomDouble(rng, -40, 30));   // to 1e9
    for (int i = 0; i < 200'000; ++i) xs.push_back(RandomDouble(rng, 30, 1024));    // to DBL_MAX
    for (int i = 0; i < 100'000; ++i) xs.push_back(RandomDouble(rng, -1074, -40));  // tiny
    // The doubles nearest to multiples of pi/2, where the reduction cancels the most.
    for (int k = 1; k <= 300'000; ++k) {
        double x = static_cast<double>(k * (kPiL / 2));
        xs.insert(xs.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, kInf)});
    }
    for (int i = 0; i < 100'000; ++i) {
        long double k = static_cast<long double>(rng() % (uint64_t{1} << 40));
        xs.push_back(static_cast<double>(k * (kPiL / 2)));
    }
    // Arguments with famously tiny remainders modulo pi/2, and the extremes.
    xs.insert(xs.end(), {std::ldexp(6381956970095103.0, 797), std::ldexp(5261692873635770.0, 499),
                         DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 0x1p20,
                         std::nextafter(0x1p20, 0.0), 0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1});
    return xs;
}

TEST(DetMathTest, SineAndCosineStayCloseToTheReference) {
    Worst ws, wc;
    for (double x : SinCosArguments()) {
        ws.Add(UlpError(detmath::sin(x), sinl(x)), x);
        wc.Add(UlpError(detmath::cos(x), cosl(x)), x);
    }
    std::printf("detmath worst error: sin %.3f ulp at %a, cos %.3f ulp at %a\n", ws.err, ws.y,
                wc.err, wc.y);
    EXPECT_LT(ws.err, kUlpBound) << "sin at " << ws.y;
    EXPECT_LT(wc.err, kUlpBound) << "cos at " << wc.y;
}

TEST(DetMathTest, ArcTangentStaysCloseToTheReference) {
    Worst w;
    auto check = [&w](double y, double x) {
        w.Add(UlpError(detmath::atan2(y, x), atan2l(y, x)), y, x);
    };
    // Integer grid of directions in every quadrant, as unit offsets on the map produce.
    for (int y = -1000; y <= 1000; ++y)
        for (int x = -1000; x <= 1000; ++x) check(y, x);
    std::mt19937_64 rng(42);
    for (int i = 0; i < 2'000'000; ++i) {
        // Ratios from 2^-70 to 2^70 at magnitudes anywhere in the range, subnormals included.
        double x = RandomDouble(rng, -1000, 950);
        int shift = static_cast<int>(rng() % 141) - 70;
        double y = RandomDouble(rng, 0, 1) * std::ldexp(std::fabs(x), shift);
        check(y, x);
    }
    for (int i = 0; i < 200'000; ++i)
        check(RandomDouble(rng, -1074, 1024), RandomDouble(rng, -1074, 1024));
    std::printf("detmath worst error: atan2 %.3f ulp at (%a, %a)\n", w.err, w.y, w.x);
    EXPECT_LT(w.err, kUlpBound) << "atan2 at " << w.y << ", " << w.x;
}

TEST(DetMathTest, SpecialArgumentsOfSineAndCosine) {
    for (double x : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(detmath::sin(x))) << x;
        EXPECT_TRUE(std::isnan(detmath::cos(x))) << x;
    }
    // Signed zeros and subnormals come back unchanged from sine.
    for (double x : {0.0, -0.0, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MIN, 0x1p-30}) {
        EXPECT_EQ(Bits(detmath::sin(x)), Bits(x)) << x;
        EXPECT_EQ(detmath::cos(x), 1.0) << x;
    }
}

TEST(DetMathTest, ArcTangentFollowsTheCLibraryForZerosInfinitiesAndNaN) {
    const double values[] = {0.0,     -0.0,     DBL_TRUE_MIN, -DBL_TRUE_MIN, 1.0, -1.0,
                             DBL_MAX, -DBL_MAX, kInf,         -kInf,         kNaN};
    for (double y : values) {
        for (double x : values) {
            double got = detmath::atan2(y, x), want = std::atan2(y, x);
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << y << ", " << x;
            else
                EXPECT_EQ(Bits(got), Bits(want)) << "atan2(" << y << ", " << x << ")";
        }
    }
}

// Replays and peers depend on these exact bits; a change here breaks every recorded game.
TEST(DetMathTest, PinnedBitPatterns) {
    struct Case {
        const char* what;
        double got;
        uint64_t bits;
    };
    const Case cases[] = {
        {"sin(1)", detmath::sin(1.0), 0x3feaed548f090cee},
        {"cos(0.5)", detmath::cos(0.5), 0x3fec1528065b7d50},
        {"sin(-2.5)", detmath::sin(-2.5), 0xbfe326af0dcfcab1},
        {"cos(100)", detmath::cos(100.0), 0x3feb981dbf665fdf},
        {"sin(1e6)", detmath::sin(1e6), 0xbfd6664b2568d867},
        {"cos(1e9)", detmath::cos(1e9), 0x3feacff8c7364234},
        {"sin(1e22)", detmath::sin(1e22), 0xbfeb453ab76bf397},
        {"atan2(1, 2)", detmath::atan2(1.0, 2.0), 0x3fddac670561bb4f},
        {"atan2(-3, -4)", detmath::atan2(-3.0, -4.0), 0xc003fc176b7a8560},
        {"atan2(5, -0.1)", detmath::atan2(5.0, -0.1), 0x3ff973e40dbaed14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.got), c.bits) << c.what << " = " << std::hexfloat << c.got;
}

TEST(DetMathTest, UnoptimisedBuildAgreesBitForBit) {
    std::mt19937_64 rng(7);
    int mismatches = 0;
    for (int i = 0; i < 1'000'000 && mismatches < 10; ++i) {
        double x = i % 2 ? RandomDouble(rng, -30, 4) : RandomDouble(rng, -60, 1024);
        double y = RandomDouble(rng, -1074, 1024);
        if (Bits(detmath::sin(x)) != Bits(detmath_o0::sin(x)))
            ADD_FAILURE() << "sin " << x, ++mismatches;
        if (Bits(detmath::cos(x)) != Bits(detmath_o0::cos(x)))
            ADD_FAILURE() << "cos " << x, ++mismatches;
        if (Bits(detmath::atan2(y, x)) != Bits(detmath_o0::atan2(y, x)))
            ADD_FAILURE() << "atan2 " << y << ", " << x, ++mismatches;
    }
}

}  // namespace
