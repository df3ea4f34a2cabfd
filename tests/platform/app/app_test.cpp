/*
 * Tests the application layer's dialogs and error reporting without showing any window: a modal
 * hook gets each dialog in place of its modal loop, inspects the QMessageBox or QFileDialog and
 * ends it with a chosen result, which the tested call then sees. Each test holds its hook in a
 * HookScope, so the hook lives only as long as that test. Covered are the translation of filter
 * strings into Qt name filters, Guarded and replaceable exception handlers, the error box's
 * full-stop rule, plain-text display and the file dialog's settings and returned choice.
 */
#include <gtest/gtest.h>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/core/errors.h"
#include "tests/support/temp_dir.h"

namespace {

// Installs a modal hook for one test and removes it afterwards.
struct HookScope {
    explicit HookScope(vxapp::ModalHook hook) { vxapp::SetModalHook(std::move(hook)); }
    // An empty hook is set on leaving, so a later dialog is not answered by a lambda whose
    // captured locals are already gone.
    ~HookScope() { vxapp::SetModalHook({}); }
};

// Pairs are split on "|" into description and pattern, and patterns on ";". "*.*" becomes "(*)",
// several patterns are joined by a space, a description without a pattern gets "(*)", and one that
// already holds its pattern in parentheses gets nothing added. An empty string gives no filters.
TEST(NameFilters, TranslatesClassLibraryFilters) {
    const struct {
        std::string filter;
        std::vector<std::string> expected;
    } cases[] = {
        {"Maps (*.cdm)|*.cdm|Alle Dateien|*.*", {"Maps (*.cdm)", "Alle Dateien (*)"}},
        {"Texte|*.txt;*.log", {"Texte (*.txt *.log)"}},
        {"Ohne Muster", {"Ohne Muster (*)"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(vxapp::NameFilters(c.filter), c.expected) << c.filter;
}

TEST(ExceptionEvent, StandardErrorBoxShowsTheMessageAndTheHandlerCanBeReplaced) {
    std::vector<std::string> shown;
    HookScope hook([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        shown.push_back(box.text().toStdString());
        // Ending the box with Ok lets the call that showed it return.
        box.done(QMessageBox::Ok);
    });

    bool after = false;
    // The open error is shown with a full stop added. The thrown int is no std::exception and is
    // shown as the unknown-exception text. Neither escapes Guarded, so the test reaches the next
    // line.
    vxapp::Guarded([] { throw EFOpenError("x.cdm"); });
    vxapp::Guarded([] { throw 42; });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(shown, (std::vector<std::string>{"Datei x.cdm kann nicht geöffnet werden.",
                                               "Unbekannte Ausnahme."}));

    std::string logged;
    // SetExceptionHandler returns the handler it replaces; it is put back on the next line so the
    // standard box is used again.
    auto previous = vxapp::SetExceptionHandler([&](const std::exception& e) { logged = e.what(); });
    vxapp::Guarded([] { throw std::runtime_error("Lesefehler"); });
    vxapp::SetExceptionHandler(previous);
    EXPECT_EQ(logged, "Lesefehler");
    EXPECT_EQ(shown.size(), 2u);  // the replaced handler showed nothing
}

// The standard error box adds a full stop when the message's last character sorts after ".".
TEST(ExceptionEvent, StandardErrorBoxEndsTheMessageWithAFullStopByItsRule) {
    // '!', ',', '-' and ')' all sort before '.', so those messages stay as they are, while '7',
    // '/', a letter and 'ü' get the stop. An empty message stays empty.
    const struct {
        std::string message, shown;
    } cases[] = {
        {"Lesefehler", "Lesefehler."},
        {"Fehler 7", "Fehler 7."},
        {"Pfad /", "Pfad /."},  // '/' sorts after '.'
        {"nicht möglich: ü", "nicht möglich: ü."},
        {"schon da.", "schon da."},
        {"Achtung!", "Achtung!"},
        {"Liste a, b,", "Liste a, b,"},
        {"Bereich 1-", "Bereich 1-"},
        {"(x)", "(x)"},
        {"", ""},
    };
    std::vector<std::string> shown;
    HookScope hook([&](QDialog& dialog) {
        shown.push_back(dynamic_cast<QMessageBox&>(dialog).text().toStdString());
        dialog.accept();
    });
    for (const auto& c : cases) {
        shown.clear();
        vxapp::ShowException(c.message);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.message;
    }
}

// Texts that look like markup are shown as they are, not rendered.
TEST(MessageBoxes, ShowTheirTextAsWritten) {
    const std::string text = "a=<b>fett</b>, b=&lt;i&gt;";
    std::vector<std::string> shown;
    HookScope hook([&](QDialog& dialog) {
        // The message box's own text label, found by its object name, shows whether the text is
        // rendered as plain text.
        const auto* label = dialog.findChild<QLabel*>("qt_msgbox_label");
        EXPECT_NE(label, nullptr);
        if (label) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            shown.push_back(label->text().toStdString());
        }
        dialog.accept();
    });
    vxapp::ShowMessage(text);
    vxapp::ShowException(text);
    // ShowMessage adds nothing, while ShowException adds a full stop because ';' sorts after '.'.
    // The "&lt;" entity is kept as written as well.
    EXPECT_EQ(shown, (std::vector<std::string>{text, text + "."}));
}

TEST(FileDialog, ConfiguresTheRealDialogAndReturnsTheChoice) {
    vxtest::TempDir dir;
    const std::string existing = dir.write("a.cdm", "x").string();
    // One configuration is shared by both dialogs, so only the kind and the options differ between
    // them.
    const auto configure = [](vxapp::TFileDialog& d, unsigned options) {
        d.Title = "Map öffnen";
        d.Filter = "Maps (*.cdm)|*.cdm|Alle Dateien|*.*";
        d.DefaultExt = "cdm";
        d.Options = options;
    };
    using D = vxapp::TFileDialog;

    vxapp::TFileDialog open(D::Kind::Open, "OpenDialog1");
    // ofFileMustExist is expected to give the ExistingFile mode, and ofEnableSizing the size grip.
    configure(open, D::ofFileMustExist | D::ofEnableSizing);
    {
        HookScope hook([&](QDialog& dialog) {
            auto& fd = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(fd.objectName(), "OpenDialog1");
            EXPECT_EQ(fd.windowTitle(), "Map öffnen");
            EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(fd.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(fd.nameFilters(), (QStringList{"Maps (*.cdm)", "Alle Dateien (*)"}));
            EXPECT_EQ(fd.defaultSuffix(), "cdm");
            EXPECT_TRUE(fd.isSizeGripEnabled());
            fd.selectFile(QString::fromStdString(existing));
            dialog.accept();  // through QDialog: the file dialog's own override is protected
        });
        ASSERT_TRUE(open.Execute(nullptr));
        EXPECT_EQ(open.FileName, existing);
    }

    vxapp::TFileDialog save(D::Kind::Save, "SaveDialog1");
    // ofOverwritePrompt is expected to leave DontConfirmOverwrite off.
    configure(save, D::ofOverwritePrompt);
    {
        HookScope hook([&](QDialog& dialog) {
            auto& fd = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(fd.testOption(QFileDialog::DontConfirmOverwrite));
            // A name typed without an extension gets the default one.
            fd.selectFile(QString::fromStdString((dir.path() / "neu").string()));
            dialog.accept();  // through QDialog: the file dialog's own override is protected
        });
        ASSERT_TRUE(save.Execute(nullptr));
        EXPECT_EQ(save.FileName, (dir.path() / "neu.cdm").string());
    }
    {
        // The name is cleared first, so the empty result shows that a rejected dialog returns
        // false and writes no name.
        HookScope hook([](QDialog& dialog) { dialog.reject(); });
        save.FileName.clear();
        EXPECT_FALSE(save.Execute(nullptr));
        EXPECT_EQ(save.FileName, "");
    }
}

}  // namespace
