// The bitmap font: white glyphs on black in one image, and a glyph table of 9-byte records
// (code, x, y, width, height; little-endian words) with every glyph as high as the line.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <stdexcept>

#include "tools/artgen/art.h"
#include "tools/artgen/image_writers.h"

void MakeFont(const std::string& dataDir, const std::string& fontFile) {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(fontFile));
    if (id < 0) throw std::runtime_error("cannot load the font " + fontFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) throw std::runtime_error("no font family in " + fontFile);
    QFont font(families.first());
    font.setPixelSize(14);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();

    const int size = 256;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    std::vector<std::uint8_t> table;
    auto word = [&table](int v) {
        table.push_back(static_cast<std::uint8_t>(v & 0xFF));
        table.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    // Printable ASCII and Latin-1; one pixel of space on each side keeps filtering from mixing
    // neighbouring glyphs.
    int x = 1, y = 1;
    for (int code = 32; code < 256; ++code) {
        if (code >= 127 && code < 160) continue;
        const QChar ch(static_cast<char16_t>(code));
        const int advance = metrics.horizontalAdvance(ch);
        if (x + advance + 1 > size) {
            x = 1;
            y += lineHeight + 2;
        }
        if (y + lineHeight + 1 > size) throw std::runtime_error("the font image is too small");
        painter.drawText(x, y + metrics.ascent(), QString(ch));
        table.push_back(static_cast<std::uint8_t>(code));
        word(x);
        word(y);
        word(advance);
        word(lineHeight);
        x += advance + 2;
    }
    painter.end();

    Canvas c(size, size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const float v = qGray(image.pixel(px, py)) / 255.0f;
            c.at(px, py) = {v, v, v, 1};
        }
    WriteTga(dataDir + "Graphics/Fonts/Verdana14B.tga", c, TgaKind::Grey8, true, false);
    WriteBytes(dataDir + "Graphics/Fonts/Verdana14B.bmf", table);
}
