// Loading and saving map-sized documents, and the lookups the loaders make.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/xml/xml_document.h"

namespace {

// A map in the editor's form with N objects.
std::string MapBytes(int n) {
    TECXMLParser doc;
    doc.Root().SetName("Map");
    TXMLItem& info = doc.Root().ItemNamed("Informations");
    info.ItemNamed("Width").SetText("512");
    info.ItemNamed("Height").SetText("512");
    TXMLItem& objects = doc.Root().ItemNamed("Objects");
    for (int i = 0; i < n; ++i) {
        TXMLItem& o = objects.New(i % 2 ? "Nebula" : "Asteroid");
        o.Params().SetValue("Radius", std::to_string(i % 17 + 1));
        o.Params().SetValue("Type", "2");
        o.Params().SetValue("X", std::to_string(i % 512));
        o.Params().SetValue("Y", std::to_string(i / 512));
    }
    return doc.SaveToBytes();
}

void BM_Load(benchmark::State& state) {
    const std::string bytes = MapBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TECXMLParser doc;
        doc.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(doc.Root().Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->Arg(40000);

void BM_Save(benchmark::State& state) {
    TECXMLParser doc;
    doc.LoadFromBytes(MapBytes(static_cast<int>(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = doc.SaveToBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Save)->Arg(100)->Arg(10000);

// What a loader does per object: element name and three attribute values read by the rules.
void BM_ReadObjects(benchmark::State& state) {
    TECXMLParser doc;
    doc.LoadFromBytes(MapBytes(10000));
    TXMLItem& objects = doc.Root().ItemNamed("objects");
    for (auto _ : state) {
        std::size_t total = 0;
        for (const TXMLItem& o : objects.Children()) {
            total += LowerCase(o.Name()).size();
            total += o.Params().Values("radius").size() + o.Params().Values("x").size() +
                     o.Params().Values("y").size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * objects.Count()));
}
BENCHMARK(BM_ReadObjects);

}  // namespace
