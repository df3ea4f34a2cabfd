#include "engine/render/fog_display.h"

#include <GL/gl.h>

#include <QObject>
#include <QOpenGLContext>
#include <algorithm>

#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/layers.h"
#include "engine/render/render_context.h"
#include "engine/resources/texture.h"
#include "platform/image/gl_bitmap.h"

int FogX0 = 0;
int FogY0 = 0;
int FogW = 0;
int FogH = 0;

namespace {

// The fog texture lives in one context; when that context goes, so does the name, and the next
// upload makes a new one in the context then current.
GLuint FogTexture = 0;
QOpenGLContext* FogContext = nullptr;
QMetaObject::Connection FogContextGone;

void FollowContext() {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == FogContext) return;
    QObject::disconnect(FogContextGone);
    FogTexture = 0;
    FogContext = current;
    if (current)
        FogContextGone = QObject::connect(current, &QOpenGLContext::aboutToBeDestroyed, [] {
            FogTexture = 0;
            FogContext = nullptr;
        });
}

// 32-bit difference of two 32-bit values, saturated: the window's width may come from bounds at
// opposite ends of the range.
int SaturatedDifference(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - b;
    return static_cast<int>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

}  // namespace

unsigned FogTextureName() {
    FollowContext();
    return FogTexture;
}

void BindFogTexture() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FogTextureName());
}

void UnbindFogTexture() {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void UpdateFogTexture() {
    if (!(VisibleMaxX > 0 && VisibleMaxY > 0)) return;
    const TGame& g = *::Game;
    const TPlayer& p = *g.LocalPlayerState;
    const auto width = static_cast<std::size_t>(g.Width);
    const auto height = static_cast<std::size_t>(g.Height);
    // The visibility grid holds Height + 1 cells per column; read it column by column.
    const std::size_t rows = height + 1;
    if (p.Visibility.size() < width * rows || FogRows.size() < height || !FogBitmap ||
        static_cast<std::size_t>(FogBitmap->Width()) < width)
        throw ERangeError();
    const std::uint16_t* column = p.Visibility.data();
    for (std::size_t x = 0; x < width; ++x, column += rows)
        for (std::size_t y = 0; y < height; ++y) FogRows[y][x] = FogByte(column[y]);

    FollowContext();
    GenAlphaTexture(*FogBitmap, FogTexture, true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void DrawFogLayer() {
    const TGame& g = *::Game;
    FogX0 = std::max(0, FloorClamped(VisibleMinX - 0.5));
    FogY0 = std::max(0, FloorClamped(VisibleMinY - 0.5));
    FogW = SaturatedDifference(std::min(g.Width, CeilClamped(VisibleMaxX)), FogX0);
    FogH = SaturatedDifference(std::min(g.Height, CeilClamped(VisibleMaxY)), FogY0);

    BindFogTexture();
    glColor4f(1, 1, 1, 0.75f);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    TexFog->Bind();
    TexFog->Bitmap->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const double texW = FogBitmap->Width();
    const double texH = FogBitmap->Height();
    // Corners as integer sums, as the window is: the far edge is FogX0 + FogW, not Width.
    const std::int64_t x0 = FogX0, y0 = FogY0, x1 = x0 + FogW, y1 = y0 + FogH;
    // The cloud coordinate of a corner is summed term by term: 0.1 * x0 + 0.1 * w.
    const auto corner = [&](std::int64_t x, std::int64_t y, double cloudS, double cloudT) {
        glMultiTexCoord2f(GL_TEXTURE0, static_cast<float>(static_cast<double>(x) / texW),
                          static_cast<float>(static_cast<double>(y) / texH));
        glMultiTexCoord2f(GL_TEXTURE1, static_cast<float>(cloudS), static_cast<float>(cloudT));
        glVertex3f(static_cast<float>(x), static_cast<float>(y), 0.01f);
    };
    const double s0 = 0.1 * FogX0, t0 = 0.1 * FogY0;
    const double s1 = 0.1 * FogX0 + 0.1 * FogW, t1 = 0.1 * FogY0 + 0.1 * FogH;
    glBegin(GL_QUADS);
    corner(x0, y0, s0, t0);
    corner(x0, y1, s0, t1);
    corner(x1, y1, s1, t1);
    corner(x1, y0, s1, t0);
    glEnd();

    TexFog->Unbind();
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    UnbindFogTexture();
    glDisable(GL_BLEND);
}
