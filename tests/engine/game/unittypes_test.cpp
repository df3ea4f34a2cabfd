/*
 * Checks how unit type descriptors are read from an XML document: which values are strict and
 * throw, which fall back to 0, how degrees and flags convert, and which file is picked. The
 * fixture's Read wraps one unit element in a Units root and builds the descriptor from the root's
 * first child. Failure turns a thrown Exception into its message, or "no failure" when reading
 * succeeds. The number helpers are tested on their own, and the shipped file is checked for values
 * a playable game needs.
 */
#include "engine/game/engine_unittypes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/data_folders.h"
#include "platform/core/program_folder.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;

// The root of a document parsed from Bytes; the document lives as long as the fixture.
class UnitTypesTest : public ::testing::Test {
protected:
    TECXMLParser doc;
    TXMLItem& Root(const std::string& bytes) {
        doc.LoadFromBytes(bytes);
        return doc.Root();
    }
    TUnitTypeDescriptor Read(const std::string& unitElement) {
        return TUnitTypeDescriptor(Root("<Units>" + unitElement + "</Units>").Items(0));
    }
    std::string Failure(const std::string& unitElement) {
        try {
            Read(unitElement);
        } catch (const Exception& e) {
            return e.Message();
        }
        return "no failure";
    }
};

// An Engine element with valid values, added wherever a test needs the strict engine values
// present.
const std::string Engine = R"(<Engine Speed="0.2" Acc="0.01" DeAcc="0.02" RotSpeed="180"/>)";

TEST_F(UnitTypesTest, ReadsEveryValueOfAUnitElement) {
    const TUnitTypeDescriptor t = Read(R"(
        <unit name="Falke" RADIUS=" 0.5 " SightRange="1e1" Energy="12.5" MaxEnergy="-3" Detector="1">
          <build Time="200" Ore="50" Crystal="7" Crew="2" Officiers="1"/>
          <Engine Speed="0.25" Acc="0.01" DeAcc="0.02" RotSpeed="180"/>
          <Note Range="nonsense"/>
          <WEAPON Range="6" CoolDown="255" WhileFlying="1" Freedom="89">
            <Shot Speed="1.5" Delay="3" Graphic="Graphics\Shots\a.img" class="LASER">
              <ArmorDamage Damage="1" Power="2" SplashDamage="3" SplashPower="4" SplashRadius="5"/>
              <shielddamage Damage="6" Power="7" SplashDamage="8" SplashPower="9" SplashRadius="10"/>
            </Shot>
            <Other/>
            <shot class="StaticHitPlace"/>
          </WEAPON>
          <Weapon Range="-2" CoolDown="0" WhileFlying="01" Freedom="0"/>
        </unit>)");
    // Element and attribute names match regardless of letter case (RADIUS, WEAPON, shielddamage),
    // spaces around " 0.5 " are accepted, and 1e1 reads as 10.
    EXPECT_EQ(t.Name, "Falke");
    EXPECT_FLOAT_EQ(t.Radius, 0.5f);
    EXPECT_FLOAT_EQ(t.SightRange, 10);
    EXPECT_FLOAT_EQ(t.Energy, 12.5f);
    EXPECT_EQ(t.MaxEnergy, -3);
    EXPECT_TRUE(t.Detector);
    EXPECT_EQ(std::vector<std::int32_t>({t.Time, t.Ore, t.Crystal, t.Crew, t.Officiers}),
              std::vector<std::int32_t>({200, 50, 7, 2, 1}));
    EXPECT_FLOAT_EQ(t.Speed, 0.25f);
    EXPECT_FLOAT_EQ(t.Acc, 0.01f);
    EXPECT_FLOAT_EQ(t.DeAcc, 0.02f);
    // RotSpeed is written in degrees and stored in radians: 180 gives π.
    EXPECT_EQ(t.RotSpeed, static_cast<float>(Pi));
    EXPECT_EQ(t.BankAmplitude, 0);

    // Only Weapon elements count as weapons and only Shot elements as shots, so Note and Other are
    // skipped, leaving two of each.
    ASSERT_EQ(t.Weapons.size(), 2u);
    const TWeapon& w = t.Weapons[0];
    EXPECT_EQ(w.Range, 6);
    EXPECT_EQ(w.CoolDown, 255);
    EXPECT_TRUE(w.WhileFlying);
    EXPECT_EQ(w.Freedom, static_cast<float>(Pi / 2));  // one degree more than written
    ASSERT_EQ(w.Shots.size(), 2u);
    const TShotDescriptor& s = w.Shots[0];
    EXPECT_EQ(s.ShotClass, TShotClass::scLaser);
    EXPECT_DOUBLE_EQ(s.Speed, 1.5);
    EXPECT_EQ(s.Delay, 3);
    EXPECT_EQ(s.Graphic, "Graphics\\Shots\\a.img");
    EXPECT_EQ(std::vector<float>({s.ArmorDamage.Damage, s.ArmorDamage.Power,
                                  s.ArmorDamage.SplashDamage, s.ArmorDamage.SplashPower,
                                  s.ArmorDamage.SplashRadius, s.ShieldDamage.Damage,
                                  s.ShieldDamage.Power, s.ShieldDamage.SplashDamage,
                                  s.ShieldDamage.SplashPower, s.ShieldDamage.SplashRadius}),
              std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Shot classes match regardless of letter case, so LASER and StaticHitPlace both resolve.
    EXPECT_EQ(w.Shots[1].ShotClass, TShotClass::scStaticHitPlace);

    const TWeapon& second = t.Weapons[1];
    EXPECT_EQ(second.Range, -2);
    EXPECT_EQ(second.CoolDown, 0);
    EXPECT_FALSE(second.WhileFlying);  // only "1" is true
    // Freedom 0 plus the extra degree gives 1°, which is π/180.
    EXPECT_EQ(second.Freedom, static_cast<float>(Pi / 180));
    EXPECT_TRUE(second.Shots.empty());
}

TEST_F(UnitTypesTest, LenientValuesDefaultToZeroAndMissingChildrenJoinTheTree) {
    TXMLItem& root = Root(R"(<Units><U Radius="1" SightRange="2" Energy="much" MaxEnergy="1.5"
        Detector="true">)" +
                          Engine + R"(<weapon Range="1" CoolDown="1" Freedom="0">
        <shot Speed="fast" Delay="x" class="targeting"/></weapon></U><Bare Radius="1"
        SightRange="1">)" +
                          Engine + "</Bare></Units>");
    // ReadUnitTypes builds one descriptor for each child of the root, here U and Bare.
    const auto types = ReadUnitTypes(root);
    ASSERT_EQ(types.size(), 2u);
    const TUnitTypeDescriptor& t = *types[0];
    EXPECT_EQ(t.Name, "");
    // Lenient fields fall back to 0 on text that does not parse: "much" as a decimal and "1.5" as
    // an integer. Detector="true" reads as false.
    EXPECT_EQ(t.Energy, 0);
    EXPECT_EQ(t.MaxEnergy, 0);
    EXPECT_FALSE(t.Detector);
    // A missing Build element gives zero for all five costs.
    EXPECT_EQ(t.Time + t.Ore + t.Crystal + t.Crew + t.Officiers, 0);
    const TShotDescriptor& shot = t.Weapons.at(0).Shots.at(0);
    EXPECT_EQ(shot.Speed, 0);
    EXPECT_EQ(shot.Delay, 0);
    EXPECT_EQ(shot.ArmorDamage.Damage, 0);
    EXPECT_EQ(shot.ShotClass, TShotClass::scTargeting);
    EXPECT_TRUE(types[1]->Weapons.empty());  // a type without weapons loads

    // The lookups added the missing children, as a later save would show.
    EXPECT_EQ(root.Items(0).Items(2).Name(), "Build");
    EXPECT_EQ(root.Items(0).ItemNamed("weapon").Items(0).Count(), 2);  // ArmorDamage, ShieldDamage
}

TEST_F(UnitTypesTest, StrictValuesRangesAndShotClassesFail) {
    const std::string weapon = R"(<Weapon Range="6" CoolDown="15" Freedom="45">)";
    const std::string shot = R"(<Shot class="targeting"/></Weapon>)";
    const std::string unit = R"(<Unit Radius="0.5" SightRange="10">)";
    struct Case {
        std::string element;
        const char* message;
    };
    // Each case breaks one strict rule: a missing or comma-decimal float, a number past its type,
    // a non-integer Range, CoolDown or Delay outside 0 to 255, or a missing or unknown shot class.
    // The shot class message shows the class in lower case, and a missing class and an empty one
    // give different messages.
    const Case cases[] = {
        {unit + "</Unit>", "'' ist kein gültiger Gleitkommawert"},  // no Engine
        {R"(<Unit Radius="0,5" SightRange="10">)" + Engine + "</Unit>",
         "'0,5' ist kein gültiger Gleitkommawert"},
        {R"(<Unit Radius="1">)" + Engine + "</Unit>", "'' ist kein gültiger Gleitkommawert"},
        // A value beyond a double would stop the game at its first tick.
        {R"(<Unit Radius="0.5" SightRange="1e999">)" + Engine + "</Unit>",
         "'1e999' ist kein gültiger Gleitkommawert"},
        {unit + R"(<Engine Speed="1" Acc="1" DeAcc="1" RotSpeed="fast"/></Unit>)",
         "'fast' ist kein gültiger Gleitkommawert"},
        {unit + Engine + R"(<Weapon Range="7.5" CoolDown="1" Freedom="0"/></Unit>)",
         "'7.5' ist kein gültiger Integerwert"},
        {unit + Engine + R"(<Weapon CoolDown="1" Freedom="0"/></Unit>)",
         "'' ist kein gültiger Integerwert"},
        {unit + Engine + R"(<Weapon Range="1" CoolDown="9999999999" Freedom="0"/></Unit>)",
         "'9999999999' ist kein gültiger Integerwert"},
        {unit + Engine + R"(<Weapon Range="1" CoolDown="256" Freedom="0"/></Unit>)",
         "Fehler bei Bereichsprüfung"},
        {unit + Engine + R"(<Weapon Range="1" CoolDown="-1" Freedom="0"/></Unit>)",
         "Fehler bei Bereichsprüfung"},
        {unit + Engine + R"(<Weapon Range="1" CoolDown="1"/></Unit>)",
         "'' ist kein gültiger Gleitkommawert"},
        {unit + Engine + weapon + R"(<Shot Delay="256" class="laser"/></Weapon></Unit>)",
         "Fehler bei Bereichsprüfung"},
        {unit + Engine + weapon + R"(<Shot Delay="-1" class="laser"/></Weapon></Unit>)",
         "Fehler bei Bereichsprüfung"},
        {unit + Engine + weapon + R"(<Shot/></Weapon></Unit>)", "Unknown Shotclass: "},
        {unit + Engine + weapon + R"(<Shot class="Beam"/></Weapon></Unit>)",
         "Unknown Shotclass: beam"},
        {unit + Engine + weapon + R"(<Shot class=""/></Weapon></Unit>)", "Unknown Shotclass: \"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure(c.element), c.message) << c.element;
    // With Engine, Weapon and a targeting shot present, the same unit reads without error.
    EXPECT_EQ(Failure(unit + Engine + weapon + shot + "</Unit>"), "no failure");
}

TEST(UnitTypeNumbers, StrictAndLenientRules) {
    struct IntCase {
        const char* text;
        bool valid;
        std::int32_t value;
    };
    // IntegerOrZero gives the value or 0, and StrictInteger must give the same value or throw
    // EConvertError. An optional sign, decimal digits and the full int32 range are accepted.
    // Surrounding spaces, hex, exponents, a lone sign, empty text and 2147483648 are refused.
    const IntCase ints[] = {
        {"0", true, 0},
        {"+5", true, 5},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"+-5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(IntegerOrZero(c.text), c.value) << c.text;
        if (c.valid) {
            EXPECT_EQ(StrictInteger(c.text), c.value) << c.text;
        } else {
            EXPECT_THROW(StrictInteger(c.text), EConvertError) << c.text;
        }
    }
    // StrictDecimal allows surrounding spaces, exponents and a leading point, but throws on nan
    // and on trailing text. DecimalOrZero gives 0 for the same bad text and for values past a
    // double in either direction.
    EXPECT_EQ(StrictDecimal(" -1.5e1 "), -15);
    EXPECT_EQ(StrictDecimal(".5"), 0.5);
    EXPECT_THROW(StrictDecimal("nan"), EConvertError);
    EXPECT_THROW(StrictDecimal("1.5x"), EConvertError);
    EXPECT_EQ(DecimalOrZero("1.5x"), 0);
    EXPECT_EQ(DecimalOrZero("1e999"), 0);
    EXPECT_EQ(DecimalOrZero("-1e999"), 0);
    EXPECT_EQ(DecimalOrZero("2.25"), 2.25);
}

TEST_F(UnitTypesTest, RootWithoutChildrenGivesNoTypes) {
    // A root that holds only whitespace has no child elements, so the list is empty.
    EXPECT_TRUE(ReadUnitTypes(Root("<Units>  </Units>")).empty());
}

TEST(UnitTypeFile, UserFolderBeforeDataFolderAndMissingFile) {
    vxtest::TempDir tmp;
    tmp.write("Data/Language/DE.lang", "joinfailed=x\r\n");
    const std::string prog = tmp.path().string() + "/";
    InitDataFolders(prog);
    TECXMLParser doc;
    // With no units file in either folder, reading throws EFOpenError.
    EXPECT_THROW(ReadUnitTypeFile(doc), EFOpenError);
    const std::string type =
        R"(<Units><Unit Name="%" Radius="1" SightRange="1">)" + Engine + "</Unit></Units>";
    auto named = [&](const std::string& name) {
        std::string s = type;
        return s.replace(s.find('%'), 1, name);
    };
    tmp.write("Data/Units/Units.vxu", named("shipped"));
    EXPECT_EQ(ReadUnitTypeFile(doc).at(0)->Name, "shipped");
    tmp.write("UserFiles/units/UNITS.vxu", named("own"));
    // Once the user folder holds a units file, that file is read instead of the shipped one.
    EXPECT_EQ(ReadUnitTypeFile(doc).at(0)->Name, "own");
    DoneDataFolders();
}

// The shipped types make a game: ships that fly, see and reach each other, and a first weapon
// with a shot that kills a unit of 10 energy (1.0 per hit) in well under a minute.
TEST(UnitTypeFile, ShippedTypesMakeAGame) {
    TECXMLParser doc;
    doc.LoadFromFile(ProgramFolder() + "Data/Units/Units.vxu");
    const auto types = ReadUnitTypes(doc.Root());
    ASSERT_FALSE(types.empty());
    for (const auto& t : types) {
        SCOPED_TRACE(t->Name);
        EXPECT_GT(t->Radius, 0);
        EXPECT_LE(t->Radius, 1);  // neighbours are pushed apart within 2 cells
        EXPECT_GT(t->Speed, 0);
        EXPECT_LE(t->Speed, 1);
        EXPECT_GT(t->Acc, 0);
        EXPECT_GT(t->DeAcc, 0);
        ASSERT_FALSE(t->Weapons.empty());
        const TWeapon& w = t->Weapons[0];
        // Range must cover two radii plus one cell; for example, radius 1 needs range 3.
        EXPECT_GE(w.Range, 2 * t->Radius + 1);  // reaches a neighbour standing apart
        EXPECT_LT(w.Range, t->SightRange);      // sees its target before it can shoot
        EXPECT_GE(w.CoolDown, 1);
        // The check counts 20 ticks a second, so ten hits at CoolDown 60 take exactly the 30
        // second limit.
        EXPECT_LE(10.0 * w.CoolDown / 20, 30);  // ten hits within 30 seconds
        ASSERT_FALSE(w.Shots.empty());
    }
    // The start world's type crosses the 150 cells between two start areas in under a minute.
    EXPECT_LT(150 / types[0]->Speed / 20, 60);
}

}  // namespace
