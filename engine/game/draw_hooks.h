#pragma once
// The drawing bodies of the game objects live with the renderer, which fills this table when
// graphics start. The model calls through it, so it builds and ticks with no GL at all; an
// empty entry draws nothing.
class TIdentifiedObject;
class TControlledUnit;
class TShot;
class TNebula;
class TExplosion;
class TCrystalMoon;

struct TObjectDrawHooks {
    void (*SelectionRing)(TIdentifiedObject&) = nullptr;
    void (*ControlledUnit)(TControlledUnit&) = nullptr;
    void (*Shot)(TShot&) = nullptr;
    void (*Nebula)(TNebula&) = nullptr;
    void (*Explosion)(TExplosion&) = nullptr;
    void (*CrystalMoonBody)(TCrystalMoon&) = nullptr;
    void (*CrystalMoonGlow)(TCrystalMoon&) = nullptr;
};

extern TObjectDrawHooks ObjectDrawHooks;
