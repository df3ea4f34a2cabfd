#pragma once
// Unit types: the unit-type file "Units\Units.vxu", one descriptor per child of its root element,
// in file order. The game owns the descriptors; its controlled units keep a pointer to theirs.
//
// Parse rules of the file's values (texts are read by the XML reading rules):
// - strict decimal: ParseFloatDef's syntax; empty or malformed raises the conversion error
//   "'%s' ist kein gültiger Gleitkommawert";
// - decimal or 0: the same syntax, empty or malformed gives 0;
// - strict integer: decimal digits with an optional sign, 32 bits; otherwise
//   "'%s' ist kein gültiger Integerwert";
// - integer or 0: the same syntax, empty or malformed gives 0;
// - flag: true exactly for the text "1".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_document.h"

// Damage a shot deals, to armour or to shields. All decimal or 0.
struct TDamageValues {
    float Damage = 0, Power = 0, SplashDamage = 0, SplashPower = 0, SplashRadius = 0;
};

// The attribute "class" of a shot, lower-cased: "targeting", "statictargeting", "laser",
// "hitplace", "statichitplace".
enum class TShotClass : std::uint8_t {
    scTargeting = 0,
    scStaticTargeting = 1,
    scLaser = 2,
    scHitPlace = 3,
    scStaticHitPlace = 4
};

// A "shot" child of a weapon.
struct TShotDescriptor {
    TDamageValues ArmorDamage;                       // child ArmorDamage
    TDamageValues ShieldDamage;                      // child ShieldDamage
    double Speed = 0;                                // decimal or 0
    std::uint8_t Delay = 0;                          // integer or 0, 0..255 (range error outside)
    std::string Graphic;                             // text
    TShotClass ShotClass = TShotClass::scTargeting;  // "Unknown Shotclass: " for other words
};

// A "weapon" child of a unit element.
struct TWeapon {
    float Range = 0;            // strict integer: firing radius in map cells
    std::uint8_t CoolDown = 0;  // strict integer, 0..255 (range error outside): ticks per shot
    bool WhileFlying = false;   // flag
    float Freedom = 0;          // strict decimal in degrees, stored as (value + 1) / 180 * pi
    std::vector<TShotDescriptor> Shots;
};

class TUnitTypeDescriptor {
public:
    // All zero, no weapons.
    TUnitTypeDescriptor() = default;
    // Reads one unit element. Missing children (Build, Engine, ArmorDamage, ShieldDamage) are
    // looked up the XML way, so they are added empty to AItem's tree. Raises the conversion
    // error of a strict value, the range error for CoolDown or Delay outside 0..255, and
    // "Unknown Shotclass: " followed by the lower-cased class text.
    explicit TUnitTypeDescriptor(TXMLItem& AItem);

    std::string Name;            // attribute, text
    float Radius = 0;            // attribute, strict decimal
    float SightRange = 0;        // attribute, strict decimal
    float Energy = 0;            // attribute, decimal or 0 (units start with 10 whatever it says)
    std::int32_t MaxEnergy = 0;  // attribute, integer or 0
    bool Detector = false;       // attribute, flag
    // Child Build, integer or 0 each.
    std::int32_t Time = 0, Ore = 0, Crystal = 0, Crew = 0, Officiers = 0;
    // Child Engine, strict decimals: map cells per tick, their change per tick, and RotSpeed
    // written in degrees, stored in radians.
    float Speed = 0, Acc = 0, DeAcc = 0, RotSpeed = 0;
    float BankAmplitude = 0;       // no key of the file sets it
    std::vector<TWeapon> Weapons;  // the "weapon" children in document order
};

// Every child of Root, whatever its name, as one unit type, in document order.
std::vector<std::unique_ptr<TUnitTypeDescriptor>> ReadUnitTypes(TXMLItem& Root);
// Loads "Units\Units.vxu", resolved by ResolveDataFile (user folder first), into Document and
// reads its unit types. The file's failures ("Datei %s kann nicht geöffnet werden", EXMLError)
// and those of ReadUnitTypes pass on.
std::vector<std::unique_ptr<TUnitTypeDescriptor>> ReadUnitTypeFile(TECXMLParser& Document);

// The number rules above, for the game's other data files. The strict ones raise the
// conversion error naming Text.
double StrictDecimal(const std::string& Text);
double DecimalOrZero(const std::string& Text);
std::int32_t StrictInteger(const std::string& Text);
std::int32_t IntegerOrZero(const std::string& Text);
