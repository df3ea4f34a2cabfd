/*
 * Checks the German texts of the class-library exceptions, the checked arithmetic that raises
 * instead of overflowing or narrowing, and the sizing and row bounds of TAlphaImage.
 */
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/alphaimage/alpha_image.h"

namespace {

TEST(ClassLibraryFailures, CarryTheirTexts) {
    // The conversion errors quote the rejected text in their message.
    EXPECT_STREQ(EConvertError::InvalidInteger("x1").what(), "'x1' ist kein gültiger Integerwert");
    EXPECT_STREQ(EConvertError::InvalidFloat("1,5").what(),
                 "'1,5' ist kein gültiger Gleitkommawert");
    EXPECT_STREQ(ERangeError().what(), "Fehler bei Bereichsprüfung");
    EXPECT_STREQ(EInvalidCast().what(), "Ungültige Typumwandlung");
    EXPECT_STREQ(EFOpenError("a.xml").what(), "Datei a.xml kann nicht geöffnet werden");
    EXPECT_STREQ(EFCreateError("b.cdm").what(), "Datei b.cdm kann nicht erstellt werden");
    EXPECT_STREQ(EReadError().what(), "Stream-Read-Fehler");
    EXPECT_STREQ(EWriteError().what(), "Stream-Write-Fehler");
    EXPECT_STREQ(EStringListError::Duplicate().what(),
                 "In der Stringliste sind Duplikate nicht erlaubt");
    // Message() read through the base reference gives the same text as what().
    const Exception& base = EFOpenError("x");
    EXPECT_EQ(base.Message(), "Datei x kann nicht geöffnet werden");
}

TEST(CheckedArithmetic, RaisesOnOverflowAndNarrowing) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    // max - 1 + 1 reaches max exactly and passes, while max + 1 raises.
    EXPECT_EQ(checked::add<std::int32_t>(max - 1, 1), max);
    EXPECT_THROW(checked::add<std::int32_t>(max, 1), EIntOverflow);
    EXPECT_THROW(checked::sub<std::int32_t>(std::numeric_limits<std::int32_t>::min(), 1),
                 EIntOverflow);
    // 65536 * 65536 is 2^32, well past the int32 range.
    EXPECT_THROW(checked::mul<std::int32_t>(65536, 65536), EIntOverflow);
    EXPECT_EQ(checked::narrow<std::uint8_t>(255), 255);
    // Narrowing failures raise ERangeError, not EIntOverflow, on both sides of the uint8 range.
    EXPECT_THROW(checked::narrow<std::uint8_t>(256), ERangeError);
    EXPECT_THROW(checked::narrow<std::uint8_t>(-1), ERangeError);
}

TEST(AlphaImage, RowsFillAndSizes) {
    // NextPow2(65) is 128 and NextPow2(1) is 1, so this image is 128 x 1 with every byte set to
    // 0xFF.
    TAlphaImage image(NextPow2(65), NextPow2(1), 0xFF);
    EXPECT_EQ(image.Width(), 128);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(image.Row(0)[127], 0xFF);
    image.Row(0)[3] = 7;
    // Row 0 begins at offset 0 of Data().
    EXPECT_EQ(image.Data()[3], 7);
    // Only rows 0 to Height - 1 are valid.
    EXPECT_THROW(image.Row(1), ERangeError);
    EXPECT_THROW(image.Row(-1), ERangeError);
    EXPECT_EQ(NextPow2(64), 64);
    // A zero input to NextPow2 and a zero width both raise.
    EXPECT_THROW(NextPow2(0), ERangeError);
    EXPECT_THROW(TAlphaImage(0, 4, 0), ERangeError);
}

}  // namespace
