#pragma once
// A program folder whose Data folder is the build's generated one, a shown window to draw on,
// and the foundation services started on them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <filesystem>

#include "engine/render/render_context.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/support/temp_dir.h"

namespace rendertest {

class RenderFixture : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    std::string prog = (tmp.path() / "prog").string() + "/";
    QWindow window;

    // `data` replaces the build's Data folder (a copy to change, for example).
    void Start(const std::filesystem::path& data = VX_DATA_DIR) {
        std::filesystem::create_directories(tmp.path() / "prog");
        std::filesystem::create_directory_symlink(data, tmp.path() / "prog" / "Data");
        InitDataFolders(prog);
        InitEventLog();
        window.resize(1024, 768);
        window.show();
        for (int i = 0; i < 200 && !window.isExposed(); ++i)
            QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        gltest::PinDriverLibraries();
        DeinitGraphics();
        DoneEventLog();
        DoneDataFolders();
    }
    static std::vector<std::string> ResourceLines(std::size_t from) {
        std::vector<std::string> out;
        const auto& lines = LogLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l.rfind("Resource\t", 0) != 0) continue;
            const std::size_t t1 = l.find('\t', 9), t2 = l.find('\t', t1 + 1);
            out.push_back(l.substr(9, t1 - 9) + " " + l.substr(t2 + 1));
        }
        return out;
    }
};

}  // namespace rendertest
