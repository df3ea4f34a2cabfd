#pragma once
// A two-dimensional texture image: loaded by content from a file, its alpha channel replaced
// from another image or a colour key, uploaded as an OpenGL texture.
#include <GL/gl.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/image/image_data.h"

class TAlphaImage;

class TglBitmap2D {
public:
    TglBitmap2D() = default;
    ~TglBitmap2D();  // deletes the texture; needs the context it was made in to be current
    TglBitmap2D(const TglBitmap2D&) = delete;
    TglBitmap2D& operator=(const TglBitmap2D&) = delete;

    // Raises EFOpenError when the file cannot be opened, else as DecodeImage.
    void LoadFromFile(const std::string& path);
    void LoadFromMemory(std::span<const std::uint8_t> bytes);

    int Width() const { return image_.Width; }
    int Height() const { return image_.Height; }
    const TImageData& Image() const { return image_; }

    // Alpha := brightness of the image in the file. Returns false, changing nothing, when that
    // image has another size; raises as LoadFromFile.
    bool AddAlphaFromFile(const std::string& path);
    // The same for an image's bytes in memory.
    bool AddAlphaFromMemory(std::span<const std::uint8_t> bytes);
    // Alpha := 0 where red, green and blue lie within `tolerance` of the key, 255 elsewhere.
    void AddAlphaFromColorKey(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              std::uint8_t tolerance = 0);
    void FillWithColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

    // Uploads to a new texture name with a full mipmap chain, GL_LINEAR_MIPMAP_LINEAR,
    // GL_LINEAR and GL_CLAMP_TO_EDGE. With the size test on it refuses sides beyond the
    // implementation's maximum, and sides that are not powers of two where those are not
    // supported. The texture stays bound. The pixel data is freed afterwards unless
    // KeepPixelData is set.
    void GenTexture(bool testTextureSize = true);
    GLuint ID() const { return id_; }

    void Bind(bool enableTexture = true) const;
    void Unbind(bool disableTexture = true) const;
    // Binds the texture and sets its wrap modes.
    void SetWrap(GLenum s, GLenum t, GLenum r) const;

    bool KeepPixelData = false;

private:
    TImageData image_;
    GLuint id_ = 0;
};

// What the current context takes.
struct TTextureLimits {
    int MaxSize = 0;
    bool NonPowerOfTwo = false;
};
TTextureLimits QueryTextureLimits();
// Raises EglBitmapError when a width x height texture does not fit the limits.
void CheckTextureSize(int width, int height, const TTextureLimits& limits);

// Uploads an alpha-only image as a GL_ALPHA texture with the same defaults as GenTexture
// (without the wrap modes, which the caller sets), into `texture` when it is a texture name
// already, else into a new one, and leaves it bound. The image keeps its texels.
void GenAlphaTexture(const TAlphaImage& image, GLuint& texture, bool testTextureSize = true);
// One mipmap level of an alpha image: each texel of the half-size `dst` (sides rounded down, at
// least 1) the rounded mean of its 2 x 2 (or, beside a side of 1, 2) source texels.
void HalveAlpha(const std::uint8_t* src, int width, int height, std::uint8_t* dst);
