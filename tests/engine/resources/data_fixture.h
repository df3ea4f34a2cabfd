#pragma once
// A program folder in a temp folder with its Data folder, the data folders and the event log
// started on it, and the log lines of the resource cache at hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "tests/support/temp_dir.h"

namespace restest {

class DataFixture : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    std::string prog = (tmp.path() / "prog").string() + "/";

    void SetUp() override {
        tmp.write("prog/Data/Language/DE.lang", "joinfailed=x\r\n");
        InitDataFolders(prog);
        InitEventLog();
        CurrentStep = "Test";
    }
    void TearDown() override {
        DoneEventLog();
        DoneDataFolders();
    }
    std::string Data(const std::string& rel) const { return prog + "Data/" + rel; }
    std::string User(const std::string& rel) const { return prog + "UserFiles/" + rel; }
    void PutData(const std::string& rel, const std::string& bytes) const {
        tmp.write("prog/Data/" + rel, bytes);
    }
    void PutUser(const std::string& rel, const std::string& bytes) const {
        tmp.write("prog/UserFiles/" + rel, bytes);
    }

    // The messages of the lines logged since `from`, as "level message".
    static std::vector<std::string> ResourceLines(std::size_t from = 0) {
        std::vector<std::string> out;
        const auto& lines = LogLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            const std::string prefix = "Resource\t";
            if (l.rfind(prefix, 0) != 0) continue;
            const std::size_t t1 = l.find('\t', prefix.size());
            const std::size_t t2 = l.find('\t', t1 + 1);
            out.push_back(l.substr(prefix.size(), t1 - prefix.size()) + " " + l.substr(t2 + 1));
        }
        return out;
    }
};

}  // namespace restest
