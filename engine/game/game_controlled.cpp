// Controlled units (flight, separation, firing) and the homing shots they fire.
#include <cmath>

#include "engine/game/draw_hooks.h"
#include "engine/game/engine_game.h"
#include "foundation/helpers.h"

TControlledUnit::TControlledUnit(TGame* AGame, std::uint8_t APlayer, TUnitTypeDescriptor* AType)
    : Tunit(AGame, APlayer), TypeDescriptor(AType) {}

// The descriptor must exist before its sight range and radius are copied; a unit created without
// one throws here.
void TControlledUnit::InitDefaults() {
    Tunit::InitDefaults();
    if (!TypeDescriptor) throw Exception("ControlledUnit create without TypeDescriptor");
    SightRange = TypeDescriptor->SightRange;
    Radius = TypeDescriptor->Radius;
}

void TControlledUnit::DoDraw() {
    if (ObjectDrawHooks.ControlledUnit) ObjectDrawHooks.ControlledUnit(*this);
}

// One tick of a living unit: accelerate and steer toward the target, land on it on arrival, push
// apart from neighbours, count down the cooldown and fire, then run the base move. A dead unit
// only runs the base move.
void TControlledUnit::DoMove() {
    if (!Alive) {
        Tunit::DoMove();
        return;
    }
    const TUnitTypeDescriptor& type = *TypeDescriptor;
    const double a = AngleToPoint(TargetX, TargetY);
    const double dx = TargetX - X;
    const double dy = TargetY - Y;
    const double d = std::sqrt(dx * dx + dy * dy);

    if (Moving) {
        Speed = Speed + type.Acc;
        if (Speed > type.Speed) Speed = type.Speed;
        // Caps speed by the braking curve sqrt(2·d·DeAcc), so the unit can still stop at the
        // target. With DeAcc 0.5 and 4 units left, speed is at most 2.
        Speed = static_cast<float>(std::min<double>(Speed, std::sqrt(2.0 * d * type.DeAcc)));
    }
    // Arrival happens when this tick's step would reach or pass the target. The unit is placed
    // exactly on it, stops, and reports event 1 there.
    if (Moving && d <= Speed) {
        Moving = false;
        Speed = 0;
        X = static_cast<float>(TargetX);
        Y = static_cast<float>(TargetY);
        Game->PlayerAt(Player).ReportEvent(1, 5, X, Y);
    }
    if (Moving) {
        TurnTo(a, 0.2);
        const double amplitude = type.BankAmplitude;
        const double diff = NormalizeAngle(a - Angle);
        // Bank leans toward the side of the remaining turn at full amplitude and levels when the
        // heading matches within 0.0001. Each tick's step is a tenth of the amplitude.
        const double bankTarget = std::fabs(diff) < 0.0001 ? 0.0
                                  : diff > 0               ? amplitude
                                                           : -amplitude;
        Bank = static_cast<float>(TurnTowards(Bank, bankTarget, 0.1 * amplitude));
        MoveForward(Speed);
    }
    Separate();
    if (Cooldown > 0) --Cooldown;
    // A unit with no target in range leaves Cooldown at 0, so it tries again every tick.
    if (Cooldown == 0) Fire();
    Tunit::DoMove();
}

// Pushes this unit and each overlapping object found within 2 apart, each by half the overlap
// along the line between them. Radii 1 and 1 at distance 1.5 move each by 0.25. The small added
// terms keep two objects at the same point from dividing by zero.
void TControlledUnit::Separate() {
    TRegisteredObject* o = nullptr;
    while (Game->FindInCircle(o, 0xFFFF, X, Y, 2.0)) {
        if (o == this) continue;
        const double ox = o->X - static_cast<double>(X);
        const double oy = o->Y - static_cast<double>(Y);
        const double d = std::sqrt(ox * ox + oy * oy) + 0.0001;
        const double reach = static_cast<double>(Radius) + o->Radius;
        if (reach >= d) {
            const double px = (ox + 0.00001) / d * (reach - d) / 2;
            const double py = (oy + 0.00001) / d * (reach - d) / 2;
            X = static_cast<float>(X - px);
            Y = static_cast<float>(Y - py);
            o->X = static_cast<float>(o->X + px);
            o->Y = static_cast<float>(o->Y + py);
        }
    }
}

void TControlledUnit::Fire() {
    // A type without a weapon or shot never fires.
    if (TypeDescriptor->Weapons.empty() || TypeDescriptor->Weapons.front().Shots.empty()) return;
    TWeapon& weapon = TypeDescriptor->Weapons.front();
    TRegisteredObject* o = nullptr;
    // Every player's bit except the shooter's own.
    const std::uint16_t mask = static_cast<std::uint16_t>(0xFFFFu & ~(1u << Player));
    // Only the first object the search returns is considered. If it is not a living unit, nothing
    // fires this tick.
    if (!Game->FindInCircle(o, mask, X, Y, weapon.Range)) return;
    auto* target = dynamic_cast<Tunit*>(o);
    if (!target || !target->Alive) return;
    // Event 2 is reported at the midpoint between shooter and target.
    Game->PlayerAt(Player).ReportEvent(2, 10, X + (o->X - static_cast<double>(X)) * 0.5,
                                       Y + (o->Y - static_cast<double>(Y)) * 0.5);
    Cooldown = weapon.CoolDown;
    TShotDescriptor& shot = weapon.Shots.front();
    shot.ArmorDamage.Damage = 1.0f;
    // The shot starts at the shooter and flies toward the target at speed 1.
    NewObject<TShot>(this, target, 1.0f, shot.ArmorDamage, shot.ShieldDamage);
}

// Only the target's Id is stored, so the shot looks up its target again on every tick.
TShot::TShot(TControlledUnit* AShooter, Tunit* ATarget, float ASpeed, const TDamageValues& AArmor,
             const TDamageValues& AShield)
    : TGameObject(AShooter->Game, AShooter->Player),
      ArmorDamage(AArmor),
      ShieldDamage(AShield),
      TargetId(ATarget->Id) {
    Speed = ASpeed;
    X = AShooter->X;
    Y = AShooter->Y;
}

void TShot::DoMove() {
    auto* t = static_cast<Tunit*>(Game->ObjectAt(TargetId));
    // A target that can no longer be looked up ends the shot.
    if (!t) {
        Kill();
        return;
    }
    const double dx = t->X - static_cast<double>(X);
    const double dy = t->Y - static_cast<double>(Y);
    const double speed = Speed;
    // The hit is tested before the step: a target closer than one step takes the armor damage, and
    // the shot ends.
    if (dx * dx + dy * dy < speed * speed) {
        t->Hit(ArmorDamage.Damage, ArmorDamage.Power);
        Kill();
        return;
    }
    // The heading follows the flight, so the drawn model points along its path.
    const double direction = AngleTo(*t);
    Angle = static_cast<float>(direction);
    MoveInDirection(Speed, direction);
}

void TShot::DoDraw() {
    if (ObjectDrawHooks.Shot) ObjectDrawHooks.Shot(*this);
}
