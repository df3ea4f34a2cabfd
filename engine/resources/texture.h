#pragma once
// A texture of the resource cache (".img"): an image of the data folders with its optional side
// files <base>.alpha.img and <base>.config, uploaded as an OpenGL texture.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/resources/resource_manager.h"
#include "platform/image/gl_bitmap.h"

// A <base>.config is a few short lines; a larger file is none.
inline constexpr std::uint64_t MaxTextureConfigSize = std::uint64_t{1} << 20;

class TTexture : public TResource {
public:
    // The virtual constructor, called by TResourceManager::Require.
    static TResource* Create(TResourceManager* manager, const std::string& fileName);
    static void RegisterType(TResourceManager* manager);

    // Enables two-dimensional texturing and binds the texture.
    void Bind() const { Bitmap->Bind(true); }
    // Disables two-dimensional texturing and binds no texture.
    void Unbind() const { Bitmap->Unbind(true); }
    // Gives the texture back to its cache; returns the new count.
    int Release() { return Manager->Release(this); }

    std::unique_ptr<TglBitmap2D> Bitmap;

protected:
    TTexture(TResourceManager* manager, const std::string& fileName);
    ~TTexture() override = default;
};

// The side-file name of a data-file name: its extension replaced by `sideExtension`.
std::string SideFileName(const std::string& fileName, const std::string& sideExtension);

// Text to integer as the class library converts it: blanks before an optional sign, decimal
// digits or "$" and hex digits; raises "'%s' ist kein gültiger Integerwert" otherwise.
int StrToInt(const std::string& text);
