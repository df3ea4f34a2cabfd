// The window: components, menus, dialogs, opening and saving maps.
#include <sys/resource.h>
#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <csignal>

#include "editor/paint_box.h"
#include "platform/core/program_folder.h"
#include "platform/xml/xml_document.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/odd_files.h"

namespace edtest {
namespace {

using WindowTest = EditorTest;

// Drives the editor window through its actions, key clicks and the fixture's scripted dialogs,
// then checks components, menus, dialogs and the files that opening and saving produce. Each test
// calls StartShipped or Start before touching form. The fixture's dialogs object queues answers
// through ChooseFile and Answer, which the file dialogs opened next take in turn; it also records
// each dialog seen and the text of each error box. Saved output is compared byte for byte with
// fixture files, and the file-kind test puts a different kind of filesystem entry at the
// catalogue's and the map's paths on each round.
TEST_F(WindowTest, HasTheComponentsByTheirNames) {
    StartShipped();
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->size(), QSize(741, 480));
    for (const char* name : {"ToolBar1", "StatusBar1", "Properties", "Panel2", "Box", "ScrollBar1",
                             "ScrollBar2", "MainMenu1"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(form->ToolBar1->height(), 29);
    EXPECT_EQ(form->StatusBar1->height(), 19);
    EXPECT_EQ(form->Properties->width(), 165);
    EXPECT_EQ(form->ScrollBar2->width(), 16);
    EXPECT_EQ(form->ScrollBar1->height(), 16);
    EXPECT_EQ(form->Panel2->frameShadow(), QFrame::Sunken);

    // The view fills the panel but for the scroll bars: right of it the vertical bar, below it
    // the horizontal one.
    const QRect box = form->Box->geometry();
    // QRect::right() is left + width - 1, so "right() + 1" means the bar starts on the first
    // column after the view, with no gap and no overlap.
    EXPECT_EQ(form->ScrollBar2->geometry().left(), box.right() + 1);
    EXPECT_EQ(form->ScrollBar1->geometry().top(), box.bottom() + 1);
    EXPECT_GT(box.width(), 500);
    EXPECT_GT(box.height(), 350);
    // The same inclusive right edge: the property panel starts on the column just after Panel2's
    // last one.
    EXPECT_EQ(form->Properties->geometry().left(), form->Panel2->geometry().right() + 1);
}

TEST_F(WindowTest, MenusCarryTheGermanCaptionsAccessKeysAndShortcuts) {
    StartShipped();
    EXPECT_EQ(form->Datei1->title(), "&Datei");
    EXPECT_EQ(form->Einfgen1->title(), "&Einfügen");
    const struct {
        QAction* action;
        const char* name;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {form->Oeffnen1, "Oeffnen1", "Ö&ffnen", "Ctrl+L"},
        {form->Speichern1, "Speichern1", "&Speichern", "Ctrl+S"},
        {form->Speichernunter1, "Speichernunter1", "Speichern &unter", "Ctrl+Alt+S"},
        {form->Nebel1, "Nebel1", "&Nebel", "Alt+N"},
        {form->Asteroiden1, "Asteroiden1", "&Asteroiden", "Alt+A"},
        {form->Startposition1, "Startposition1", "&Startposition", "Alt+S"},
        {form->Erz1, "Erz1", "&Erz", "Alt+E"},
    };
    // The '&' in each caption marks the access key; a QKeySequence parsed from the string compares
    // equal to the shortcut the action carries.
    for (const auto& item : items) {
        EXPECT_EQ(item.action->objectName(), item.name);
        EXPECT_EQ(item.action->text(), item.caption) << item.name;
        EXPECT_EQ(item.action->shortcut(), QKeySequence(item.shortcut)) << item.name;
    }
    // QMenu::actions() also lists separators, so this exact list means the menu holds these
    // actions in this order and nothing else.
    EXPECT_EQ(form->Datei1->actions(),
              (QList<QAction*>{form->Oeffnen1, form->Speichern1, form->Speichernunter1}));
    EXPECT_EQ(form->Einfgen1->actions(),
              (QList<QAction*>{form->Nebel1, form->Asteroiden1, form->Startposition1, form->Erz1}));
}

TEST_F(WindowTest, ShortcutKeysArmTheKindsAndOpenTheDialogs) {
    StartShipped();
    // Window shortcuts fire only while the window is active, so the keys are sent only after
    // activation is confirmed.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        Qt::Key key;
        const char* kind;
    } arms[] = {{Qt::Key_N, "Nebula"},
                {Qt::Key_A, "Asteroid"},
                {Qt::Key_S, "Start"},
                {Qt::Key_E, "Ore"}};  // Alt+E also is the Insert menu's access key
    for (const auto& arm : arms) {
        // Cleared before each key so that a kind left over from the previous key cannot make the
        // check pass.
        form->PendingKind.clear();
        QTest::keyClick(form.get(), arm.key, Qt::AltModifier);
        EXPECT_EQ(form->PendingKind, arm.kind);
        // Arming a kind also sets the pointing hand over the view, the cue that the next click
        // places an object.
        EXPECT_EQ(form->Box->cursor().shape(), Qt::PointingHandCursor);
    }

    // Ctrl+L is the open shortcut and Ctrl+Alt+S is "Speichern unter", as the menu test checks;
    // dialogs.seen records them in key order.
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // With no file opened or saved yet, "Speichern" asks for the name.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.seen.size(), 3u);
    EXPECT_EQ(dialogs.seen[0].name, "OpenDialog1");
    EXPECT_EQ(dialogs.seen[1].name, "SaveDialog1");
    EXPECT_EQ(dialogs.seen[2].name, "SaveDialog1");
}

TEST_F(WindowTest, FileDialogsAreConfiguredForMaps) {
    StartShipped();
    const QStringList filters{"Maps (*.cdm)", "Alle Dateien (*)"};
    // Answers are taken in the order the dialogs open: the first checks the open dialog, the
    // second the save dialog, matching the two triggers below.
    dialogs.Answer([&](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), "Map öffnen");
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d.nameFilters(), filters);
        EXPECT_EQ(d.defaultSuffix(), "cdm");
        dialog.reject();
    });
    dialogs.Answer([&](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), "Map Speichern");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        // Overwrite confirmation stays on, so the user is asked before an existing map is
        // replaced.
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d.nameFilters(), filters);
        EXPECT_EQ(d.defaultSuffix(), "cdm");
        dialog.reject();
    });
    form->Oeffnen1->trigger();
    form->Speichernunter1->trigger();
    EXPECT_EQ(dialogs.seen.size(), 2u);
    EXPECT_TRUE(dialogs.Errors().empty());
}

// Placement with the shipped catalogue, saved byte for byte: the file the game loads.
TEST_F(WindowTest, PlacedObjectsAreSavedByteForByte) {
    StartShipped();
    form->Nebel1->trigger();
    // Clicks are in view pixels at ten per map unit: 123, 47 gives X 12 and Y 5, since 4.7 rounds
    // up.
    Click(123, 47);
    form->Startposition1->trigger();
    // With Shift held the kind stays armed after placing, so the click at 305, 95 places a second
    // start element.
    Click(250, 150, Qt::LeftButton, Qt::ShiftModifier);  // stays armed
    Click(305, 95);
    form->Asteroiden1->trigger();
    Click(15, 25);
    form->Erz1->trigger();
    Click(4, 3);
    Click(400, 300);  // nothing armed, nothing hit: no change
    // SaveAs returns the bytes of the saved file; they must equal the fixture exactly.
    EXPECT_EQ(SaveAs("placed.cdm"), ReadFixture("placed.cdm"));
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(WindowTest, SavingRightAfterStartWritesAnEmptyMapWithASize) {
    StartShipped();
    EXPECT_EQ(SaveAs("empty"), ReadFixture("empty.cdm"));  // the default extension is added
}

TEST_F(WindowTest, AGameMapKeepsEverythingButCommentsThroughOpenAndSave) {
    StartShipped();
    // The opened game map replaces the whole document; on saving, only its comments are dropped.
    OpenMap(ReadFixture("game_map.vxm"), "game_map.vxm");
    EXPECT_EQ(SaveAs("kept.cdm"), ReadFixture("game_map_saved.cdm"));
    // A stylesheet file never names a stylesheet itself.
    std::string saved = ReadFixture("game_map_saved.cdm");
    // Cuts from the processing instruction up to the indented <Map> line, i.e. the stylesheet line
    // and its line break; "kept.XsL" shows the extension is matched regardless of case.
    saved.erase(saved.find("<?xml-stylesheet"),
                saved.find("  <Map>") - saved.find("<?xml-stylesheet"));
    EXPECT_EQ(SaveAs("kept.XsL"), saved);
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(WindowTest, SpeichernWritesTheFileLastOpenedOrSaved) {
    StartShipped();
    // dir.write returns the written path; opening it through the dialog makes it the file that
    // "Speichern" writes to.
    const std::string opened = dir.write("maps/a.cdm", ReadFixture("game_map.vxm")).string();
    dialogs.ChooseFile(opened);
    form->Oeffnen1->trigger();
    form->Nebel1->trigger();
    // The click at 100, 100 places a nebula at 10, 10, which must appear in the opened file after
    // saving.
    Click(100, 100);
    form->Speichern1->trigger();
    // "Speichern" wrote straight to the opened file, showing no dialog of its own.
    ASSERT_EQ(dialogs.seen.size(), 1u);  // the open dialog only
    EXPECT_NE(vxtest::readFile(opened).find("<Nebula X=\"10\" Y=\"10\""), std::string::npos);

    // After "Speichern unter" the remembered name is b.cdm, so the next "Speichern" writes there
    // and the first file stays as it was.
    const std::string saved = SaveAs("b.cdm");
    form->Nebel1->trigger();
    Click(200, 200);
    form->Speichern1->trigger();
    EXPECT_EQ(dialogs.seen.size(), 2u);
    const std::string again = vxtest::readFile(dir.path() / "out" / "b.cdm");
    EXPECT_NE(again, saved);
    EXPECT_NE(again.find("<Nebula X=\"20\" Y=\"20\""), std::string::npos);
    EXPECT_EQ(vxtest::readFile(opened).find("X=\"20\""), std::string::npos);
}

TEST_F(WindowTest, AMissingCatalogueIsReportedAndTheEditorGoesOn) {
    // Start(nullptr) starts without the shipped catalogue, so no Object_Properties.xml lies beside
    // the program.
    Start(nullptr);
    const std::string path = (dir.path() / "program" / "Object_Properties.xml").string();
    EXPECT_EQ(dialogs.Errors(),
              std::vector<std::string>{"Datei " + path + " kann nicht geöffnet werden."});
    form->Nebel1->trigger();
    Click(55, 65);
    const TXMLItem& placed = form->XML.Root().ItemNamed("Objects").Items(0);
    // Without a catalogue a placed nebula gets only its position, with no Radius or Type defaults.
    ASSERT_EQ(placed.Params().Count(), 2);
    EXPECT_EQ(placed.Params().Names(0), "X");
    EXPECT_EQ(placed.Params().Values("X"), "6");
    EXPECT_EQ(placed.Params().Names(1), "Y");
    EXPECT_EQ(placed.Params().Values("Y"), "6");
}

TEST_F(WindowTest, MapsThatCannotBeOpenedAreReported) {
    StartShipped();
    OpenMap(ReadFixture("game_map.vxm"));
    ASSERT_EQ(form->XML.Root().Name(), "GameMap");
    // Kept to check that a failed open also leaves the remembered file name alone.
    const std::string opened = form->FileName;

    // A file that vanishes between the dialog and the read: the map stays as it was.
    const std::filesystem::path gone = dir.write("maps/gone.cdm", "<Map/>");
    dialogs.Answer([&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(gone.string()));
        dialog.accept();
        // Removed after the dialog accepts but before the editor reads, so the read itself fails.
        std::filesystem::remove(gone);
    });
    form->Oeffnen1->trigger();
    ASSERT_EQ(dialogs.Errors(),
              std::vector<std::string>{"Datei " + gone.string() + " kann nicht geöffnet werden."});
    EXPECT_EQ(form->XML.Root().Name(), "GameMap");
    EXPECT_EQ(form->FileName, opened);

    // A broken file is reported too, and "Speichern" then asks rather than writing over a file.
    OpenMap("<Map><Objects><Nebula X=\"1\"", "broken.cdm");
    // The broken file adds one error to the one from the vanished file.
    EXPECT_EQ(dialogs.Errors().size(), 2u);
    // Empties the seen dialogs and errors so that only the dialog from the next trigger counts.
    dialogs.Clear();
    form->Speichern1->trigger();
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].name, "SaveDialog1");
    EXPECT_EQ(vxtest::readFile(dir.path() / "maps" / "broken.cdm"),
              "<Map><Objects><Nebula X=\"1\"");
}

TEST_F(WindowTest, AMapThatCannotBeWrittenIsReported) {
    StartShipped();
    const std::filesystem::path target = dir.path() / "x.cdm";
    dialogs.ChooseFile(target);
    // The file size limit makes the write fail part way, even for root.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised back to the saved value without
    // privilege.
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    form->Speichernunter1->trigger();
    // Restored straight after the save and before any check, so a failed assertion cannot leave
    // later tests under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Datei " + target.string() +
                                                         " kann nicht erstellt werden."});
    // If the file does exist, the size of what remains is printed to help diagnosis.
    EXPECT_FALSE(std::filesystem::exists(target)) << vxtest::readFile(target).size();
    // The folder must be empty: no target, no partial file and no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0)
        << "no temporary file is left behind";
    // A failed save does not become the remembered file name.
    EXPECT_TRUE(form->FileName.empty());
}

TEST_F(WindowTest, TheSaveDialogRefusesANameInAMissingFolder) {
    StartShipped();
    const std::filesystem::path missing = dir.path() / "no" / "such" / "x.cdm";
    const std::filesystem::path good = dir.path() / "x.cdm";
    dialogs.ChooseFile(missing);
    dialogs.ChooseFile(good);
    form->Speichernunter1->trigger();
    // The dialog refuses the first name with a message box and then opens again, taking the second
    // scripted name.
    ASSERT_EQ(dialogs.seen.size(), 3u);
    EXPECT_EQ(dialogs.seen[0].name, "SaveDialog1");
    EXPECT_EQ(dialogs.seen[1].name, "MessageBox");
    // Qt's dialog reads a name in a missing folder relative to its own folder; the message
    // names the folder as the dialog understood it.
    const std::string text = dialogs.seen[1].text;
    const std::string tail =
        "no/such\nDer Pfad ist nicht vorhanden.\nÜberprüfen Sie, ob der richtige Pfad angegeben "
        "wurde.";
    // Only the tail is compared because the message begins with the dialog's own folder; min keeps
    // substr in range when the text is shorter than the tail, and the comparison then fails.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail);
    EXPECT_EQ(dialogs.seen[2].name, "SaveDialog1");
    EXPECT_EQ(form->FileName, good.string());
    EXPECT_TRUE(std::filesystem::exists(good));
    // Refusing the name created no folders along the missing path.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

TEST_F(WindowTest, AValueBeyondIso88591RefusesTheSaveAndLeavesTheFile) {
    StartShipped();
    OpenMap(R"(<Map><Objects><Nebula X="1" Y="2" Radius="3" Type="acid"/></Objects></Map>)");
    const std::filesystem::path target = dir.path() / "kept.cdm";
    const std::string before = "the old map";
    dir.write("kept.cdm", before);
    // The euro sign has no ISO-8859-1 code; the value is set in the document directly, not through
    // the panel.
    form->XML.Root().ItemNamed("Objects").Items(0).Params().SetValue("Type", "5 €");
    dialogs.Answer([&](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        d.setOption(QFileDialog::DontConfirmOverwrite);  // the user has said yes to replacing
        d.selectFile(QString::fromStdString(target.string()));
        dialog.accept();
    });
    form->Speichernunter1->trigger();
    EXPECT_EQ(dialogs.Errors(),
              std::vector<std::string>{"Der Wert \"5 €\" des Attributs Type von <Nebula> enthält "
                                       "Zeichen außerhalb von ISO-8859-1 und kann nicht "
                                       "gespeichert werden."});
    // The value is checked before the target is touched, so the old contents survive.
    EXPECT_EQ(vxtest::readFile(target), before);
    EXPECT_NE(form->FileName, target.string());
}

// A click selects by every element's Radius: the shipped game maps give their start elements one.
TEST_F(WindowTest, ShippedGameMapsOpenAndTakeClicks) {
    StartShipped();
    for (const char* map : {"Kleinmond", "Zwillinge", "Orionarm"}) {
        SCOPED_TRACE(map);
        const std::filesystem::path file =
            std::filesystem::path(ProgramFolder()) / "Data" / "Maps" / (std::string(map) + ".vxm");
        OpenMap(vxtest::readFile(file), std::string(map) + ".vxm");
        // 600, 600 in view pixels is 60, 60 on the map.
        Click(600, 600);  // a start element at (60, 60)
        EXPECT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
        ASSERT_NE(form->SelectedObject, nullptr);
        EXPECT_EQ(form->SelectedObject->Name(), "Start");
        // Cleared so that errors and dialogs from one map do not count against the next.
        dialogs.Clear();
    }
}

// The catalogue beside the program and a map the user opens (changed between the dialog and the
// read, as a dialog shows only files), as every kind of thing that may stand at their names.
TEST_F(WindowTest, OnlyRegularFilesWithinTheBoundAreRead) {
    using vxtest::TFileKind;
    const std::string catalogue =
        "<Catalogue><Nebula><Radius default=\"10\"/></Nebula></Catalogue>";
    const std::filesystem::path catalogueFile = dir.path() / "program" / "Object_Properties.xml";
    const std::filesystem::path mapFile = dir.path() / "maps" / "odd.cdm";
    // No error for a regular file, the size message for one over the bound, and the open-failure
    // message for every other kind.
    const auto expected = [](TFileKind kind, const std::filesystem::path& file) {
        if (kind == TFileKind::Regular) return std::vector<std::string>{};
        if (kind == TFileKind::OverBound)
            return std::vector<std::string>{"XML-Fehler in " + file.string() +
                                            ": größer als 8 MiB."};
        return std::vector<std::string>{"Datei " + file.string() + " kann nicht geöffnet werden."};
    };
    for (const TFileKind kind : vxtest::AllFileKinds) {
        SCOPED_TRACE(vxtest::KindName(kind));
        // PutFileKind puts an entry of this kind at the catalogue's path, with the parser's
        // MaxFileSize as the bound for the size kinds.
        vxtest::PutFileKind(catalogueFile, kind, TECXMLParser::MaxFileSize, catalogue);
        // The old window is destroyed so that Start builds a new one, which reads the catalogue
        // again.
        form.reset();
        dialogs.Clear();
        const auto started = vxtest::WatchedRead("editor catalogue", kind, [&] { Start(nullptr); });
        // The editor must report a bad catalogue in an error box rather than throw out of
        // start-up.
        EXPECT_FALSE(started.Raised) << started.Message;
        vxtest::PrintRow(
            "editor catalogue", kind,
            {!dialogs.Errors().empty(), dialogs.Errors().empty() ? "" : dialogs.Errors().front()});
        EXPECT_EQ(dialogs.Errors(), expected(kind, catalogueFile));
        EXPECT_EQ(form->XML_ObjectProperties.Root().Name(),
                  kind == TFileKind::Regular ? "Catalogue" : "");

        dialogs.Clear();
        // A plain map is written first so the dialog has an existing file to select; the answer
        // swaps it for this kind after accepting.
        dir.write("maps/odd.cdm", "<Map/>");
        dialogs.Answer([&](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(mapFile.string()));
            dialog.accept();
            vxtest::PutFileKind(mapFile, kind, TECXMLParser::MaxFileSize, "<Opened/>");
        });
        const auto opened =
            vxtest::WatchedRead("editor map", kind, [&] { form->Oeffnen1->trigger(); });
        EXPECT_FALSE(opened.Raised) << opened.Message;
        vxtest::PrintRow(
            "editor map", kind,
            {!dialogs.Errors().empty(), dialogs.Errors().empty() ? "" : dialogs.Errors().front()});
        EXPECT_EQ(dialogs.Errors(), expected(kind, mapFile));
        // For any kind other than a regular file, the document is left with a root that has no
        // name.
        EXPECT_EQ(form->XML.Root().Name(), kind == TFileKind::Regular ? "Opened" : "");
        // remove_all clears whatever this kind left at the map's name, so the next kind starts
        // fresh.
        std::filesystem::remove_all(mapFile);
    }
}

}  // namespace
}  // namespace edtest
