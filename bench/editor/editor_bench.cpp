// The editor's view with large maps: a full repaint, and a selection click that tests every
// object.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/form1.h"
#include "editor/paint_box.h"
#include "platform/app/dialogs.h"

namespace {

cindrel::TForm1& Form() {
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    static std::unique_ptr<cindrel::TForm1> form = [] {
        vxapp::SetModalHook([](QDialog& dialog) { dialog.done(0); });
        auto f = std::make_unique<cindrel::TForm1>();
        f->show();
        QApplication::processEvents();
        return f;
    }();
    return *form;
}

// A map of `count` objects spread over the view; every fourth a nebula of each colour.
void LoadMap(cindrel::TForm1& form, int count, const char* kind) {
    std::string map = "<Map><Objects>";
    for (int i = 0; i < count; ++i) {
        map += "<" + std::string(kind) + " X=\"" + std::to_string(i * 7 % 55) + "\" Y=\"" +
               std::to_string(i * 13 % 38) + "\" Radius=\"" + std::to_string(1 + i % 6) +
               "\" Type=\"" +
               (i % 3 == 0   ? "acid"
                : i % 3 == 1 ? "destructive"
                             : "plain") +
               "\"/>";
    }
    map += "</Objects></Map>";
    form.XML.LoadFromBytes(map);
}

void BM_Repaint(benchmark::State& state) {
    cindrel::TForm1& form = Form();
    LoadMap(form, static_cast<int>(state.range(0)), "Nebula");
    for (auto _ : state) form.Box->repaint();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Repaint)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SelectionClickMissingAll(benchmark::State& state) {
    cindrel::TForm1& form = Form();
    // A kind the view does not draw: the click's own paint costs nothing.
    LoadMap(form, static_cast<int>(state.range(0)), "Ore");
    form.PendingKind.clear();
    for (auto _ : state) form.BoxMouseDown(Qt::LeftButton, Qt::NoModifier, 5000, 5000);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectionClickMissingAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
