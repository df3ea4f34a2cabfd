// Neutral scenery: drifting nebulae, explosions and crystal moons.
#include <cmath>

#include "engine/game/draw_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "foundation/random.h"

void TNebula::DoMove() {
    // The only draws from the shared generator during a tick: their order is fixed.
    if (ColorSteps <= 0) {
        // Each colour target lies within half the variation either side of the base. Base 0.5 with
        // variation 0.3 gives a target between 0.35 and 0.65.
        for (int c = 0; c < 3; ++c) {
            const double r = RandomReal();
            TargetColor[c] =
                static_cast<float>((BaseColor[c] - ColorVariation / 2.0) + r * ColorVariation);
        }
        const std::int32_t a = static_cast<std::int32_t>(Random(4));
        const std::int32_t b = static_cast<std::int32_t>(Random(4));
        // The fade toward the new target takes ColorSteps ticks.
        ColorSteps = a + b + 2;
    }
    // Each tick closes 1/ColorSteps of the remaining gap, so the colour lands on the target at the
    // step where ColorSteps is 1.
    for (int c = 0; c < 3; ++c)
        Color[c] = static_cast<float>(Color[c] + (static_cast<double>(TargetColor[c]) - Color[c]) /
                                                     ColorSteps);
    --ColorSteps;
    if (DriftSteps <= 0) {
        const double span = 0.1 * Radius;
        const double r1 = RandomReal();
        const double r2 = RandomReal();
        // The offset is two draws summed, less 1, times a tenth of the radius. Radius 10 with
        // draws 0.8 and 0.5 gives an offset of 0.3.
        DriftTargetX = static_cast<float>((r1 - 1 + r2) * span);
        const double r3 = RandomReal();
        const double r4 = RandomReal();
        DriftTargetY = static_cast<float>((r3 - 1 + r4) * span);
        // The drift lasts 12 ticks plus four draws of Random(12).
        std::int32_t steps = 12;
        for (int i = 0; i < 4; ++i) steps += static_cast<std::int32_t>(Random(12));
        DriftSteps = steps;
    }
    // Like the colour, the drift closes 1/DriftSteps of the gap each tick, reaching its target on
    // the last step.
    DriftX = static_cast<float>(DriftX + (static_cast<double>(DriftTargetX) - DriftX) / DriftSteps);
    DriftY = static_cast<float>(DriftY + (static_cast<double>(DriftTargetY) - DriftY) / DriftSteps);
    --DriftSteps;
}

void TNebula::DoAlphaDraw() {
    if (ObjectDrawHooks.Nebula) ObjectDrawHooks.Nebula(*this);
}

float TNebula::GetAlphaZPos() {
    // The depth key uses the drifted centre rather than X and Y alone, then adds half the radius.
    const TVec4 eye = Transform(ModelViewMatrix, {X + DriftX, Y + DriftY, Z, 1.0f});
    return static_cast<float>(eye.Z + Radius * 0.5);
}

void TExplosion::InitDefaults() {
    TGameObject::InitDefaults();
    Frame = 0;
}

void TExplosion::DoMove() {
    ++Frame;
    // After 14 ticks the explosion removes itself.
    if (Frame >= 14) Kill();
}

void TExplosion::DoAlphaDraw() {
    if (ObjectDrawHooks.Explosion) ObjectDrawHooks.Explosion(*this);
}

void TCrystalMoon::InitDefaults() {
    TIdentifiedObject::InitDefaults();
    Radius = 1.0f;
}

// Each tick the moon turns by 0.01. It places every object found within 1.5 on the circle of
// radius 1.5, keeping that object's direction: one 0.5 east of the centre ends 1.5 east.
void TCrystalMoon::DoMove() {
    TIdentifiedObject::DoMove();
    Angle = static_cast<float>(Angle - 0.01);
    TRegisteredObject* o = nullptr;
    while (Game->FindInCircle(o, 0xFFFF, X, Y, 1.5)) {
        const double dx = o->X - static_cast<double>(X);
        const double dy = o->Y - static_cast<double>(Y);
        const double dist = std::sqrt(dx * dx + dy * dy);
        // An object exactly at the centre has no direction to be pushed in: it stays.
        if (dist == 0) continue;
        const double k = 1.5 / dist;
        o->X = static_cast<float>(X + dx * k);
        o->Y = static_cast<float>(Y + dy * k);
    }
}

void TCrystalMoon::DoDraw() {
    if (ObjectDrawHooks.CrystalMoonBody) ObjectDrawHooks.CrystalMoonBody(*this);
}

void TCrystalMoon::DoAlphaDraw() {
    if (ObjectDrawHooks.CrystalMoonGlow) ObjectDrawHooks.CrystalMoonGlow(*this);
}
