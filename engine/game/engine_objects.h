#pragma once
// The objects of the world: every one a direct child of the game's sprite engine.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/game/engine_sprite.h"
#include "engine/game/engine_unittypes.h"

class TGame;

// Creates a game object and runs its per-class defaults once it is fully built, so the most
// derived InitDefaults sees the constructor's arguments. A failing InitDefaults destroys the
// half-made object again (an identified object's Id stays used) and passes the failure on.
template <class T, class... Args>
T* NewObject(Args&&... args) {
    T* o = new T(std::forward<Args>(args)...);
    try {
        o->InitDefaults();
    } catch (...) {
        delete o;
        throw;
    }
    return o;
}

class TGameObject : public TSprite {
public:
    TGameObject(TGame* AGame, std::uint8_t APlayer);

    TGame* Game;
    std::uint8_t Player;
    float Radius = 0;

    void DoMove() override {}
    bool InDrawArea() override;
    float GetAlphaZPos() override;
    std::string ClassName() const override { return "TGameObject"; }
    virtual void InitDefaults() {}
    virtual bool IsVisibleTo(std::uint8_t APlayer);
    // The cell value of Floor(X), Floor(Y) in that player's grid, the nearest edge cell for a
    // position off the grid; range error for an unknown player.
    std::uint16_t CellVisibility(std::uint8_t APlayer) const;
};

class TIdentifiedObject : public TGameObject {
public:
    TIdentifiedObject(TGame* AGame, std::uint8_t APlayer);
    ~TIdentifiedObject() override;

    std::int32_t Id;
    bool Selected = false;

    void DoAlphaDraw() override;
    void DoMove() override { Selected = false; }
    bool NeedsAlphaDraw() override { return Selected; }
    std::string GetDescription() override;
    std::string ClassName() const override { return "TIdentifiedObject"; }
};

// A sector rectangle, all bounds inclusive.
struct TSectorRect {
    std::int32_t Left, Top, Right, Bottom;
};

class TRegisteredObject : public TIdentifiedObject {
public:
    using TIdentifiedObject::TIdentifiedObject;
    ~TRegisteredObject() override;

    // The next object of the same sector list (registered before this one), nil at the end;
    // the previous one (registered after it), nil at the head.
    TRegisteredObject* NextInSector() const;
    TRegisteredObject* PrevInSector() const;
    std::int32_t SectorX = 0;
    std::int32_t SectorY = 0;
    // Slot in the cell's array, which holds the list tail first; -1 while not registered.
    std::int32_t SectorIndex = -1;

    void Register();
    void Unregister();
    void UpdateSector();
    void DoMove() override;
    std::string ClassName() const override { return "TRegisteredObject"; }
};

class Tunit : public TRegisteredObject {
public:
    using TRegisteredObject::TRegisteredObject;

    float StampedRange = 0;
    std::int32_t StampedCellX = 0;
    std::int32_t StampedCellY = 0;
    std::uint8_t StampedPlayer = 0;
    float Energy = 0;
    bool Alive = false;
    std::int32_t DeathCountdown = 0;
    float SightRange = 0;

    void InitDefaults() override;
    void Hit(float Damage, float Power);
    void Die() override;
    void DoMove() override;
    void UpdateSight();
    void StampSight(std::int8_t Delta);
    std::string ClassName() const override { return "Tunit"; }

private:
    // Moves the current stamp to another centre cell in one pass over both circles; false
    // (nothing done) when a single pass would not be cheaper.
    bool ShiftStamp(std::int32_t CellX, std::int32_t CellY);
};

class TControlledUnit : public Tunit {
public:
    TControlledUnit(TGame* AGame, std::uint8_t APlayer, TUnitTypeDescriptor* AType);

    bool Moving = false;
    double TargetX = 0, TargetY = 0;
    std::int32_t Cooldown = 0;
    TUnitTypeDescriptor* TypeDescriptor;
    // Roll in radians; follows the type's bank amplitude, which no unit file sets (always 0).
    float Bank = 0;

    void InitDefaults() override;
    void DoMove() override;
    void DoDraw() override;
    std::string ClassName() const override { return "TControlledUnit"; }

private:
    void Separate();
    void Fire();
};

class TShot : public TGameObject {
public:
    TShot(TControlledUnit* AShooter, Tunit* ATarget, float ASpeed, const TDamageValues& AArmor,
          const TDamageValues& AShield);

    TDamageValues ArmorDamage;
    TDamageValues ShieldDamage;
    std::int32_t TargetId;

    void DoMove() override;
    void DoDraw() override;
    std::string ClassName() const override { return "TShot"; }
};

using TColor3f = std::array<float, 3>;

class TNebula : public TGameObject {
public:
    TNebula(TGame* AGame, std::uint8_t APlayer) : TGameObject(AGame, APlayer) {}

    TColor3f Color{};
    TColor3f TargetColor{};
    float DriftX = 0, DriftY = 0;
    float DriftTargetX = 0, DriftTargetY = 0;
    std::int32_t ColorSteps = 0;
    std::int32_t DriftSteps = 0;
    TColor3f BaseColor{};
    float ColorVariation = 0;

    void DoMove() override;
    void DoAlphaDraw() override;
    float GetAlphaZPos() override;
    bool NeedsAlphaDraw() override { return true; }
    bool IsVisibleTo(std::uint8_t APlayer) override { return CellVisibility(APlayer) > 0; }
    std::string ClassName() const override { return "TNebula"; }
};

class TExplosion : public TGameObject {
public:
    TExplosion(TGame* AGame, std::uint8_t APlayer) : TGameObject(AGame, APlayer) {}

    std::int32_t Frame = 0;

    void InitDefaults() override;
    void DoMove() override;
    void DoAlphaDraw() override;
    bool NeedsAlphaDraw() override { return true; }
    std::string ClassName() const override { return "TExplosion"; }
};

class TCrystalMoon : public TIdentifiedObject {
public:
    TCrystalMoon(TGame* AGame, std::uint8_t APlayer) : TIdentifiedObject(AGame, APlayer) {}

    void InitDefaults() override;
    void DoMove() override;
    void DoDraw() override;
    void DoAlphaDraw() override;
    bool NeedsAlphaDraw() override { return true; }
    bool IsVisibleTo(std::uint8_t APlayer) override { return CellVisibility(APlayer) > 0; }
    std::string ClassName() const override { return "TCrystalMoon"; }
};
