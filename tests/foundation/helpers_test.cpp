/*
 * Checks the foundation helpers by their results: locale-independent float parsing with a default,
 * angle normalisation and turning, hashing of 32-bit words, key state queries, the shared linear
 * congruential generator and detail-level settings. Tests that touch global state (RandSeed, key
 * state, locale, GlobalSettings) set it first. The locale and settings tests also restore or reset
 * it before leaving.
 */
#include "foundation/helpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/random.h"
#include "foundation/settings.h"
#include "platform/core/errors.h"
#include "platform/core/keystate.h"

namespace {

constexpr double Pi = 3.141592653589793;
// Sentinel default: a refused text returns it unchanged, and no accepted case parses to this
// value.
constexpr long double Def = -12345;

TEST(ParseFloatDef, AcceptsTheDecimalSyntax) {
    const struct {
        const char* text;
        long double value;
    } cases[] = {
        {"1.5", 1.5L},     {"  2 ", 2},       {"1e3", 1000},
        {"-0.25", -0.25L}, {"+7", 7},         {"3.", 3},
        {".5", 0.5L},      {"2E-2", 0.02L},   {"1.5e+2", 150},
        {"\t4\t", 4},      {"0", 0},          {"1.7976931348623157e308", 1.7976931348623157e308L},
        {"1e-5000", 0},    {"12345e-5000", 0}};
    // Surrounding spaces and tabs are skipped. An underflow such as 1e-5000 gives 0 rather than
    // the default, unlike an overflow, which is refused.
    for (const auto& c : cases) EXPECT_EQ(ParseFloatDef(c.text, Def), c.value) << c.text;
}

// Anything besides plain decimal notation is refused, including hex, inf, nan, digit grouping,
// comma decimals and values that overflow a double.
TEST(ParseFloatDef, RefusesEverythingElse) {
    for (const char* text : {"", " ", "abc", "1,5", "1.000,5", "1.2.3", "1e", "e3", "--1", "+-1",
                             "0x10", "inf", "nan", "1 2", ".", "1e3.5", "1_000",
                             // beyond the range of a double
                             "1e999", "-1e999", "1e5000", "-0.001e5000", "2e308"})
        EXPECT_EQ(ParseFloatDef(text, Def), Def) << text;
}

TEST(ParseFloatDef, IgnoresTheProcessLocale) {
    // A failed setlocale leaves the locale unchanged, so the early return of the assertion below
    // has nothing to restore.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A missing locale fails: the test would prove nothing (scripts/install-deps.sh makes it).
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
    // Under a German numeric locale the point still parses and the comma is still refused.
    EXPECT_EQ(ParseFloatDef("1.5", Def), 1.5L);
    EXPECT_EQ(ParseFloatDef("1,5", Def), Def);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Results lie in (-pi, pi]: pi stays exactly pi, while 3pi/2 becomes -pi/2 and 7 becomes 7 - 2pi.
TEST(Angles, NormalizeAngle) {
    EXPECT_NEAR(NormalizeAngle(3 * Pi / 2), -Pi / 2, 1e-15);
    EXPECT_NEAR(NormalizeAngle(-3 * Pi / 2), Pi / 2, 1e-15);
    EXPECT_NEAR(NormalizeAngle(7), 7 - 2 * Pi, 1e-15);
    EXPECT_NEAR(NormalizeAngle(-7), 2 * Pi - 7, 1e-15);
    EXPECT_EQ(NormalizeAngle(Pi), Pi);
    EXPECT_EQ(NormalizeAngle(0), 0);
    EXPECT_GT(NormalizeAngle(-Pi), -Pi - 1e-15);
}

// TurnTowards steps from the first argument along the shorter way, by at most MaxStep, and adds
// the step without normalising. It returns the target itself once the wrapped difference is within
// MaxStep.
TEST(Angles, TurnTowards) {
    EXPECT_EQ(TurnTowards(0, 3, 0.2), 0.2);
    EXPECT_EQ(TurnTowards(0, -3, 0.2), -0.2);
    EXPECT_EQ(TurnTowards(3, -3, 0.2), 3.2);   // the short way crosses pi and leaves (-pi, pi]
    EXPECT_EQ(TurnTowards(0, 7, 1), 7);        // target comes back unnormalised
    EXPECT_EQ(TurnTowards(1, 1.5, 0.5), 1.5);  // |D| equal to MaxStep returns Target
}

TEST(Angles, TurnTowardsAStepOfExactlyTheWrappedDifferenceReturnsTheTarget) {
    // Both ways across the wrap, the normalised difference is exactly MaxStep. From 7 it comes
    // out a few ulps above 7 - 2 pi, so the step is taken as the normalisation gives it.
    EXPECT_EQ(TurnTowards(0, 7, NormalizeAngle(7)), 7);
    // From 3 to -3 the wrapped difference is -6 + 2pi, about 0.283, so a step of exactly 2pi - 6
    // reaches it and -3 comes back.
    EXPECT_EQ(TurnTowards(3, -3, 2 * Pi - 6), -3);
}

// AngleTo measures from the first point towards the second, so going from (2,2) to (1,1) gives
// -3pi/4. PolarX and PolarY scale the cosine and sine of the angle by the radius.
TEST(Angles, AngleToAndPolar) {
    EXPECT_EQ(AngleTo(1, 1, 1, 1), 0);
    EXPECT_EQ(AngleTo(0, 0, 1, 0), 0);
    EXPECT_NEAR(AngleTo(0, 0, 0, 1), Pi / 2, 1e-15);
    EXPECT_NEAR(AngleTo(0, 0, -1, 0), Pi, 1e-15);
    EXPECT_NEAR(AngleTo(2, 2, 1, 1), -3 * Pi / 4, 1e-15);
    EXPECT_NEAR(PolarX(Pi / 3, 2), 1, 1e-15);
    EXPECT_NEAR(PolarY(Pi / 6, 2), 1, 1e-15);
    EXPECT_EQ(PolarX(0, 5), 5);
}

// The fourth argument is combined with the word: on a zero hash, a mask of 0xFFFFFFFF turns
// 0x3F800000, the bits of 1.0f, into 0xC07FFFFF. The addition wraps modulo 2^32.
TEST(HashAdd, MixesTheFirstWordLittleEndian) {
    std::uint32_t hash = 100;
    const unsigned char bytes[8] = {1, 2, 3, 4, 9, 9, 9, 9};
    HashAdd(hash, bytes, 8, 0);  // only the first word counts
    EXPECT_EQ(hash, 100u + 0x04030201u);

    hash = 0;
    const float f = 1.0f;
    HashAdd(hash, &f, 4, 0xFFFFFFFFu);
    EXPECT_EQ(hash, ~0x3F800000u);

    hash = 0xFFFFFFFFu;
    const std::uint32_t one = 1;
    HashAdd(hash, &one, 4, 0);
    EXPECT_EQ(hash, 0u);  // wraps without an overflow error

    hash = 77;
    const std::uint32_t zero = 0;
    HashAdd(hash, &zero, 4, 0);
    EXPECT_EQ(hash, 77u);
}

TEST(HashAdd, SizeNotAMultipleOfFourRaisesAndLeavesTheHash) {
    // Sizes that are not a multiple of four, negative ones included, raise Exception with the
    // message HashError and leave the hash as it was.
    for (int size : {6, 1, -3}) {
        std::uint32_t hash = 5;
        const std::uint64_t value = 1;
        try {
            HashAdd(hash, &value, size, 0);
            FAIL() << size;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "HashError");
        }
        EXPECT_EQ(hash, 5u);
    }
}

// The synchronous query reports the current state. The asynchronous one reports a press since its
// previous call and then clears it. Keys outside the table give false.
TEST(IsKeyDown, SynchronousAndAsynchronousState) {
    keystate::ReleaseAll();
    EXPECT_FALSE(IsKeyDown(VK_LEFT, true));
    keystate::KeyEvent(VK_LEFT, true);
    EXPECT_TRUE(IsKeyDown(VK_LEFT, true));
    keystate::KeyEvent(VK_LEFT, false);
    EXPECT_FALSE(IsKeyDown(VK_LEFT, true));
    EXPECT_TRUE(IsKeyDown(VK_LEFT, false));   // pressed since the last asynchronous query
    EXPECT_FALSE(IsKeyDown(VK_LEFT, false));  // that query consumed it
    EXPECT_FALSE(IsKeyDown(-1, true));
    EXPECT_FALSE(IsKeyDown(100000, false));
}

// RandomStep computes seed * 134775813 + 1 modulo 2^32 and returns it: 0 gives 1, then 1 gives
// 134775814. Random(N) takes the top 32 bits of the stepped seed times N, so it stays below N and
// Random(0) is 0. RandomReal divides the stepped seed by 2^32.
TEST(SharedRandom, StepAndDraws) {
    RandSeed = 0;
    EXPECT_EQ(RandomStep(), 1u);
    EXPECT_EQ(RandomStep(), 134775814u);
    RandSeed = 0xFFFFFFFFu;
    // The product wraps in 32 bits before it is widened, which matches the stepped seed that the
    // draw uses.
    EXPECT_EQ(Random(10), static_cast<std::uint32_t>(
                              (std::uint64_t{0xFFFFFFFFu * 134775813u + 1u} * 10) >> 32));
    RandSeed = 0x80000000u - 1u;  // steps to 0x7F7F... whatever: draws stay below N
    for (int i = 0; i < 1000; ++i) EXPECT_LT(Random(7), 7u);
    RandSeed = 0;
    EXPECT_EQ(RandomReal(), 1.0 / 4294967296.0);
    EXPECT_EQ(Random(0), 0u);
    // A day holds 86,400,000 milliseconds, so this bounds any time of day.
    EXPECT_LT(MillisecondsSinceMidnightUtc(), 86'400'000u);
}

TEST(DetailSettings, WordsAndSwitches) {
    const struct {
        const char* arg;
        TDetailLevel level;
        bool fill, background, miniScene;
    } cases[] = {
        {"minimal", dlMinimal, false, false, false},
        {"MINIMAL", dlMinimal, false, false, false},
        {"Minimal", dlMinimal, false, false, false},
        {"low", dlLow, true, true, false},
        {"normal", dlNormal, true, true, true},
        {"high", dlHigh, true, true, true},
        {"maximal", dlMaximal, true, true, true},
        {"", dlNormal, true, true, true},
        {" low", dlNormal, true, true, true},
        {"lowest", dlNormal, true, true, true},
        {"C:\\Game\\Replays\\Latest.vxr", dlNormal, true, true, true},
    };
    // The detail word matches case-insensitively but exactly; an empty, padded, longer or
    // unrelated argument such as a file path falls back to normal. Minimal turns off fill,
    // background and mini scene, while low turns off only the mini scene.
    for (const auto& c : cases) {
        InitSettings(c.arg);
        EXPECT_EQ(DetailLevel, c.level) << c.arg;
        EXPECT_EQ(GlobalSettings->FillSelection, c.fill) << c.arg;
        EXPECT_EQ(GlobalSettings->ShowBackground, c.background) << c.arg;
        EXPECT_EQ(GlobalSettings->ShowMiniScene, c.miniScene) << c.arg;
        // DoneSettings resets GlobalSettings to null, so each case starts afresh from
        // InitSettings.
        DoneSettings();
        EXPECT_EQ(GlobalSettings, nullptr);
    }
}

}  // namespace
