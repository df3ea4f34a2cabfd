// Selection in the view and the property panel built from the catalogue.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <clocale>
#include <cstdlib>

#include "editor/editor_numbers.h"
#include "tests/editor/editor_fixture.h"

namespace edtest {
namespace {

const char* const kCatalogue = R"(<Catalogue>
  <General><X default="0"/><Y default="0"/><Radius default="3"/></General>
  <Nebula>
    <Radius default="10" description="Radius"/>
    <Type default="acid" description="Typ" Values="a=acid, d=destructive" type="enum"/>
  </Nebula>
  <Start><Radius description="Radius"/><Player description="Spieler" Values="1=Eins, 2=Zwei"/></Start>
  <Ore><Amount description="Menge"/><Bad-Name description="Kaputt"/><Rest description="Rest"/></Ore>
  <Moon><Size description="Größe"/><size description="Noch einmal"/></Moon>
</Catalogue>)";

// Nebula at pixel (100, 100) with radius 50, start at (120, 100) with radius 30, an asteroid
// whose kind has no group, and a lower-case "nebula" at (300, 100) with radius 20.
const char* const kMap = R"(<Map><Objects>
  <Nebula X="10" Y="10" Radius="5" Type="destructive"/>
  <Start X="12" Y="10" Radius="3" Player="2"/>
  <Asteroid X="40" Y="40" Radius="2"/>
  <nebula X="30" Y="10" Radius="2" Type="acid"/>
</Objects></Map>)";

struct Row {
    std::string label;
    QPoint labelAt;
    std::string control;
    QPoint controlAt;
    std::string text;
};

using PanelTest = EditorTest;

// The rows of the panel, in creation order.
std::vector<Row> Rows(const QWidget& panel) {
    std::vector<Row> rows;
    for (QObject* child : panel.children()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            rows.push_back({label->text().toStdString(), label->pos(), {}, {}, {}});
        } else if (auto* widget = qobject_cast<QWidget*>(child)) {
            if (rows.empty()) rows.emplace_back();
            Row& row = rows.back();
            row.control = widget->objectName().toStdString();
            row.controlAt = widget->pos();
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                row.text = edit->text().toStdString();
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                row.text = combo->currentText().toStdString();
        }
    }
    return rows;
}

TEST_F(PanelTest, SelectedNebulaShowsAnEditAndAnEnumComboWithTheRawListInAMessageBox) {
    Start(kCatalogue);
    OpenMap(kMap);
    Click(100, 60);  // inside the nebula only
    ASSERT_NE(form->SelectedObject, nullptr);
    EXPECT_EQ(form->SelectedObject->Name(), "Nebula");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"a=acid, d=destructive"});

    auto* radius = Control<QLineEdit>("Radius");
    auto* type = Control<QComboBox>("Type");
    ASSERT_TRUE(radius && type);
    EXPECT_EQ(radius->geometry(), QRect(8, 24, 150, radius->sizeHint().height()));
    EXPECT_EQ(radius->text(), "5");
    EXPECT_EQ(type->geometry().topLeft(), QPoint(8, 64));
    EXPECT_EQ(type->width(), 150);
    EXPECT_FALSE(type->isEditable());  // "enum": a fixed list
    ASSERT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(0), "acid");
    EXPECT_EQ(type->itemText(1), "destructive");
    EXPECT_EQ(type->currentText(), "destructive");

    const std::vector<Row> rows = Rows(*form->Properties);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Radius");
    EXPECT_EQ(rows[0].labelAt, QPoint(8, 8));
    EXPECT_EQ(rows[1].label, "Typ");
    EXPECT_EQ(rows[1].labelAt, QPoint(8, 48));
    EXPECT_EQ(form->PropertyTop, 80);

    // Editing the panel does not reach the map.
    radius->setText("99");
    EXPECT_EQ(form->SelectedObject->Params().Values("Radius"), "5");
}

TEST_F(PanelTest, OverlappingObjectsBuildThePanelForEachAndKeepTheLast) {
    Start(kCatalogue);
    OpenMap(kMap);
    Click(110, 100);  // inside the nebula and the start position
    EXPECT_EQ(form->SelectedObject->Name(), "Start");
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"a=acid, d=destructive", "1=Eins, 2=Zwei"}));
    const std::vector<Row> rows = Rows(*form->Properties);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].control, "Radius");
    EXPECT_EQ(rows[0].text, "3");
    EXPECT_EQ(rows[1].label, "Spieler");
    EXPECT_EQ(rows[1].control, "Player");
    EXPECT_EQ(rows[1].controlAt, QPoint(8, 64));
    auto* player = Control<QComboBox>("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isEditable());  // no "enum" type: the value may be typed
    EXPECT_EQ(player->currentText(), "2");
}

// A fixed list cannot show a value it does not hold: it shows none rather than its first entry.
TEST_F(PanelTest, AFixedListShowsNoEntryForAValueNotInIt) {
    Start(kCatalogue);
    OpenMap(R"(<Map><Objects><Nebula X="10" Y="10" Radius="5" Type="plain"/>
                <Nebula X="40" Y="10" Radius="5"/><Nebula X="70" Y="10" Radius="5" Type="acid"/>
                </Objects></Map>)");
    for (const auto& [x, expected] : {std::pair{100, ""}, {400, ""}, {700, "acid"}}) {
        Click(x, 100);
        auto* type = Control<QComboBox>("Type");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->currentText().toStdString(), expected) << x;
        EXPECT_EQ(type->currentIndex(), type->findText(expected)) << x;
    }
}

TEST_F(PanelTest, ClicksOnTheEdgeOrBesideHitNothingAndKeepThePanel) {
    Start(kCatalogue);
    OpenMap(kMap);
    Click(100, 60);
    TXMLItem* selected = form->SelectedObject;
    dialogs.Clear();
    Click(150, 100);  // exactly on the nebula's edge and on the start position's edge
    Click(600, 10);   // far from everything
    Click(100, 100, Qt::RightButton);
    EXPECT_EQ(form->SelectedObject, selected);
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(Rows(*form->Properties).size(), 2u);
}

TEST_F(PanelTest, KindsWithoutAGroupGetAnEmptyPanelAndLowerCaseNamesFindTheirGroup) {
    Start(kCatalogue);
    OpenMap(kMap);
    Click(100, 60);
    Click(400, 400);  // the asteroid
    EXPECT_EQ(form->SelectedObject->Name(), "Asteroid");
    EXPECT_TRUE(form->Properties->children().isEmpty());
    EXPECT_EQ(form->PropertyTop, 0);
    // The lookup left an empty group in the catalogue in memory.
    const TXMLItem& catalogue = form->XML_ObjectProperties.Root();
    EXPECT_EQ(catalogue.Items(catalogue.Count() - 1).Name(), "Asteroid");

    Click(305, 100);  // the lower-case "nebula" is selectable
    EXPECT_EQ(form->SelectedObject->Name(), "nebula");
    EXPECT_EQ(Rows(*form->Properties).size(), 2u);
}

TEST_F(PanelTest, LabelsShowTheirDescriptionAsWritten) {
    Start(R"(<Catalogue><Ore><Amount description="&lt;b&gt;Menge&lt;/b&gt; &amp; mehr"/></Ore>
             </Catalogue>)");
    OpenMap(R"(<Map><Objects><Ore X="5" Y="5" Radius="1"/></Objects></Map>)");
    Click(50, 50);
    const auto* label = form->Properties->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "<b>Menge</b> & mehr");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);  // not rendered as bold text
}

TEST_F(PanelTest, InvalidAndDuplicateNamesAreReportedAndTheRowsSoFarStay) {
    Start(kCatalogue);
    OpenMap(R"(<Map><Objects><Ore X="5" Y="5" Radius="1" Amount="7"/>
                <Moon X="20" Y="5" Radius="1"/></Objects></Map>)");
    Click(50, 50);
    EXPECT_EQ(dialogs.Errors(),
              std::vector<std::string>{"''Bad-Name'' ist kein gültiger Komponentenname."});
    std::vector<Row> rows = Rows(*form->Properties);
    ASSERT_EQ(rows.size(), 2u);  // the failing row's label and control stay
    EXPECT_EQ(rows[0].control, "Amount");
    EXPECT_EQ(rows[0].text, "7");
    EXPECT_EQ(rows[1].label, "Kaputt");
    EXPECT_EQ(rows[1].control, "");
    // The build stopped at the failing row.
    EXPECT_EQ(form->PropertyTop, 40);

    dialogs.Clear();
    Click(200, 50);
    EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{
                                    "Eine Komponente mit der Bezeichnung size existiert bereits."});
    rows = Rows(*form->Properties);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].control, "Size");
}

TEST_F(PanelTest, PlacementCopiesDefaultsInPlaceAndAnEmptyDefaultRemoves) {
    Start(kCatalogue);
    form->Nebel1->trigger();
    Click(123, 47);
    form->Startposition1->trigger();
    Click(10, 10);
    const TXMLItem& objects = form->XML.Root().ItemNamed("Objects");
    ASSERT_EQ(objects.Count(), 2);
    const auto attributes = [](const TXMLItem& item) {
        std::string text;
        for (int i = 0; i < item.Params().Count(); ++i)
            text += item.Params().Names(i) + "=" + item.Params().ValueFromIndex(i) + " ";
        return text;
    };
    EXPECT_EQ(objects.Items(0).Name(), "Nebula");
    EXPECT_EQ(attributes(objects.Items(0)), "X=12 Y=5 Radius=10 Type=acid ");
    // No default sets nothing, and takes back the general "Radius".
    EXPECT_EQ(attributes(objects.Items(1)), "X=1 Y=1 ");
    // Placement neither selects nor builds the panel.
    EXPECT_EQ(form->SelectedObject, nullptr);
    EXPECT_TRUE(dialogs.seen.empty());
}

TEST_F(PanelTest, AnEmptyQuotedDefaultGivesTwoQuotationMarks) {
    Start(R"(<C><General/><Ore><Note default=""/><Rest/></Ore></C>)");
    form->Erz1->trigger();
    Click(20, 20);
    const TXMLItem& ore = form->XML.Root().ItemNamed("Objects").Items(0);
    EXPECT_EQ(ore.Params().Values("Note"), "\"\"");
    EXPECT_EQ(ore.Params().IndexOfName("Rest"), -1);
}

TEST_F(PanelTest, OpeningAnotherMapKeepsTheOldRows) {
    Start(kCatalogue);
    OpenMap(kMap);
    Click(100, 60);
    OpenMap("<Map><Objects/></Map>", "other.cdm");
    EXPECT_EQ(form->SelectedObject, nullptr);
    EXPECT_EQ(Rows(*form->Properties).size(), 2u);
    EXPECT_EQ(Control<QLineEdit>("Radius")->text(), "5");
}

// Decimal numbers follow the user's locale.
TEST_F(PanelTest, SelectionReadsDecimalsWithTheLocalesSeparator) {
    Start(kCatalogue);
    OpenMap(R"(<Map><Objects><Asteroid X="10" Y="10" Radius="2,5"/></Objects></Map>)");
    form->DecimalSeparator = ",";
    Click(125, 100);  // exactly on the edge of radius 2.5
    EXPECT_EQ(form->SelectedObject, nullptr);
    Click(124, 100);
    ASSERT_NE(form->SelectedObject, nullptr);

    OpenMap(R"(<Map><Objects><Asteroid X="10" Y="10" Radius="2.5"/></Objects></Map>)", "point.cdm");
    form->DecimalSeparator = ".";
    Click(124, 100);
    ASSERT_NE(form->SelectedObject, nullptr);
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(PanelTest, ANumberNotInTheLocaleFailsTheClickAfterTheObjectsBeforeIt) {
    Start(kCatalogue);
    OpenMap(
        R"(<Map><Objects><Asteroid X="10" Y="10" Radius="3"/><Asteroid X="10" Y="10" Radius="2.5"/>
               <Asteroid X="10" Y="10" Radius="4"/></Objects></Map>)");
    form->DecimalSeparator = ",";
    // The handler stops at the failure, before it resets the cursor.
    form->Box->setCursor(Qt::PointingHandCursor);
    Click(100, 100);
    EXPECT_EQ(dialogs.Errors(),
              std::vector<std::string>{"'2.5' ist kein gültiger Gleitkommawert."});
    // The first object was hit before the failure; the third was never tested.
    ASSERT_NE(form->SelectedObject, nullptr);
    EXPECT_EQ(form->SelectedObject->Params().Values("Radius"), "3");
    EXPECT_EQ(form->Box->cursor().shape(), Qt::PointingHandCursor);

    dialogs.Clear();
    OpenMap(R"(<Map><Objects><Asteroid X="10" Y="10"/></Objects></Map>)", "noradius.cdm");
    Click(100, 100);
    EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"'' ist kein gültiger Gleitkommawert."});
}

// Run by CTest with LC_ALL set (see CMakeLists.txt): the form takes Qt's system locale.
TEST_F(PanelTest, TheSystemLocaleGivesTheSeparator) {
    const char* expected = std::getenv("VX_EXPECT_DECIMAL");
    if (!expected) GTEST_SKIP() << "runs with a chosen locale only";
    // Without its locale the run would fall back to "C" and prove nothing: it fails instead
    // (scripts/install-deps.sh generates the locales).
    const char* name = std::getenv("LC_ALL");
    ASSERT_NE(name, nullptr);
    const locale_t chosen = newlocale(LC_ALL_MASK, name, locale_t{});
    ASSERT_NE(chosen, locale_t{}) << "locale " << name << " is not installed";
    freelocale(chosen);
    Start(kCatalogue);
    EXPECT_EQ(form->DecimalSeparator, expected);
    OpenMap(std::string("<Map><Objects><Asteroid X=\"10\" Y=\"10\" Radius=\"2") + expected +
            "5\"/></Objects></Map>");
    Click(124, 100);
    EXPECT_NE(form->SelectedObject, nullptr);
    EXPECT_TRUE(dialogs.Errors().empty());
}

}  // namespace
}  // namespace edtest
