// Command execution and the state checksum.
#include <bit>

#include "engine/game/engine_game.h"
#include "foundation/helpers.h"

// Applies one command to the player it names. Selection commands rebuild or extend that player's
// selection list, and a move order goes to every unit still listed. Any other kind does nothing.
void TGame::ExecuteCommand(const TCommand& Command) {
    TPlayer& p = PlayerAt(Command.Player);
    switch (Command.Kind) {
        case cmdSelectRect: {
            // Bit 0 of Flags keeps the current selection, so the rectangle adds to it. Without
            // that bit the selection is replaced.
            if (!(Command.Flags & 1)) p.Selection.clear();
            // Only players 0 to 15 have a bit in the 16-bit mask. A higher player gets mask 0,
            // which matches no player, so the rectangle adds nothing.
            const std::uint16_t mask = Command.Player < 16 ? 1u << Command.Player : 0;
            TRegisteredObject* o = nullptr;
            // FindInRect resumes from o and returns each matching object inside the rectangle
            // until it reports false. Param1 to Param4 are the two corners, in either order.
            while (
                FindInRect(o, mask, Command.Param1, Command.Param2, Command.Param3, Command.Param4))
                p.Selection.push_back(o->Id);
            break;
        }
        case cmdSelectAll: {
            p.Selection.clear();
            const int n = Engine->GetCount();
            for (int i = 0; i < n; ++i) {
                // Sprites that are not controlled units fail the cast, and units of other players
                // fail the owner test; both are skipped.
                auto* u = dynamic_cast<TControlledUnit*>(Engine->GetItem(i));
                if (u && u->Player == Command.Player) p.Selection.push_back(u->Id);
            }
            break;
        }
        case cmdMoveTo:
            for (const std::int32_t id : p.Selection) {
                // An id that yields no object is skipped, so the remaining selected units still
                // receive the order.
                TIdentifiedObject* o = ObjectAt(id);
                if (!o) continue;
                auto* u = dynamic_cast<TControlledUnit*>(o);
                if (!u) throw EInvalidCast();
                u->Moving = true;
                // Param2 and Param3 are the target point; this command does not read Param1.
                u->TargetX = Command.Param2;
                u->TargetY = Command.Param3;
            }
            break;
        default:
            break;
    }
}

// Folds every sprite's position, and the owner and energy of every unit, into one 32-bit hash in
// engine list order. Floats enter by their bit patterns, so a difference in the last bit changes
// the result.
std::int32_t TGame::Checksum() {
    std::uint32_t h = ChecksumStart;
    const int n = Engine->GetCount();
    for (int i = 0; i < n; ++i) {
        TSprite* s = Engine->GetItem(i);
        const std::uint32_t x = std::bit_cast<std::uint32_t>(s->X);
        const std::uint32_t y = std::bit_cast<std::uint32_t>(s->Y);
        HashAdd(h, &x, 4, ChecksumKey);
        HashAdd(h, &y, 4, ChecksumKey);
        if (auto* u = dynamic_cast<Tunit*>(s)) {
            const std::uint32_t player = u->Player;
            const std::uint32_t energy = std::bit_cast<std::uint32_t>(u->Energy);
            HashAdd(h, &player, 4, ChecksumKey);
            HashAdd(h, &energy, 4, ChecksumKey);
        }
    }
    return static_cast<std::int32_t>(h);
}
