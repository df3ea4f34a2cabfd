/*
 * Turns the unit-type XML into descriptors. ReadUnitTypeFile loads the file, and ReadUnitTypes
 * builds one TUnitTypeDescriptor per root child. Each constructor reads its attributes, its Build
 * and Engine children, then every weapon child with its shot children, using the helpers in the
 * anonymous namespace. Values follow four number rules: the strict ones raise a conversion error,
 * and the others give 0.
 */
#include "engine/game/engine_unittypes.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/data_folders.h"
#include "foundation/helpers.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;

// Decimal digits with an optional sign that fit 32 bits.
bool ParseInteger(std::string_view s, std::int32_t& value) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Digits must follow the optional sign at once, so "-", "+-1" and " 5" all fail.
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    std::uint64_t magnitude = 0;
    // Parsed unsigned into 64 bits. Overflow of those bits fails through ec, and any character
    // after the digits fails through end.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // The negative side allows one more: "-2147483648" passes with magnitude 2^31, while
    // "2147483648" fails.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) return false;
    // Negated in 64 bits, so -2^31 is formed without overflow before the narrowing.
    value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                               : static_cast<std::int64_t>(magnitude));
    return true;
}

std::uint8_t ToByte(std::int32_t value) {
    // A value outside 0..255 raises the range error, so "256" fails the load instead of wrapping.
    return checked::narrow<std::uint8_t>(value);
}

bool Flag(const std::string& text) {
    // Only an exact match counts, so "true", "01" and " 1" all read false.
    return text == "1";
}

double DegreesToRadians(double degrees) {
    return degrees / 180 * Pi;
}

TDamageValues ReadDamage(TXMLItem& item) {
    const TXMLParams& p = item.Params();
    TDamageValues d;
    d.Damage = static_cast<float>(DecimalOrZero(p.Values("Damage")));
    d.Power = static_cast<float>(DecimalOrZero(p.Values("Power")));
    d.SplashDamage = static_cast<float>(DecimalOrZero(p.Values("SplashDamage")));
    d.SplashPower = static_cast<float>(DecimalOrZero(p.Values("SplashPower")));
    d.SplashRadius = static_cast<float>(DecimalOrZero(p.Values("SplashRadius")));
    return d;
}

TShotClass ReadShotClass(const std::string& text) {
    // The index of each word is its TShotClass value, so this list must keep the enum's order.
    static constexpr std::string_view Words[] = {"targeting", "statictargeting", "laser",
                                                 "hitplace", "statichitplace"};
    // Lower-cased first, so "Laser" and "LASER" both match.
    const std::string word = LowerCase(text);
    for (std::size_t i = 0; i < std::size(Words); ++i)
        if (word == Words[i]) return static_cast<TShotClass>(i);
    throw Exception("Unknown Shotclass: " + word);
}

TShotDescriptor ReadShot(TXMLItem& item) {
    TShotDescriptor shot;
    shot.ArmorDamage = ReadDamage(item.ItemNamed("ArmorDamage"));
    shot.ShieldDamage = ReadDamage(item.ItemNamed("ShieldDamage"));
    const TXMLParams& p = item.Params();
    shot.Speed = DecimalOrZero(p.Values("Speed"));
    // A malformed Delay reads 0, but a number outside 0..255 still raises the range error.
    shot.Delay = ToByte(IntegerOrZero(p.Values("Delay")));
    shot.Graphic = p.Values("Graphic");
    shot.ShotClass = ReadShotClass(p.Values("class"));
    return shot;
}

TWeapon ReadWeapon(TXMLItem& item) {
    TWeapon weapon;
    const TXMLParams& p = item.Params();
    // Range is a strict integer, so "12.5" raises the conversion error even though the field is a
    // float.
    weapon.Range = static_cast<float>(StrictInteger(p.Values("Range")));
    weapon.CoolDown = ToByte(StrictInteger(p.Values("CoolDown")));
    weapon.WhileFlying = Flag(p.Values("WhileFlying"));
    // One degree more than written.
    weapon.Freedom = static_cast<float>(DegreesToRadians(StrictDecimal(p.Values("Freedom")) + 1));
    for (int i = 0; i < item.Count(); ++i)
        if (LowerCase(item.Items(i).Name()) == "shot")
            weapon.Shots.push_back(ReadShot(item.Items(i)));
    return weapon;
}

}  // namespace

double StrictDecimal(const std::string& Text) {
    // NaN serves as the default to mark failure, since 0 or any other number could be a real
    // value.
    const long double value = ParseFloatDef(Text, std::numeric_limits<long double>::quiet_NaN());
    if (std::isnan(value)) throw EConvertError::InvalidFloat(Text);
    return static_cast<double>(value);
}

double DecimalOrZero(const std::string& Text) {
    return static_cast<double>(ParseFloatDef(Text, 0));
}

std::int32_t StrictInteger(const std::string& Text) {
    std::int32_t value = 0;
    if (!ParseInteger(Text, value)) throw EConvertError::InvalidInteger(Text);
    return value;
}

std::int32_t IntegerOrZero(const std::string& Text) {
    std::int32_t value = 0;
    return ParseInteger(Text, value) ? value : 0;
}

TUnitTypeDescriptor::TUnitTypeDescriptor(TXMLItem& AItem) {
    const TXMLParams& p = AItem.Params();
    Name = p.Values("Name");
    // Strict values raise at once, so one bad Radius or SightRange stops the whole file read.
    Radius = static_cast<float>(StrictDecimal(p.Values("Radius")));
    SightRange = static_cast<float>(StrictDecimal(p.Values("SightRange")));
    Energy = static_cast<float>(DecimalOrZero(p.Values("Energy")));
    MaxEnergy = IntegerOrZero(p.Values("MaxEnergy"));
    Detector = Flag(p.Values("Detector"));

    const TXMLParams& build = AItem.ItemNamed("Build").Params();
    Time = IntegerOrZero(build.Values("Time"));
    Ore = IntegerOrZero(build.Values("Ore"));
    Crystal = IntegerOrZero(build.Values("Crystal"));
    Crew = IntegerOrZero(build.Values("Crew"));
    Officiers = IntegerOrZero(build.Values("Officiers"));

    const TXMLParams& engine = AItem.ItemNamed("Engine").Params();
    Speed = static_cast<float>(StrictDecimal(engine.Values("Speed")));
    Acc = static_cast<float>(StrictDecimal(engine.Values("Acc")));
    DeAcc = static_cast<float>(StrictDecimal(engine.Values("DeAcc")));
    // RotSpeed 90 is stored as pi / 2, about 1.571.
    RotSpeed = static_cast<float>(DegreesToRadians(StrictDecimal(engine.Values("RotSpeed"))));

    // Weapons keep document order, so a weapon's index is its position among the weapon children.
    for (int i = 0; i < AItem.Count(); ++i)
        if (LowerCase(AItem.Items(i).Name()) == "weapon")
            Weapons.push_back(ReadWeapon(AItem.Items(i)));
}

std::vector<std::unique_ptr<TUnitTypeDescriptor>> ReadUnitTypes(TXMLItem& Root) {
    std::vector<std::unique_ptr<TUnitTypeDescriptor>> types;
    // Reserved for every child, since each one becomes a type whatever its name.
    types.reserve(static_cast<std::size_t>(Root.Count()));
    for (int i = 0; i < Root.Count(); ++i)
        types.push_back(std::make_unique<TUnitTypeDescriptor>(Root.Items(i)));
    return types;
}

std::vector<std::unique_ptr<TUnitTypeDescriptor>> ReadUnitTypeFile(TECXMLParser& Document) {
    // The document belongs to the caller, so the parsed tree stays with it after the types are
    // read.
    Document.LoadFromFile(ResolveDataFile("Units\\Units.vxu"));
    return ReadUnitTypes(Document.Root());
}
