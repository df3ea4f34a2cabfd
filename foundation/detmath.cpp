// Sine, cosine and arc tangent from IEEE-754 double operations whose results are fixed by the
// standard (+, -, *, / rounded to nearest, comparisons, bit manipulation), so every compiler,
// optimisation level and C library yields the same bits. The build's -ffp-contract=off keeps
// a*b+c from turning into an FMA; exact products come from Dekker's splitting instead.
//
// Accuracy holds for every finite argument: Cody-Waite reduction below 2^20, Payne-Hanek with
// 1216 bits of 2/pi above, and the reduced argument carried as a double-double, so the only
// sizeable error is the final rounding (measured worst: 0.58 ulp, atan2 0.50 ulp).
//
// Constants were computed with 2000-bit arithmetic (mpmath): the pieces of pi/2, the bits of
// 2/pi and atan(j/16) come from pi itself; the polynomial coefficients are the Taylor
// coefficients 1/k! and 1/(2k+1), each rounded once to the nearest double.
#include "foundation/detmath.h"

#include <bit>
#include <cfloat>
#include <cstdint>

// Extended-precision intermediates (x87) would make results depend on register allocation.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every operation to double");

// A second build of this file in the tests compiles it under another namespace at -O0.
#ifndef DETMATH_NAMESPACE
#define DETMATH_NAMESPACE detmath
#endif

namespace DETMATH_NAMESPACE {
namespace {

struct DD {
    double hi, lo;
};

// hi + lo == a + b exactly.
inline DD TwoSum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// hi + lo == a * b exactly (no overflow or underflow assumed). Veltkamp split, no FMA.
inline DD TwoProd(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    double ca = kSplit * a, cb = kSplit * b;
    double ah = ca - (ca - a), al = a - ah;
    double bh = cb - (cb - b), bl = b - bh;
    double p = a * b;
    double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

// c[I] + z * (c[I + 1] + z * (... + z * c[N - 1])), unrolled at compile time.
template <int N, int I = 0>
inline double Horner(double z, const double* c) {
    if constexpr (I == N - 1)
        return c[I];
    else
        return c[I] + z * Horner<N, I + 1>(z, c);
}

// (hi + lo) - d, renormalised.
inline DD SubDD(DD a, double d) {
    DD s = TwoSum(a.hi, -d);
    return TwoSum(s.hi, s.lo + a.lo);
}

inline bool SignBit(double x) {
    return (std::bit_cast<uint64_t>(x) >> 63) != 0;
}

constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 as three 33-bit pieces and a tail: n * piece is exact for n < 2^20.
constexpr double kPio2Piece1 = 0x1.921fb54400000p+0;
constexpr double kPio2Piece2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Piece3 = 0x1.3198a2e000000p-69;
constexpr double kPio2Piece4 = 0x1.b839a252049c1p-104;
// Multiples of pi as double-doubles.
constexpr DD kPio4 = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};
constexpr DD kPio2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD k3Pio4 = {0x1.2d97c7f3321d2p+1, 0x1.a79394c9e8a0ap-54};

// Below this the Cody-Waite reduction is exact enough; above it the bits of 2/pi are used.
constexpr double kMediumLimit = 0x1p20;

// 2/pi in binary, most significant bit first, after one word of zeros that stands for the
// integer bits so that a window may start before the binary point.
constexpr uint64_t kTwoOverPiBits[20] = {
    0x0000000000000000, 0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041,
    0xfe5163abdebbc561, 0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e,
    0xe88235f52ebb4484, 0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b,
    0x1ff897ffde05980f, 0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d,
    0x7527bac7ebe5f17b, 0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab};

// (-1)^k / (2k+1)! for k = 1..8: sin r = r + r^3 * S(r^2) to 2^-66 on |r| <= pi/4.
constexpr double kSin[8] = {-0x1.5555555555555p-3,  0x1.1111111111111p-7,   -0x1.a01a01a01a01ap-13,
                            0x1.71de3a556c734p-19,  -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                            -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
// -1/6 - kSin[0].
constexpr double kSin0Tail = -0x1.5555555555555p-57;
// (-1)^k / (2k)! for k = 2..8: cos r = 1 - r^2/2 + r^4 * C(r^2) to 2^-58 on |r| <= pi/4.
constexpr double kCos[7] = {0x1.5555555555555p-5,   -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,
                            -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,  -0x1.93974a8c07c9dp-37,
                            0x1.ae7f3e733b81fp-45};
// (-1)^k / (2k+1) for k = 1..5: atan u = u + u^3 * A(u^2) to 2^-63 on |u| <= 1/32.
constexpr double kAtan[5] = {-0x1.5555555555555p-2, 0x1.999999999999ap-3, -0x1.2492492492492p-3,
                             0x1.c71c71c71c71cp-4, -0x1.745d1745d1746p-4};
// atan(j/16) for j = 1..16.
constexpr DD kAtanTable[16] = {
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60}, {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},  {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57}, {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56}, {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56}, {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},  {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},  {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56}, {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55}};

constexpr double kRoundMagic = 0x1.8p52;  // adding and subtracting it rounds to an integer

struct Reduced {
    unsigned quadrant;  // x = (quadrant + 4k) * pi/2 + r
    DD r;               // |r| <= pi/4 (a hair more where x * 2/pi rounds to a half)
};

// The 64 bits of 2/pi starting at bit index `bit` of kTwoOverPiBits.
inline uint64_t TwoOverPiWord(unsigned bit) {
    unsigned w = bit >> 6, sh = bit & 63;
    if (sh == 0) return kTwoOverPiBits[w];
    return (kTwoOverPiBits[w] << sh) | (kTwoOverPiBits[w + 1] >> (64 - sh));
}

// Payne-Hanek reduction for 2^20 <= x < inf. With x = m * 2^e, only a 192-bit window of 2/pi
// matters: earlier bits add multiples of 4 quadrants, later ones less than 2^-137. The product
// m * window, taken mod 2^192, is x * 2/pi mod 4 in fixed point with 190 fraction bits.
Reduced ReduceLarge(double x) {
    using u128 = unsigned __int128;
    uint64_t bits = std::bit_cast<uint64_t>(x);
    uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    int e = static_cast<int>(bits >> 52) - 1075;
    // Fraction bit e - 1 of 2/pi (bit 1 is the first after the point) sits at index e + 62.
    unsigned start = static_cast<unsigned>(e + 62);
    uint64_t w0 = TwoOverPiWord(start), w1 = TwoOverPiWord(start + 64),
             w2 = TwoOverPiWord(start + 128);

    u128 p = static_cast<u128>(m) * w2;
    uint64_t l2 = static_cast<uint64_t>(p);
    p = static_cast<u128>(m) * w1 + (p >> 64);
    uint64_t l1 = static_cast<uint64_t>(p);
    uint64_t l0 = static_cast<uint64_t>(m * w0 + static_cast<uint64_t>(p >> 64));

    // Top two bits: the quadrant. The next 128 bits, read as a signed number, are the fraction
    // already rounded to the nearest quadrant: a set top bit means f - 1 in [-1/2, 0).
    unsigned quadrant = static_cast<unsigned>(l0 >> 62);
    uint64_t fhi = (l0 << 2) | (l1 >> 62);
    uint64_t flo = (l1 << 2) | (l2 >> 62);
    bool negative = (fhi >> 63) != 0;
    if (negative) {
        ++quadrant;
        // Two's complement of the 128-bit fraction.
        fhi = ~fhi;
        flo = ~flo + 1;
        if (flo == 0) ++fhi;
    }
    u128 a = (static_cast<u128>(fhi) << 64) | flo;  // |f| * 2^128, at most 2^127
    if (a == 0) return {quadrant & 3, {0.0, 0.0}};  // cannot happen for a double; kept sound

    // 53 + 53 leading bits of |f| as an exact double-double.
    int lz = fhi != 0 ? std::countl_zero(fhi) : 64 + std::countl_zero(flo);
    a <<= lz;
    uint64_t top = static_cast<uint64_t>(a >> 75);
    uint64_t next = static_cast<uint64_t>(a >> 22) & ((uint64_t{1} << 53) - 1);
    // lz <= 127, so both scales stay normal.
    double scale1 = std::bit_cast<double>(static_cast<uint64_t>(1023 - 53 - lz) << 52);
    double scale2 = std::bit_cast<double>(static_cast<uint64_t>(1023 - 106 - lz) << 52);
    double fh = static_cast<double>(top) * scale1;
    double fl = static_cast<double>(next) * scale2;

    // r = f * pi/2.
    DD r = TwoProd(fh, kPio2.hi);
    r = TwoSum(r.hi, r.lo + (fh * kPio2.lo + fl * kPio2.hi));
    if (negative) r = {-r.hi, -r.lo};
    return {quadrant & 3, r};
}

// x >= 0 and finite.
inline Reduced Reduce(double x) {
    if (x <= kPiOver4) return {0, {x, 0.0}};
    if (x >= kMediumLimit) return ReduceLarge(x);
    // Cody-Waite: n < 2^20, so every n * piece is exact and x - n * piece1 is exact
    // (Sterbenz); the rest is summed as a double-double, so cancellation loses nothing.
    double fn = (x * kTwoOverPi + kRoundMagic) - kRoundMagic;
    unsigned n = static_cast<unsigned>(fn);
    DD r = TwoSum(x - fn * kPio2Piece1, -(fn * kPio2Piece2));
    r = SubDD(r, fn * kPio2Piece3);
    r = SubDD(r, fn * kPio2Piece4);
    return {n & 3, r};
}

// sin(x + y) for |x| <= ~pi/4, |y| <= ulp(x). The leading term -x^3/6, up to a tenth of the
// result, is formed as a double-double so that its rounding does not reach the result.
inline double SinKernel(double x, double y) {
    DD z = TwoProd(x, x);
    DD v = TwoProd(z.hi, x);
    v.lo += z.lo * x;
    DD c = TwoProd(v.hi, kSin[0]);
    c.lo += v.lo * kSin[0] + v.hi * kSin0Tail;
    double s = Horner<7>(z.hi, kSin + 1);
    DD t = TwoSum(x, c.hi);
    return t.hi + (t.lo + (c.lo + v.hi * z.hi * s + y * (1.0 - 0.5 * z.hi)));
}

// cos(x + y) for |x| <= ~pi/4, |y| <= ulp(x). 1 - x^2/2 is formed with its rounding error
// recovered, which keeps the result within the final rounding near pi/4.
inline double CosKernel(double x, double y) {
    DD z = TwoProd(x, x);
    double hz = 0.5 * z.hi;
    double w = 1.0 - hz;
    double c = Horner<7>(z.hi, kCos);
    double tail = (((1.0 - w) - hz) - 0.5 * z.lo) + (z.hi * z.hi * c - x * y);
    return w + tail;
}

// atan(num / den) for 0 < num <= den, both finite, as a double-double in [0, pi/4].
DD AtanRatio(double num, double den) {
    double t = num / den;
    // The quotient's rounding error, so that it does not reach the result.
    double tl = 0.0;
    if (t >= 0x1p-900) {
        double sn = num, sd = den;  // scaled by a power of two where the split needs room
        if (sd >= 0x1p995) {
            sn *= 0x1p-600;
            sd *= 0x1p-600;
        } else if (sn <= 0x1p-900) {
            sn *= 0x1p600;
            sd *= 0x1p600;
        }
        DD p = TwoProd(t, sd);
        tl = ((sn - p.hi) - p.lo) / sd;
    }

    // atan t = atan c + atan((t - c) / (1 + t c)) with c = j/16 nearest to t, so |u| <= 1/32.
    int j = static_cast<int>(t * 16.0 + 0.5);
    DD u{t, tl};
    DD base{0.0, 0.0};
    if (j > 0) {
        double c = j * 0.0625;
        DD num_dd = TwoSum(t - c, tl);  // t - c is exact: t lies within [c/2, 2c]
        DD p = TwoProd(t, c);
        DD den_dd = TwoSum(1.0, p.hi);
        den_dd.lo += p.lo + tl * c;
        double q = num_dd.hi / den_dd.hi;
        DD m = TwoProd(q, den_dd.hi);
        double rem = (((num_dd.hi - m.hi) - m.lo) + num_dd.lo) - q * den_dd.lo;
        u = {q, rem / den_dd.hi};
        base = kAtanTable[j - 1];
    }
    double z = u.hi * u.hi;
    double a = Horner<5>(z, kAtan);
    DD s = TwoSum(base.hi, u.hi);
    s.lo += base.lo + (u.lo + u.hi * z * a);
    return s;
}

}  // namespace

double sin(double x) {
    double ax = x < 0 ? -x : x;
    if (!(ax <= DBL_MAX)) return x - x;  // NaN for NaN and for +-inf
    Reduced red = Reduce(ax);
    double s;
    switch (red.quadrant) {
        case 0:
            s = SinKernel(red.r.hi, red.r.lo);
            break;
        case 1:
            s = CosKernel(red.r.hi, red.r.lo);
            break;
        case 2:
            s = -SinKernel(red.r.hi, red.r.lo);
            break;
        default:
            s = -CosKernel(red.r.hi, red.r.lo);
            break;
    }
    return SignBit(x) ? -s : s;
}

double cos(double x) {
    double ax = x < 0 ? -x : x;
    if (!(ax <= DBL_MAX)) return x - x;
    Reduced red = Reduce(ax);
    switch (red.quadrant) {
        case 0:
            return CosKernel(red.r.hi, red.r.lo);
        case 1:
            return -SinKernel(red.r.hi, red.r.lo);
        case 2:
            return -CosKernel(red.r.hi, red.r.lo);
        default:
            return SinKernel(red.r.hi, red.r.lo);
    }
}

double atan2(double y, double x) {
    if (x != x || y != y) return x + y;
    bool yneg = SignBit(y), xneg = SignBit(x);
    double ay = yneg ? -y : y, ax = xneg ? -x : x;
    double r;
    if (ay == 0) {
        r = xneg ? kPi.hi : 0.0;  // atan2(+-0, -0) = +-pi, atan2(+-0, +0) = +-0
    } else if (ax == 0) {
        r = kPio2.hi;
    } else if (ax > DBL_MAX || ay > DBL_MAX) {
        if (ax > DBL_MAX && ay > DBL_MAX)
            r = xneg ? k3Pio4.hi : kPio4.hi;
        else if (ay > DBL_MAX)
            r = kPio2.hi;
        else
            r = xneg ? kPi.hi : 0.0;
    } else {
        bool steep = ay > ax;
        DD a = steep ? AtanRatio(ax, ay) : AtanRatio(ay, ax);
        if (!xneg && !steep) {
            r = a.hi + a.lo;
        } else {
            // r = offset - a, or pi/2 + a for a steep direction to the left.
            const DD& k = !steep ? kPi : kPio2;
            double sign = (xneg && steep) ? 1.0 : -1.0;
            DD s = TwoSum(k.hi, sign * a.hi);
            r = s.hi + (s.lo + (k.lo + sign * a.lo));
        }
    }
    return yneg ? -r : r;
}

}  // namespace DETMATH_NAMESPACE
