// Shows what the game's loader makes of an image file: writes it as PNG, once as it is and once
// over a chequerboard that makes its alpha visible.
//   vx_imgpreview <image file> <output.png>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "platform/image/image_readers.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <image file> <output.png>\n", argv[0]);
        return 2;
    }
    try {
        const TImageData img = DecodeImage(ReadImageFile(argv[1]));
        QImage out(img.Width * 2, img.Height, QImage::Format_RGB32);
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                const std::uint8_t* p = img.Pixel(x, y);
                out.setPixel(x, y, qRgb(p[0], p[1], p[2]));
                const int check = ((x / 8 + y / 8) % 2) ? 90 : 40;
                auto over = [&](int c) { return (c * p[3] + check * (255 - p[3])) / 255; };
                out.setPixel(img.Width + x, y, qRgb(over(p[0]), over(p[1]), over(p[2])));
            }
        if (!out.save(argv[2], "PNG")) throw EFCreateError(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
