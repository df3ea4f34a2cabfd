/*
 * Builds one fixed match. MakeGame seeds the shared random generator, makes a blank 300 × 300 game
 * with a single unit type and three nebulae, then builds the start world on it. FrameCommands
 * hands out each player's orders for a frame, and only frames 0 and 600 carry any. Stream plays
 * frames in the host's order and records checksums, so two runs with the same seed and player
 * count can be compared frame by frame.
 */
#include "scenario.h"

#include "engine/game/start_world.h"
#include "foundation/random.h"

namespace vxscenario {

namespace {

std::unique_ptr<TUnitTypeDescriptor> ScenarioType() {
    auto t = std::make_unique<TUnitTypeDescriptor>();
    t->Name = "Scout";
    t->Radius = 0.6f;
    t->SightRange = 8;
    t->Speed = 0.5f;
    t->Acc = 0.05f;
    t->DeAcc = 0.02f;
    TWeapon w;
    w.Range = 5;
    w.CoolDown = 10;
    w.Shots.emplace_back();
    t->Weapons.push_back(w);
    return t;
}

}  // namespace

std::unique_ptr<TGame> MakeGame(std::uint8_t players, std::uint32_t seed) {
    // Seeding comes first, so the nebula colour draws and the start world's draws repeat for the
    // same seed.
    RandSeed = seed;
    auto g = TGame::CreateBlank(300, 300, players, 1);
    g->UnitTypes.push_back(ScenarioType());
    // Each row is x, y and radius.
    const float nebulae[][3] = {{60, 60, 25}, {150, 150, 40}, {240, 80, 15}};
    for (const auto& n : nebulae) {
        // The nebulae are made before BuildStartWorld, so their colour draws come first in the
        // random sequence.
        auto* o = NewObject<TNebula>(g.get(), std::uint8_t{0});
        o->X = n[0], o->Y = n[1], o->Radius = n[2];
        // Each draw is scaled by 0.7 and lifted by 0.15.
        for (float& c : o->BaseColor) c = static_cast<float>(RandomReal() * 0.7 + 0.15);
        o->ColorVariation = 0.3f;
    }
    BuildStartWorld(*g);
    return g;
}

std::vector<TCommand> FrameCommands(const TGame& game, std::int32_t frame) {
    std::vector<TCommand> cmds;
    for (int p = 1; p <= game.PlayerCount; ++p) {
        TCommand c;
        c.Player = static_cast<std::uint8_t>(p);
        c.Frame = frame;
        if (frame == 0) {
            c.Kind = cmdSelectAll;
            cmds.push_back(c);
            c.Kind = cmdMoveTo;
            // Each player's target is offset by its number: on the 300 map, player 1 goes to (151,
            // 149) and player 2 to (152, 148).
            c.Param2 = game.Width / 2.0f + p;
            c.Param3 = game.Height / 2.0f - p;
            cmds.push_back(c);
        } else if (frame == 600) {
            // Corners given reversed: the query normalises them.
            c.Kind = cmdSelectRect;
            c.Param1 = 300, c.Param2 = 300, c.Param3 = 0, c.Param4 = 0;
            cmds.push_back(c);
            // The reset keeps the rectangle's Param1 and Param4 out of the move command.
            c = TCommand{};
            c.Player = static_cast<std::uint8_t>(p);
            c.Kind = cmdMoveTo;
            // Player 1 is sent to (80, 230) and player 2 to (140, 180).
            c.Param2 = 20.0f + 60 * p;
            c.Param3 = 280.0f - 50 * p;
            cmds.push_back(c);
        }
    }
    return cmds;
}

std::vector<std::int32_t> Stream(TGame& game, int ticks, int every) {
    std::vector<std::int32_t> sums;
    for (int f = 0; f < ticks; ++f) {
        // The checksum is taken before the frame's commands run, so entry k is the state left by
        // frame k·Every − 1.
        const std::int32_t sum = game.Checksum();
        if (f % every == 0) sums.push_back(sum);
        for (const TCommand& c : FrameCommands(game, f)) game.ExecuteCommand(c);
        game.Move();
        game.Dead();
        ++game.FrameCount;
    }
    // The final state is appended after the loop: Ticks 10 with Every 5 gives the sums at frames 0
    // and 5 and the final one, three entries.
    sums.push_back(game.Checksum());
    return sums;
}

}  // namespace vxscenario
