/*
 * Plain records of a unit type: the type holds its weapons, each weapon its shots, and each shot
 * one set of damage values against armour and one against shields.
 */
#pragma once
// Stand-in for the unit-type records until the unit-type file reader lands; same names and
// fields, so the simulation compiles against either.
#include <cstdint>
#include <string>
#include <vector>

struct TDamageValues {
    float Damage = 0, Power = 0, SplashDamage = 0, SplashPower = 0, SplashRadius = 0;
};

// Each class has an explicit one-byte value, so reordering the names leaves the stored numbers
// unchanged.
enum class TShotClass : std::uint8_t {
    scTargeting = 0,
    scStaticTargeting = 1,
    scLaser = 2,
    scHitPlace = 3,
    scStaticHitPlace = 4
};

struct TShotDescriptor {
    TDamageValues ArmorDamage;
    TDamageValues ShieldDamage;
    double Speed = 0;
    std::uint8_t Delay = 0;
    std::string Graphic;
    TShotClass ShotClass = TShotClass::scTargeting;
};

struct TWeapon {
    float Range = 0;
    // A single byte, so 0 to 255.
    std::uint8_t CoolDown = 0;
    bool WhileFlying = false;
    float Freedom = 0;
    std::vector<TShotDescriptor> Shots;
};

class TUnitTypeDescriptor {
public:
    std::string Name;
    float Radius = 0, SightRange = 0, Energy = 0;
    std::int32_t MaxEnergy = 0;
    bool Detector = false;
    std::int32_t Time = 0, Ore = 0, Crystal = 0, Crew = 0, Officiers = 0;
    float Speed = 0, Acc = 0, DeAcc = 0, RotSpeed = 0;
    float BankAmplitude = 0;
    std::vector<TWeapon> Weapons;
};
