/*
 * Places a new game's opening units and its two crystal moons, drawing every unit position from
 * the shared generator.
 */
#include "engine/game/start_world.h"

#include <algorithm>

#include "engine/game/engine_game.h"
#include "foundation/random.h"

void BuildStartWorld(TGame& g) {
    const int count = g.PlayerCount * 200;
    const std::uint32_t owners = std::min<std::uint32_t>(4, g.PlayerCount);
    for (int i = 0; i < count; ++i) {
        const auto owner = static_cast<std::uint8_t>(Random(owners) + 1);
        if (g.UnitTypes.empty()) throw ERangeError();
        TControlledUnit* u = NewObject<TControlledUnit>(&g, owner, g.UnitTypes.front().get());
        // Separate statements fix the draw order, which a single sum of Random calls would leave
        // unspecified.
        const std::uint32_t x1 = Random(60);
        const std::uint32_t x2 = Random(60);
        // Owner 3 gives (3 - 1) % 2 = 0 and (3 - 1) / 2 = 1, an offset of (0, 150); owner 4 gets
        // (150, 150).
        const std::uint32_t x = x1 + x2 + ((owner - 1) % 2) * 150;
        const std::uint32_t y1 = Random(60);
        const std::uint32_t y2 = Random(60);
        const std::uint32_t y = y1 + y2 + ((owner - 1) / 2) * 150;
        u->X = static_cast<float>(x);
        u->Y = static_cast<float>(y);
    }
    TCrystalMoon* a = NewObject<TCrystalMoon>(&g, std::uint8_t{0});
    a->X = 5;
    a->Y = 10;
    TCrystalMoon* b = NewObject<TCrystalMoon>(&g, std::uint8_t{0});
    b->X = 10;
    b->Y = 5;
}
