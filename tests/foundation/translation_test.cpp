/*
 * Tests the language table and the formatter. Load writes a DE.lang into a temporary program's
 * data folder, and InitDataFolders reads it into the sorted LanguageStrings, which Translate and
 * TranslateFmt search by key. Format fills placeholders in the class-library syntax and raises
 * EConvertError for anything it cannot fill. TearDown calls DoneDataFolders, and tests that load
 * twice call it between the loads.
 */
#include "foundation/translation.h"

#include <gtest/gtest.h>

#include "foundation/data_folders.h"
#include "platform/core/errors.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_dir.h"

namespace {

class TranslationTest : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    void TearDown() override { DoneDataFolders(); }

    void Load(const std::string& text) {
        tmp.write("prog/Data/Language/DE.lang", text);
        InitDataFolders((tmp.path() / "prog").string() + "/");
    }
    // Returns the message of the exception Translate raises, or a marker text when the key is
    // found.
    std::string Error(const std::string& key) {
        try {
            Translate(key);
        } catch (const Exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(TranslationTest, ExactKeyLookup) {
    // Lines may end in CRLF, LF or CR. The key runs to the first '=', so the value may hold
    // further '=' signs, and a blank before '=' is part of the key.
    Load("playerleft=\r\njoinfailed =blank\nconnection=short\rconnectioninterrupted=a=b\r\n");
    EXPECT_EQ(Translate("playerleft"), "");
    EXPECT_EQ(Translate("connectioninterrupted"), "a=b");  // a prefix key does not catch it
    EXPECT_EQ(Translate("connection"), "short");
    EXPECT_EQ(Error("joinfailed"),
              "String not translated: \"joinfailed\"");  // blank belongs to the key
}

TEST_F(TranslationTest, LetterCaseOfTheKeyMustMatch) {
    Load("JoinFailed=upper\r\n");
    EXPECT_EQ(Error("joinfailed"), "String not translated: \"joinfailed\"");
    // The other-case line sorts first and hides the exact one.
    DoneDataFolders();
    // Both lines stay because they differ ignoring case. Sorted ignoring case, JoinFailed=a comes
    // before joinfailed=b, and the lookup stops at that first case-insensitive match, whose case
    // differs from the key.
    Load("joinfailed=b\r\nJoinFailed=a\r\n");
    EXPECT_EQ(LanguageStrings.size(), 2u);
    EXPECT_EQ(Error("joinfailed"), "String not translated: \"joinfailed\"");
}

TEST_F(TranslationTest, DuplicatesIgnoringCaseKeepTheFirstAndSameKeysSortByWholeLine) {
    // KEY=zz and key=zz are equal ignoring case, so only the first survives. key=aa sorts before
    // it, giving a=1, b=2, key=aa, KEY=zz.
    Load("b=2\r\nKEY=zz\r\nkey=zz\r\nkey=aa\r\na=1\r\n");
    ASSERT_EQ(LanguageStrings.size(), 4u);
    EXPECT_EQ(LanguageStrings[0], "a=1");
    EXPECT_EQ(LanguageStrings[2], "key=aa");
    EXPECT_EQ(LanguageStrings[3], "KEY=zz");  // the earlier of the two equal lines stays
    EXPECT_EQ(Translate("key"), "aa");
}

TEST_F(TranslationTest, NulByteEndsTheText) {
    // The explicit length keeps the embedded NUL, which the pointer-only string constructor would
    // stop at.
    Load(std::string("a=1\r\nb=2\0c=3\r\n", 15));
    EXPECT_EQ(Translate("b"), "2");
    EXPECT_THROW(Translate("c"), Exception);
}

TEST_F(TranslationTest, FormatFillsPlaceholdersAndRefusesMissingArguments) {
    Load("playerleft=%s hat das Spiel verlassen (%d%%)\r\nbad=%s %s\r\n");
    EXPECT_EQ(TranslateFmt("playerleft", {std::string("Anna"), std::int64_t{3}}),
              "Anna hat das Spiel verlassen (3%)");
    // Too few arguments, or an integer where %s needs a string, raise EConvertError, and so does a
    // trailing lone %.
    EXPECT_THROW(TranslateFmt("bad", {std::string("one")}), EConvertError);
    EXPECT_THROW(TranslateFmt("playerleft", {std::int64_t{1}, std::int64_t{2}}), EConvertError);
    EXPECT_THROW(Format("tail %", {}), EConvertError);
}

TEST_F(TranslationTest, FormatTakesTheClassLibrarySyntax) {
    // Placeholders take index:, width, .precision and type. Width pads on the left and a minus
    // pads on the right. Precision cuts strings and zero-pads integer digits after the sign. u and
    // x read -7 as the unsigned 64-bit value 2^64 - 7.
    const std::vector<FormatArg> args = {std::string("Anna"), std::int64_t{42}, std::int64_t{-7}};
    const struct {
        const char* format;
        const char* result;
    } cases[] = {
        {"%1:d/%d/%0:s", "42/-7/Anna"},  // after an index the next argument follows it
        {"%2:d %0:s", "-7 Anna"},
        {"[%0:6s][%0:-6s][%0:.2s][%0:6.2s]", "[  Anna][Anna  ][An][    An]"},
        {"%1:5d|%1:-5d|%1:.4d|%2:.3d|%2:5.3d", "   42|42   |0042|-007| -007"},
        {"%1:u %1:x %1:X %1:.4x", "42 2A 2A 002A"},
        {"%2:u %2:x", "18446744073709551609 FFFFFFFFFFFFFFF9"},
        {"%S %D %%", "Anna 42 %"},
        {"%1:.d", "42"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, args), c.result) << c.format;
}

TEST_F(TranslationTest, FormatRefusesWhatItCannotFill) {
    const std::vector<FormatArg> args = {std::string("Anna"), std::int64_t{1}};
    // Refused: an index past the arguments or one that overflows, a type that does not fit its
    // argument, the types f, e, p and n, unfinished specifiers, a * width, and huge widths or
    // precisions. The message quotes the format.
    for (const char* format :
         {"%3:s", "%2:d", "%s %d %s", "%d", "%1:s", "%f", "%1:e", "%p", "%1:n", "%0:", "%-", "%5",
          "%1:.", "%*d", "%99999s", "%.99999s", "%184467440737095516160:s"}) {
        try {
            Format(format, args);
            ADD_FAILURE() << format;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("Format '") + format +
                                       "' ungültig oder nicht kompatibel mit Argument");
        }
    }
}

TEST_F(TranslationTest, ReadsUtf8OrElseIso88591) {
    // Text that is not valid UTF-8 is read as ISO-8859-1 and returned as UTF-8.
    Load("playerleft=%s hat das Spiel verlassen \xFC\xDF\r\n");  // ISO-8859-1 "üß"
    EXPECT_EQ(TranslateFmt("playerleft", {std::string("Jörg")}), "Jörg hat das Spiel verlassen üß");
    DoneDataFolders();
    Load("joinfailed=Verbindung fehlgeschlagen: Ärger\r\n");  // UTF-8 as it stands
    EXPECT_EQ(Translate("joinfailed"), "Verbindung fehlgeschlagen: Ärger");
}

TEST(ShippedLanguage, HasTheThreeKeys) {
    vxtest::TempDir tmp;
    // Copies the shipped table from the source tree into a temporary program folder, so the real
    // file is checked for the keys the game looks up.
    tmp.write("Data/Language/DE.lang",
              vxtest::readFile(std::string(VX_SOURCE_DIR) + "/data/Language/DE.lang"));
    InitDataFolders(tmp.path().string() + "/");
    EXPECT_FALSE(Translate("joinfailed").empty());
    EXPECT_FALSE(Translate("connectioninterrupted").empty());
    EXPECT_NE(TranslateFmt("playerleft", {std::string("Anna")}).find("Anna"), std::string::npos);
    DoneDataFolders();
}

}  // namespace

namespace {

// The table in the user folder, where its name resolves when the data folder has none, as every
// kind of thing that may stand there.
TEST_F(TranslationTest, OnlyARegularFileWithinTheBoundIsRead) {
    using vxtest::TFileKind;
    Load("k=v\r\n");
    // With the data-folder copy gone, the name resolves to the user folder, where each kind of
    // file is placed in turn.
    std::filesystem::remove(tmp.path() / "prog/Data/Language/DE.lang");
    const std::filesystem::path own = tmp.path() / "prog/UserFiles/Language/DE.lang";
    for (const TFileKind kind : vxtest::AllFileKinds) {
        vxtest::PutFileKind(own, kind, MaxLanguageFileSize, "k=own\r\n");
        // Cleared so that a kind which fails to load cannot find the table left by the previous
        // kind.
        LanguageStrings.clear();
        const auto result =
            vxtest::WatchedRead("translation table", kind, [] { LoadLanguage("DE"); });
        vxtest::PrintRow("translation table", kind, result);
        if (kind == TFileKind::Regular) {
            EXPECT_FALSE(result.Raised) << result.Message;
            EXPECT_EQ(Translate("k"), "own");
        } else {
            // Every kind other than a regular file is refused with the same cannot-open message
            // naming the path.
            EXPECT_EQ(result.Message, "Datei " + own.string() + " kann nicht geöffnet werden")
                << vxtest::KindName(kind);
        }
    }
}

}  // namespace
