/*
 * Runs the whole foundation start-up against a temporary program folder: data path, detail level,
 * language table and event log come up from the program path and the detail word. Shutdown clears
 * them but still writes the log to UserFiles/log.txt.
 */
#include "foundation/foundation.h"

#include <gtest/gtest.h>

#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/settings.h"
#include "foundation/translation.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FoundationStartup, RunsAgainstATemporaryProgramFolderAndShutsDownInReverse) {
    vxtest::TempDir tmp;
    tmp.write("Data/Language/DE.lang", "playerleft=%s weg\r\n");
    const std::string prog = tmp.path().string() + "/";
    FoundationStartup(prog, "low");
    EXPECT_EQ(DataPath, prog + "Data/");
    EXPECT_EQ(DetailLevel, dlLow);
    EXPECT_EQ(Translate("playerleft"), "%s weg");
    Log("Status", 1, "last words");
    FoundationShutdown();
    EXPECT_TRUE(UserFilesPath.empty());
    EXPECT_TRUE(LanguageStrings.empty());
    EXPECT_EQ(GlobalSettings, nullptr);
    EXPECT_EQ(vxtest::readFile(prog + "UserFiles/log.txt"), "Status\t1\t\tlast words\r\n");
}

}  // namespace
