/*
 * Loads a texture resource and holds the small parsers it needs. The TTexture constructor first
 * loads the image and then, in order, an optional <base>.alpha.img alpha channel and an optional
 * <base>.config. The config may add alpha from a colour key and from the image itself, and only
 * after all of this is the texture uploaded. TConfigLines splits the config into lines and answers
 * key lookups, while ColorComponent and StrToInt turn the values into bytes from 0 to 255.
 * RegisterType makes Require build a TTexture for every ".img" name.
 */
#include "engine/resources/texture.h"

#include <optional>
#include <string>
#include <vector>

#include "foundation/data_folders.h"
#include "platform/core/read_file.h"
#include "platform/image/image_data.h"

namespace {

// The values of a <base>.config file, each the text after the first "=" of the first line whose
// key, the text before it, matches ignoring case.
class TConfigLines {
public:
    explicit TConfigLines(const std::string& text) {
        // Lines end with CR LF, LF or CR alone.
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find_first_of("\r\n", start);
            lines_.push_back(
                text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            // CR LF counts as one break, so "a\r\nb" gives two lines, while "a\n\nb" keeps an
            // empty middle line. A final break adds no empty line, and empty text gives no lines.
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
    }
    std::optional<std::string> Value(std::string_view key) const {
        for (const std::string& line : lines_) {
            const std::size_t eq = line.find('=');
            // The key is the whole text before the first "=", blanks included, so " ColorKeyR=1"
            // does not match "ColorKeyR". The value keeps everything after the "=".
            if (eq != std::string::npos && CompareTextIgnoringCase(line.substr(0, eq), key) == 0)
                return line.substr(eq + 1);
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> lines_;
};

std::uint8_t ColorComponent(const std::optional<std::string>& value) {
    // A missing or empty value gives 0. A value out of range raises ERangeError, and text that
    // StrToInt refuses raises its conversion error.
    if (!value || value->empty()) return 0;
    const int v = StrToInt(*value);
    if (v < 0 || v > 255) throw ERangeError();
    return static_cast<std::uint8_t>(v);
}

}  // namespace

int StrToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Only spaces are skipped, and trailing blanks make the text invalid.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // Hex follows "$" or "0x"/"0X", after the sign: "-$10" gives -16.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text raises, and so does text that ends right after the sign or the hex prefix.
    if (i == text.size()) throw EConvertError::InvalidInteger(text);
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw EConvertError::InvalidInteger(text);
        v = v * base + d;
        // Stops once the value passes 2^32, so a long run of digits cannot overflow long long.
        if (v > 0x100000000LL) throw EConvertError::InvalidInteger(text);
    }
    if (negative) v = -v;
    // Hex up to $FFFFFFFF wraps to a negative int: "$FFFFFFFF" gives -1, and "$80000000" gives
    // INT32_MIN.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<std::uint32_t>(v));
    // Decimal values must fit int32: "2147483648" raises, while "-2147483648" is accepted.
    if (v < INT32_MIN || v > INT32_MAX) throw EConvertError::InvalidInteger(text);
    return static_cast<int>(v);
}

std::string SideFileName(const std::string& fileName, const std::string& sideExtension) {
    const std::string ext = ResourceFileExtension(fileName);
    // Example: "tex\wall.img" with ".config" gives "tex\wall.config". A name without an extension
    // simply gets the side extension appended.
    return fileName.substr(0, fileName.size() - ext.size()) + sideExtension;
}

TResource* TTexture::Create(TResourceManager* manager, const std::string& fileName) {
    return new TTexture(manager, fileName);
}

void TTexture::RegisterType(TResourceManager* manager) {
    manager->RegisterResourceType(".img", &TTexture::Create);
}

TTexture::TTexture(TResourceManager* manager, const std::string& fileName)
    : TResource(manager, fileName), Bitmap(std::make_unique<TglBitmap2D>()) {
    Bitmap->LoadFromFile(ResolveDataFile(fileName));

    // A side file counts only where a regular file is; what else stands at its name is passed
    // over as no file, without waiting on it.
    const std::string alphaPath = ResolveDataFile(SideFileName(fileName, ".alpha.img"));
    if (const auto alpha = TReadFile::OpenIfFile(alphaPath, kMaxImageFileSize))
        Bitmap->AddAlphaFromMemory(alpha->ReadAllBytes());  // another size: ignored

    const std::string configPath = ResolveDataFile(SideFileName(fileName, ".config"));
    if (const auto configFile = TReadFile::OpenIfFile(configPath, MaxTextureConfigSize)) {
        const TConfigLines config(configFile->ReadAll());
        // R and G each default to 0, but an invalid value still raises even when ColorKeyB is
        // absent. The colour key applies only when ColorKeyB is present and non-empty, so
        // "ColorKeyR=255" alone does nothing.
        const std::uint8_t r = ColorComponent(config.Value("ColorKeyR"));
        const std::uint8_t g = ColorComponent(config.Value("ColorKeyG"));
        const auto blue = config.Value("ColorKeyB");
        if (blue && !blue->empty()) Bitmap->AddAlphaFromColorKey(r, g, ColorComponent(blue), 0);
        const auto selfAlpha = config.Value("SelfAlpha");
        // SelfAlpha must be exactly "1". It runs after the colour key and reads the main image
        // again as alpha.
        if (selfAlpha && *selfAlpha == "1") Bitmap->AddAlphaFromFile(ResolveDataFile(fileName));
    }

    // The upload comes last, so every alpha step above is already in the bitmap.
    Bitmap->GenTexture(true);
}
