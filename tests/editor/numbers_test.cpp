/*
 * Tests the editor's number helpers. PixelToMap turns view pixels into map units, rounding halves
 * to even. TryStrToFloat reads a number only with the given decimal separator. StrToFloat raises a
 * German conversion error that quotes the text.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "editor/editor_numbers.h"
#include "platform/core/errors.h"

namespace {

using cindrel::PixelToMap;
using cindrel::StrToFloat;
using cindrel::TryStrToFloat;

// Halves go to the even unit: 15 gives 1.5 and rounds to 2, 25 gives 2.5 and also rounds to 2, and
// -15 gives -2.
TEST(PixelToMap, RoundsHalvesToEven) {
    const struct {
        int pixel;
        int64_t unit;
    } cases[] = {{0, 0},  {4, 0},  {5, 0},    {6, 1},    {15, 2},  {25, 2},
                 {35, 4}, {47, 5}, {123, 12}, {-15, -2}, {-25, -2}};
    for (const auto& c : cases) EXPECT_EQ(PixelToMap(c.pixel), c.unit) << c.pixel;
}

// The other separator, thousand groups, hex, trailing letters, a bare separator and blank text all
// give no value. A leading or trailing separator with digits is accepted.
TEST(StrToFloat, ReadsTheLocalesDecimalSeparatorOnly) {
    const struct {
        const char* text;
        const char* separator;
        std::optional<double> value;
    } cases[] = {
        {"12", ",", 12},    {"2,5", ",", 2.5},       {"2.5", ".", 2.5},     {"2.5", ",", {}},
        {"2,5", ".", {}},   {" -1,25 ", ",", -1.25}, {"+3", ".", 3},        {",5", ",", 0.5},
        {"5,", ",", 5},     {"1e3", ".", 1000},      {"1,5E-1", ",", 0.15}, {"", ",", {}},
        {" ", ".", {}},     {",", ",", {}},          {"1e", ".", {}},       {"1,000.5", ".", {}},
        {"1,2,3", ",", {}}, {"abc", ".", {}},        {"\"\"", ".", {}},     {"0x10", ".", {}},
        {"12a", ".", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TryStrToFloat(c.text, c.separator), c.value)
            << "'" << c.text << "' with '" << c.separator << "'";
    }
}

TEST(StrToFloat, RaisesTheConversionErrorWithTheText) {
    try {
        StrToFloat("2.5", ",");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'2.5' ist kein gültiger Gleitkommawert");
    }
    // Empty text raises the error as well, rather than reading as zero.
    EXPECT_THROW(StrToFloat("", "."), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloat("7,75", ","), 7.75);
}

}  // namespace
