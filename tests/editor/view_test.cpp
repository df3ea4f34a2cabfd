// The map view: nebulae drawn as circles, repaints and paints after a click.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "editor/paint_box.h"
#include "tests/editor/editor_fixture.h"

namespace edtest {
namespace {

using ViewTest = EditorTest;

const QColor kBlue(0, 0, 255), kRed(255, 0, 0), kBlack(0, 0, 0);

// What a system repaint shows.
QImage Repainted(cindrel::TForm1& form) {
    return form.Box->grab().toImage();
}

TEST_F(ViewTest, ARepaintShowsThePlainBackgroundAndTheNebulaeInTheirColours) {
    StartShipped();
    OpenMap(R"(<Map><Objects>
      <Nebula X="10" Y="10" Radius="5" Type="acid"/>
      <Nebula X="30" Y="10" Radius="5" Type="destructive"/>
      <Nebula X="50" Y="10" Radius="5" Type="Acid"/>
      <nebula X="10" Y="30" Radius="5" Type="acid"/>
      <Start X="30" Y="30" Radius="5"/>
      <Nebula X="50" Y="30" Radius="1,5" Type="acid"/>
      <Nebula X="10.4" Y="35" Radius="2.5" Type="destructive"/>
      <Nebula X="x" Y="35" Radius="5" Type="acid"/>
      <Nebula X="30" Y="35" Type="acid"/>
    </Objects></Map>)");
    form->DecimalSeparator = ".";
    const QImage shown = Repainted(*form);
    const QColor background = form->Panel2->palette().color(QPalette::Window);
    const QColor buttonFace = form->palette().color(QPalette::Button);

    EXPECT_EQ(shown.pixelColor(100, 100), kBlue);
    EXPECT_EQ(shown.pixelColor(300, 100), kRed);
    EXPECT_EQ(shown.pixelColor(500, 100), buttonFace);  // "Acid" is no colour the view knows
    EXPECT_EQ(shown.pixelColor(100, 300), background);  // lower-case "nebula" is not drawn
    EXPECT_EQ(shown.pixelColor(300, 300), background);  // nor any other kind
    EXPECT_EQ(shown.pixelColor(500, 300), background);  // radius "1,5" is no number here
    // A fractional centre is drawn at its rounded position: 10.4 gives 10.
    EXPECT_EQ(shown.pixelColor(100, 350), kRed);
    EXPECT_EQ(shown.pixelColor(124, 350), kBlack);
    EXPECT_EQ(shown.pixelColor(76, 350), kRed);
    EXPECT_EQ(shown.pixelColor(75, 350), kBlack);
    EXPECT_EQ(shown.pixelColor(300, 350), background);  // no radius: not drawn

    // The outline: a black line inside the box from 50 to 149, as the class library draws it.
    EXPECT_EQ(shown.pixelColor(100, 50), kBlack);
    EXPECT_EQ(shown.pixelColor(100, 149), kBlack);
    EXPECT_EQ(shown.pixelColor(50, 100), kBlack);
    EXPECT_EQ(shown.pixelColor(149, 100), kBlack);
    EXPECT_EQ(shown.pixelColor(100, 49), background);
    EXPECT_EQ(shown.pixelColor(100, 150), background);
    EXPECT_EQ(shown.pixelColor(150, 100), background);
    EXPECT_EQ(shown.pixelColor(100, 51), kBlue);
    EXPECT_EQ(shown.pixelColor(52, 52), background);  // a circle, not a square
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(ViewTest, AClickDrawsOverWhatIsShownAndARepaintStartsAfresh) {
    StartShipped();
    OpenMap(R"(<Map><Objects><Nebula X="10" Y="10" Radius="5" Type="acid"/></Objects></Map>)");
    form->Box->repaint();
    EXPECT_EQ(form->Box->Shown().pixelColor(100, 100), kBlue);

    // Opening does not repaint; the click's paint draws the new map over the old picture.
    OpenMap(
        R"(<Map><Objects><Nebula X="30" Y="10" Radius="5" Type="destructive"/></Objects></Map>)",
        "second.cdm");
    EXPECT_EQ(form->Box->Shown().pixelColor(300, 100),
              form->Panel2->palette().color(QPalette::Window));
    Click(600, 400, Qt::RightButton);
    EXPECT_EQ(form->Box->Shown().pixelColor(100, 100), kBlue);
    EXPECT_EQ(form->Box->Shown().pixelColor(300, 100), kRed);
    // A repaint that the system asks for starts again from the plain background.
    form->Box->repaint();
    EXPECT_EQ(form->Box->Shown().pixelColor(100, 100),
              form->Panel2->palette().color(QPalette::Window));
    EXPECT_EQ(form->Box->Shown().pixelColor(300, 100), kRed);
}

TEST_F(ViewTest, ThePaintAddsAnObjectsElementThatTheNextSaveWrites) {
    StartShipped();
    OpenMap("<Map><Informations><Width>64</Width><Height>64</Height></Informations></Map>");
    Repainted(*form);
    const TXMLItem& root = form->XML.Root();
    ASSERT_EQ(root.Count(), 2);
    EXPECT_EQ(root.Items(1).Name(), "Objects");
    EXPECT_EQ(root.Items(1).Count(), 0);
}

// Saves a picture of the window with several nebulae for people to look at.
TEST_F(ViewTest, Screenshot) {
    StartShipped();
    OpenMap(R"(<Map><Objects>
      <Nebula X="12" Y="10" Radius="8" Type="acid"/>
      <Nebula X="30" Y="14" Radius="11" Type="destructive"/>
      <Nebula X="18" Y="26" Radius="6" Type="acid"/>
      <Nebula X="44" Y="30" Radius="9" Type="plain"/>
      <Nebula X="36" Y="33" Radius="4" Type="acid"/>
      <Nebula X="50" Y="8" Radius="3" Type="destructive"/>
      <Start X="6" Y="34" Radius="1" Player="1"/>
    </Objects></Map>)");
    Click(120, 100);  // select the first nebula: the panel shows its rows
    ASSERT_NE(form->SelectedObject, nullptr);
    // The shipped catalogue's colour list shows the values the view knows.
    auto* type = Control<QComboBox>("Type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), "acid");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"acid=acid, destructive=destructive"});
    const QImage picture = form->grab().toImage();
    QDir().mkpath(VX_SCREENSHOT_DIR);
    const QString file = QString(VX_SCREENSHOT_DIR) + "editor.png";
    ASSERT_TRUE(picture.save(file, "PNG"));
    EXPECT_EQ(picture.size(), QSize(741, 480));
}

}  // namespace
}  // namespace edtest
