// Decoding the shipped images, the part of every texture load that runs on the CPU.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "engine/resources/bmp_font.h"
#include "platform/image/image_readers.h"

namespace {

// Reads the whole file under the data directory's Graphics folder. A missing or unreadable file
// leaves the stream failed, so the iterator range is empty and the result is an empty vector.
std::vector<std::uint8_t> Read(const std::string& rel) {
    std::ifstream in(std::string(VX_DATA_DIR) + "/Graphics/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the same encoded bytes every iteration. The texel count is taken from the last decode,
// reading four bytes of Pixels per texel. The bytes rate counts the encoded file's size, not the
// decoded pixels.
void BM_Decode(benchmark::State& state, const char* rel) {
    const auto bytes = Read(rel);
    if (bytes.empty()) {
        state.SkipWithError("generated data missing");
        return;
    }
    std::size_t texels = 0;
    for (auto _ : state) {
        const TImageData img = DecodeImage(bytes);
        texels = img.Pixels.size() / 4;
        benchmark::DoNotOptimize(img.Pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Each registration passes its path as rel, and its second argument becomes the benchmark name's
// suffix.
BENCHMARK_CAPTURE(BM_Decode, OrionTgaRle24, "Background/Orion.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, InterfaceTgaRle32, "Interfaces/Interface3b.tga")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, NebulaTga32, "Nebula.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, KristallmondBmp24, "Textures/Kristallmond.bmp")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, FogBmp8, "Textures/Fog.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, AuraDdsDxt5, "Textures/Aura1.img")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, ExplosionDdsArgb, "Textures/BlueExplosion.img")
    ->Unit(benchmark::kMillisecond);

// Items are glyph records: the table's size divided by kGlyphRecordSize, with any trailing partial
// record dropped by the integer division.
void BM_GlyphTable(benchmark::State& state) {
    const auto table = Read("Fonts/Verdana14B.bmf");
    TBmpFont font;
    for (auto _ : state) {
        // The same font object is refilled on every iteration rather than being built anew.
        font.ReadGlyphTable(table, 256, 256);
        benchmark::DoNotOptimize(font.Glyphs.data());
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * (table.size() / kGlyphRecordSize)));
}
BENCHMARK(BM_GlyphTable);

}  // namespace
