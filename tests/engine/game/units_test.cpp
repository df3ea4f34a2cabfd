/*
 * Checks unit behaviour in a running game: sight stamps on the players' visibility grids, death
 * and its delay, the speed law, separation pushes, firing and homing shots. Each World shares one
 * unit type, reached through type(), so a test tunes the type before creating units. tick runs one
 * move pass, and several expectations rest on its order, since a moving unit finds only units that
 * an earlier move has registered. A visibility cell holds 0 when unseen, 1 when explored, and 1
 * plus the number of covering stamps while seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_fixture.h"

namespace {

using vxgame::World;

// The cells of a player's grid with the given value, as (x, y) pairs.
std::vector<std::pair<int, int>> CellsWith(TGame& g, int player, int value) {
    std::vector<std::pair<int, int>> cells;
    // Covers Width + 1 by Height + 1 cells, so the extra column and row past the map are included.
    for (int x = 0; x <= g.Width; ++x)
        for (int y = 0; y <= g.Height; ++y)
            if (g.Players[player]->VisibilityAt(x, y) == value) cells.emplace_back(x, y);
    return cells;
}

TEST(Sight, StampIsCircleAroundCellAndLeavesExplored) {
    World w(40, 40, 1);
    w.type()->SightRange = 2;
    auto* u = w.unit(1, 10.7f, 20.2f);
    w.tick();
    // Sight range 2 around cell (10,20) covers the 13 cells with dx² + dy² ≤ 4 (1 + 4 + 8), each
    // at value 2: explored plus one stamp.
    const auto seen = CellsWith(w.g(), 1, 2);
    ASSERT_EQ(seen.size(), 13u);
    for (auto [x, y] : seen) EXPECT_LE((x - 10) * (x - 10) + (y - 20) * (y - 20), 4);
    // Within the cell: no restamp. Into the next cell: once.
    u->X = 10.9f;
    w.tick();
    EXPECT_EQ(u->StampedCellX, 10);
    u->X = 11.0f;
    w.tick();
    EXPECT_EQ(u->StampedCellX, 11);
    EXPECT_EQ(CellsWith(w.g(), 1, 2).size(), 13u);
    EXPECT_EQ(w.g().Players[1]->VisibilityAt(8, 20), 1);  // left behind: explored
    u->Die();
    EXPECT_TRUE(CellsWith(w.g(), 1, 2).empty());
    // After death no stamp remains, but both discs stay explored: 13 cells, plus the 5 that the
    // disc around column 11 adds, namely (13,20), (12,19), (12,21), (11,18) and (11,22).
    EXPECT_EQ(CellsWith(w.g(), 1, 1).size(), 13u + 5u);
}

TEST(Sight, OverlapsCountAndEdgesClip) {
    World w(20, 20, 1);
    w.type()->SightRange = 3;
    auto* a = w.unit(1, 0.5f, 0.5f);
    auto* b = w.unit(1, 1.5f, 0.5f);
    w.tick();
    // Range 3 from cells (0,0) and (1,0) covers cell (1,0) twice: 1 + 2 = 3.
    EXPECT_EQ(w.g().Players[1]->VisibilityAt(1, 0), 3);
    b->X = 19.9f;
    b->Y = 19.9f;
    w.tick();
    EXPECT_EQ(w.g().Players[1]->VisibilityAt(1, 0), 2);
    // Column 20 and row 20 are never stamped, even by b standing in cell (19,19).
    for (int i = 0; i <= 20; ++i) {
        EXPECT_EQ(w.g().Players[1]->VisibilityAt(20, i), 0);
        EXPECT_EQ(w.g().Players[1]->VisibilityAt(i, 20), 0);
    }
    EXPECT_EQ(a->StampedCellX, 0);
    // Sight range 0 never stamps.
    World blind(20, 20, 1);
    blind.unit(1, 5, 5);
    blind.tick();
    EXPECT_TRUE(CellsWith(blind.g(), 1, 0).size() == 21u * 21u);
}

TEST(Units, TenHitsKillAndTheDeadLingerThreeMoves) {
    World w(40, 40, 2);
    auto* u = w.unit(2, 20, 30);
    u->Radius = 0.75f;
    // Nine hits of 1.0 leave the unit alive, and eleven bring its energy to -1, so it started at
    // 10.
    for (int i = 0; i < 9; ++i) u->Hit(1.0f, 7.0f);
    EXPECT_TRUE(u->Alive);
    EXPECT_EQ(w.g().Engine->GetCount(), 1);
    u->Hit(1.0f, 0);
    EXPECT_FALSE(u->Alive);
    // Death sets the countdown to 2 and records an event of priority 3 at the unit for its owner.
    // It also adds an explosion owned by player 0 with the unit's radius.
    EXPECT_EQ(u->DeathCountdown, 2);
    const TPlayer& owner = *w.g().Players[2];
    EXPECT_EQ(owner.EventPriority, 3);
    EXPECT_EQ(owner.EventTime, 10);
    EXPECT_EQ(owner.EventY, 30);
    ASSERT_EQ(w.g().Engine->GetCount(), 2);
    auto* e = dynamic_cast<TExplosion*>(w.g().Engine->GetItem(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Player, 0);
    EXPECT_EQ(e->Radius, 0.75f);
    EXPECT_EQ(e->X, 20);
    u->Hit(1.0f, 0);  // the dead still take hits, but do not die twice
    EXPECT_EQ(u->Energy, -1.0f);
    EXPECT_EQ(w.g().Engine->GetCount(), 2);
    const int id = u->Id;
    w.tick();
    w.tick();
    EXPECT_NE(w.g().Objects[id], nullptr);
    // The unit's slot in Objects is cleared only on the third tick after death.
    w.tick();
    EXPECT_EQ(w.g().Objects[id], nullptr);
}

TEST(SpeedLaw, AcceleratesToTopSpeedAndBrakesOntoTarget) {
    World w(200, 200, 1);
    w.type()->Acc = 0.25f;
    w.type()->Speed = 1.0f;
    w.type()->DeAcc = 0.05f;
    auto* u = w.unit(1, 10, 10);
    u->Moving = true;
    u->TargetX = 40;
    u->TargetY = 10;
    std::vector<float> speeds;
    for (int i = 0; i < 5; ++i) {
        w.tick();
        speeds.push_back(u->Speed);
    }
    EXPECT_EQ(speeds, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    int ticks = 0;
    while (u->Moving && ticks < 200) {
        const double d = u->TargetX - u->X;
        w.tick();
        // Stopping from speed v at deceleration a takes distance v² / (2a), so v may not exceed
        // sqrt(2 · d · DeAcc), where d is the distance left before the tick. For example, with 2.5
        // left, sqrt(0.25) gives 0.5.
        const double brake = std::sqrt(2 * d * static_cast<double>(w.type()->DeAcc));
        if (u->Moving) {
            EXPECT_LE(u->Speed, static_cast<float>(brake));
        }
        ++ticks;
    }
    EXPECT_FALSE(u->Moving);
    EXPECT_EQ(u->X, 40.0f);
    EXPECT_EQ(u->Y, 10.0f);
    EXPECT_EQ(u->Speed, 0.0f);
    EXPECT_EQ(w.g().Players[1]->EventPriority, 1);
}

TEST(SpeedLaw, OrderToOwnPositionArrivesAtOnceAndTurnsAreCapped) {
    World w(100, 100, 1);
    auto* u = w.unit(1, 50, 50);
    u->Moving = true;
    u->TargetX = 50;
    u->TargetY = 50;
    w.tick();
    EXPECT_FALSE(u->Moving);
    EXPECT_EQ(w.g().Players[1]->EventTime, 5);
    EXPECT_EQ(w.g().Players[1]->EventX, 50);
    auto* v = w.unit(1, 80, 20);
    v->Moving = true;
    v->TargetX = 10;  // straight behind
    v->TargetY = 20;
    w.tick();
    // The heading turns by at most 0.2 a tick here, while the unit keeps flying along its old
    // heading.
    EXPECT_FLOAT_EQ(v->Angle, 0.2f);
    w.tick();
    EXPECT_FLOAT_EQ(v->Angle, 0.4f);
    EXPECT_GT(v->X, 80.0f);  // still flying along its heading
}

TEST(Separation, PushesApartByHalfTheOverlap) {
    World w(100, 100, 2);
    auto* a = w.unit(1, 50, 50);
    auto* b = w.unit(2, 50, 50);
    w.tick();  // both registered, nothing pushed yet: b was not listed during a's move
    a->X = b->X = 50;
    a->Y = b->Y = 50;
    a->Cooldown = 100;
    b->Active = false;  // only the unit in the move pass pushes
    w.tick();
    // a moves by 0.049995 on each axis, toward lower X and Y, and b moves by the same amount
    // toward higher X, so equal shares of the push go to each.
    EXPECT_FLOAT_EQ(a->X, static_cast<float>(50 - 0.049995));
    EXPECT_FLOAT_EQ(b->X, static_cast<float>(50 + 0.049995));
    EXPECT_FLOAT_EQ(a->Y, a->X);
    // Radius 0.5 at 1.5 apart: nothing. Radius 1.5 at 2.5: overlap, but beyond the query.
    struct Case {
        float radius, distance;
    };
    // The sums of radii are 1.0 against 1.5 apart, and 3.0 against 2.5 apart.
    for (const Case c : {Case{0.5f, 1.5f}, Case{1.5f, 2.5f}}) {
        World v(100, 100, 1);
        v.type()->Radius = c.radius;
        auto* p = v.unit(1, 20, 20);
        auto* q = v.unit(1, 20 + c.distance, 20);
        v.tick();
        v.tick();
        EXPECT_EQ(p->X, 20.0f);
        EXPECT_EQ(q->X, 20 + c.distance);
    }
}

TEST(Firing, FirstFoundEnemyDecidesAndShotsHome) {
    World w(100, 100, 3);
    w.type()->Weapons[0].Range = 6;
    w.type()->Weapons[0].CoolDown = 3;
    w.type()->Weapons[0].Shots[0].ArmorDamage.Damage = 7;
    auto* shooter = w.unit(1, 50, 50);
    auto* ally = w.unit(1, 51, 50);
    auto* enemy = w.unit(3, 54, 50);
    (void)ally;
    w.tick();                                    // nothing listed yet while the shooter moved
    EXPECT_EQ(w.g().Engine->GetCount(), 3 + 1);  // the enemy fired at the listed shooter
    w.tick();
    ASSERT_GE(w.g().Engine->GetCount(), 5);
    // Item 4 is the shooter's shot from the second tick, after the three units and the enemy's
    // shot.
    auto* shot = dynamic_cast<TShot*>(w.g().Engine->GetItem(4));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->TargetId, enemy->Id);
    EXPECT_EQ(shot->Player, 1);
    EXPECT_EQ(shot->ArmorDamage.Damage, 1.0f);  // forced in the shared descriptor
    EXPECT_EQ(w.type()->Weapons[0].Shots[0].ArmorDamage.Damage, 1.0f);
    EXPECT_EQ(shooter->Cooldown, 3);
    EXPECT_EQ(w.g().Players[1]->EventPriority, 2);
    // x 52 lies midway between the shooter at 50 and the enemy at 54.
    EXPECT_EQ(w.g().Players[1]->EventX, 52);
    // The shot flies one unit a tick and hits when strictly closer than one.
    const float before = enemy->Energy;
    w.tick();
    EXPECT_FLOAT_EQ(shot->X, 51.0f);
    for (int i = 0; i < 3; ++i) w.tick();
    EXPECT_LT(enemy->Energy, before);
}

TEST(Firing, DeadEnemyFoundFirstBlocksFiring) {
    World w(100, 100, 3);
    auto* shooter = w.unit(1, 50, 50);
    auto* live = w.unit(3, 53, 50);
    auto* dead = w.unit(2, 53, 52);
    live->Active = dead->Active = false;  // keep them from shooting back
    w.tick();
    live->Active = dead->Active = true;
    w.tick();
    dead->Alive = false;
    dead->DeathCountdown = 100;
    dead->Active = live->Active = false;
    shooter->Cooldown = 0;
    const int before = w.g().Engine->GetCount();
    w.tick();
    // The shooter does not go on to the live enemy, and its cooldown stays unset.
    EXPECT_EQ(w.g().Engine->GetCount(), before);  // player 2 comes first: no shot
    EXPECT_EQ(shooter->Cooldown, 0);
    // A type without a weapon never fires.
    World unarmed(100, 100, 2);
    unarmed.type()->Weapons.clear();
    unarmed.unit(1, 10, 10);
    unarmed.unit(2, 11, 10);
    for (int i = 0; i < 3; ++i) unarmed.tick();
    EXPECT_EQ(unarmed.g().Engine->GetCount(), 2);
}

TEST(Shots, LostTargetEndsTheShotWithoutEffect) {
    World w(100, 100, 2);
    auto* a = w.unit(1, 10, 10);
    auto* b = w.unit(2, 20, 10);
    TShot* s = NewObject<TShot>(a, b, 1.0f, TDamageValues{1}, TDamageValues{});
    a->Active = false;
    b->Kill();
    w.g().Dead();
    w.g().Move();
    // With its target freed before its first move, the shot kills itself where it started, at a's
    // X, and deals no damage.
    EXPECT_TRUE(s->Killed);
    EXPECT_EQ(s->X, 10.0f);
    w.g().Dead();
    EXPECT_EQ(w.g().Engine->GetCount(), 1);
    // Exactly 1.0 away: moves onto the target, hits at the next move.
    auto* t = w.unit(2, 30, 30);
    t->Active = false;
    auto* shot = NewObject<TShot>(a, t, 1.0f, TDamageValues{1}, TDamageValues{});
    shot->X = 29;
    shot->Y = 30;
    w.tick();
    EXPECT_EQ(shot->X, 30.0f);
    EXPECT_EQ(t->Energy, 10.0f);
    w.tick();
    EXPECT_EQ(t->Energy, 9.0f);
}

}  // namespace

namespace {

// Every cell holds 1 + the number of live stamps covering it, or 0/1 when none does, and an
// explored cell never returns to 0: checked against the stamp records while a crowd moves.
TEST(Sight, GridMatchesStampsWhileUnitsMove) {
    World w(60, 50, 2);
    w.type()->SightRange = 4.5f;
    std::vector<TControlledUnit*> units;
    for (int i = 0; i < 24; ++i) {
        auto* u = w.unit(1 + i % 2, 5.0f + (i * 7) % 50, 3.0f + (i * 11) % 44);
        u->Moving = true;
        u->TargetX = 55 - (i * 5) % 50;
        u->TargetY = 45 - (i * 3) % 40;
        // The huge cooldown keeps the two players' units from firing at each other during the run.
        u->Cooldown = 1000000;
        units.push_back(u);
    }
    units[3]->Radius = 0;  // one that is pushed onto the border
    // One explored record per player, indexed as x · (Height + 1) + y; index 0 is unused.
    std::vector<std::uint16_t> seen[3];
    for (int tick = 0; tick < 150; ++tick) {
        if (tick == 60) units[7]->Die();
        if (tick == 80) units[8]->SightRange = 2;
        w.tick();
        for (int p = 1; p <= 2; ++p) {
            TPlayer& player = *w.g().Players[p];
            if (seen[p].empty()) seen[p].assign(player.Visibility.size(), 0);
            for (int x = 0; x <= w.g().Width; ++x)
                for (int y = 0; y <= w.g().Height; ++y) {
                    int k = 0;
                    for (auto* u : units) {
                        // units[7] is skipped from tick 60 on without reading it, because its
                        // death leads to it being freed.
                        if (u == units[7] && tick >= 60) continue;  // freed
                        if (u->Player != p || !u->Alive || x >= w.g().Width || y >= w.g().Height)
                            continue;
                        const double r = u->StampedRange;
                        const int dx = x - u->StampedCellX, dy = y - u->StampedCellY;
                        // A stamp covers a cell inside the square of half-side r around the
                        // stamped cell and inside the circle, with r² widened by 1.00001 and
                        // compared as a float. For example, r = 4.5 gives about 20.25, which
                        // admits (4,2) at 20.
                        if (std::abs(dx) <= r && std::abs(dy) <= r &&
                            dx * dx + dy * dy <= static_cast<float>(r * r * 1.00001))
                            ++k;
                    }
                    const std::uint16_t v = player.VisibilityAt(x, y);
                    auto& was = seen[p][static_cast<std::size_t>(x * (w.g().Height + 1) + y)];
                    if (k > 0) {
                        ASSERT_EQ(v, k + 1) << tick << " " << x << "," << y;
                    } else {
                        ASSERT_LE(v, 1) << tick << " " << x << "," << y;
                        ASSERT_EQ(v, was ? 1 : 0) << tick << " " << x << "," << y;
                    }
                    was = was || v > 0;
                }
        }
    }
}

}  // namespace
