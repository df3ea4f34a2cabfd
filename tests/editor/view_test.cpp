// The map view: nebulae drawn as circles, repaints and paints after a click.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdlib>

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

// What the window shows of the view now, read from the window's backing store without painting
// anything: what a restore after a minimise would show again.
QImage OnScreen(cindrel::TForm1& form) {
    const QPoint at = form.Box->mapTo(&form, QPoint(0, 0));
    return form.screen()
        ->grabWindow(form.winId(), at.x(), at.y(), form.Box->width(), form.Box->height())
        .toImage();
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

// Nothing but the open itself: no click, no resize, no repaint asked for by the test.
TEST_F(ViewTest, AnOpenedMapIsShownWithoutAnyOtherEvent) {
    StartShipped();
    const QColor background = form->Panel2->palette().color(QPalette::Window);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return OnScreen(*form).pixelColor(100, 100) == background; }));
    OpenMap(R"(<Map><Objects><Nebula X="10" Y="10" Radius="5" Type="acid"/></Objects></Map>)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(*form).pixelColor(100, 100) == kBlue; }))
        << "the opened map is not drawn";
    EXPECT_EQ(OnScreen(*form).pixelColor(100, 49), background);

    // A file that could not be read fully has replaced the map all the same: the view must not
    // go on showing the map before it.
    OpenMap(R"(<Map><Objects><Nebula X="30" Y="10" Radius="5" Type="destructive"/></Objects>)",
            "broken.cdm");
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    ASSERT_NE(Repainted(*form).pixelColor(100, 100), kBlue);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return OnScreen(*form).pixelColor(100, 100) == Repainted(*form).pixelColor(100, 100);
    })) << "the map before the broken file is still shown";
}

TEST_F(ViewTest, AClickDrawsOverWhatIsShownAndARepaintStartsAfresh) {
    StartShipped();
    const QColor background = form->Panel2->palette().color(QPalette::Window);
    const auto shown = [&](int x, int y) { return form->Box->Shown().pixelColor(x, y); };
    OpenMap(R"(<Map><Objects><Nebula X="10" Y="10" Radius="5" Type="acid"/></Objects></Map>)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(100, 100) == kBlue; }));

    // The nebula moves in the map; the view shows it where it was until it paints again.
    form->XML.Root().ItemNamed("Objects").Items(0).Params().SetValue("X", "30");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(300, 100), background);
    // The click's paint draws the map over the present picture without clearing it.
    Click(600, 400, Qt::RightButton);
    EXPECT_EQ(shown(100, 100), kBlue);
    EXPECT_EQ(shown(300, 100), kBlue);
    // A repaint that the system asks for starts again from the plain background.
    form->Box->repaint();
    EXPECT_EQ(shown(100, 100), background);
    EXPECT_EQ(shown(300, 100), kBlue);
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

// At whatever device pixel ratio the desktop gives (the suite runs this case again at 2): the
// view counts Qt's logical pixels, a nebula is drawn where a click places and selects it, and
// its edges are drawn at the screen's own resolution.
TEST_F(ViewTest, ANebulaIsDrawnWhereClicksPlaceAndSelectIt) {
    StartShipped();
    const qreal ratio = form->Box->devicePixelRatioF();
    if (const char* expected = std::getenv("VX_EXPECT_RATIO")) {
        ASSERT_EQ(ratio, std::atof(expected));
    }
    form->Nebel1->trigger();
    Click(203, 157);
    TXMLItem& objects = form->XML.Root().ItemNamed("Objects");
    ASSERT_EQ(objects.Count(), 1);
    TXMLItem& nebula = objects.Items(0);
    EXPECT_EQ(nebula.Params().Values("X"), "20");
    EXPECT_EQ(nebula.Params().Values("Y"), "16");       // 15.7 rounds up
    ASSERT_EQ(nebula.Params().Values("Radius"), "10");  // the catalogue's: 100 view pixels

    const QImage shown = Repainted(*form);
    ASSERT_EQ(shown.size(), form->Box->size() * ratio);
    const QColor background = form->Panel2->palette().color(QPalette::Window);
    // Around the centre (200, 160): inside and just outside the circle of 100, on both axes
    // and the diagonal.
    const struct {
        int dx, dy;
        bool inside;
    } cases[] = {{0, 0, true},    {97, 0, true},   {0, -97, true}, {-70, -70, true},
                 {103, 0, false}, {0, 103, false}, {72, 72, false}};
    for (const auto& c : cases) {
        const int x = 200 + c.dx, y = 160 + c.dy;
        const QColor colour = shown.pixelColor(QPointF(x * ratio, y * ratio).toPoint());
        EXPECT_EQ(colour, c.inside ? kBlue : background) << "drawn at " << x << ", " << y;
        form->SelectedObject = nullptr;
        Click(x, y);
        EXPECT_EQ(form->SelectedObject, c.inside ? &nebula : nullptr)
            << "selected at " << x << ", " << y;
    }

    // Sharp: above a ratio of 1 the outline steps by device pixels, so some block of ratio x
    // ratio device pixels on it is not of one colour.
    const int step = static_cast<int>(ratio);
    if (step < 2) return;
    int mixed = 0;
    for (int y = 50 * step; y < 270 * step; y += step)
        for (int x = 90 * step; x < 310 * step; x += step) {
            const QRgb first = shown.pixel(x, y);
            bool same = true;
            for (int j = 0; j < step; ++j)
                for (int i = 0; i < step; ++i) same = same && shown.pixel(x + i, y + j) == first;
            mixed += !same;
        }
    EXPECT_GT(mixed, 0) << "the circle is drawn at logical resolution and scaled up";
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
