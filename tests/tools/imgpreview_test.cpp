// The image preview tool as a developer runs it: failures end with a message and a non-zero
// exit, never with an abort or in silence.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// One run of the tool. exitCode is the process's exit status, or 128 plus the signal number if a
// signal ended it. output holds stdout and stderr together.
struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr
};

// Wraps s in single quotes for the shell. Each embedded quote becomes '\'' (close, escaped quote,
// reopen), so a'b turns into 'a'\''b' and reaches the tool as one argument.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ToolRun Preview(const std::string& input, const std::string& output) {
    // The trailing 2>&1 merges stderr into the pipe, so the expected message matches whichever
    // stream the tool prints it to.
    const std::string command =
        Quoted(VX_IMGPREVIEW) + " " + Quoted(input) + " " + Quoted(output) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    // A crash or abort maps to 128 or more, so it can never pass for the expected exit code 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

// A 1 x 1 bitmap with a core header.
const std::string kBmp = std::string(
    "BM\0\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0\x01\0\x01\0\x01\0\x18\0"
    "\x07\x08\x09\0",
    30);

TEST(ImagePreview, ReportsWhatItCannotReadOrWrite) {
    vxtest::TempDir tmp;
    const std::string image = tmp.write("a.bmp", kBmp).string();
    const std::string folder = tmp.mkdir("folder").string();
    const std::string unwritable = (tmp.path() / "missing/out.png").string();

    // The good path comes first. It must exit 0 and write more than 8 bytes; otherwise the failure
    // cases below prove nothing.
    const ToolRun good = Preview(image, (tmp.path() / "out.png").string());
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_GT(vxtest::readFile(tmp.path() / "out.png").size(), 8u);

    // The cases are a folder given as input, an output inside a folder that does not exist, and a
    // folder given as output. Each must print exactly its message and one newline, and nothing
    // else.
    const struct {
        std::string input, output, message;
    } cases[] = {
        {folder, (tmp.path() / "x.png").string(),
         "Datei " + folder + " kann nicht geöffnet werden"},
        {image, unwritable, "Datei " + unwritable + " kann nicht erstellt werden"},
        {image, folder, "Datei " + folder + " kann nicht erstellt werden"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Preview(c.input, c.output);
        EXPECT_EQ(run.exitCode, 1) << c.input << " -> " << c.output;
        EXPECT_EQ(run.output, c.message + "\n") << c.input << " -> " << c.output;
    }
}

}  // namespace
