// Outside input of the texture loader and the bitmap font: every image reader, and the glyph
// table. Any input must give an image of consistent size or a clear exception.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/resources/bmp_font.h"
#include "platform/image/image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const TImageData image = DecodeImage(bytes);
        if (image.Width <= 0 || image.Height <= 0 ||
            image.Pixels.size() !=
                static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4)
            std::abort();
    } catch (const Exception&) {
    }

    TBmpFont font;
    const int texW = size > 0 ? 1 + data[0] : 256, texH = size > 1 ? 1 + data[1] : 256;
    font.ReadGlyphTable(bytes, texW, texH);
    for (const TBmpGlyph& g : font.Glyphs)
        if (g.Defined &&
            !(std::isfinite(g.U0) && std::isfinite(g.V1) && g.U1 >= g.U0 && g.V1 >= g.V0))
            std::abort();
    return 0;
}
