/*
 * Implements the test helpers declared in the header. DialogScript installs a modal hook for as
 * long as it lives: the hook records every dialog the editor shows, closes message boxes with Ok,
 * and hands other dialogs the answers queued by ChooseFile, Cancel or Answer, in order. EditorTest
 * opens the editor window over a temporary folder and drives its menu actions. Each answer must be
 * queued before the action that opens its dialog is triggered.
 */
#include "tests/editor/editor_fixture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <fstream>
#include <sstream>

#include "editor/paint_box.h"
#include "platform/app/dialogs.h"
#include "platform/core/program_folder.h"

namespace edtest {

DialogScript::DialogScript() {
    vxapp::SetModalHook([this](QDialog& dialog) {
        SeenDialog entry{dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), {}};
        // Message boxes keep their text and never use up a queued answer, so queued file choices
        // stay in order around any errors or messages.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            entry.text = box->text().toStdString();
            seen.push_back(entry);
            box->done(QMessageBox::Ok);
            return;
        }
        seen.push_back(entry);
        // With nothing queued, the dialog is rejected instead of left open, so an unexpected file
        // dialog cancels rather than stalling the test.
        if (answers_.empty()) {
            dialog.reject();
            return;
        }
        // The answer is popped before it runs, so a dialog opened from inside that answer takes
        // the next queued answer.
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer(dialog);
    });
}

DialogScript::~DialogScript() {
    // The hook captures this object, so it is replaced before the members it uses are destroyed.
    vxapp::SetModalHook({});
}

void DialogScript::ChooseFile(const std::filesystem::path& file) {
    answers_.push_back([file](QDialog& dialog) {
        // This assumes the dialog is a QFileDialog, so queue it only for Open and Save dialogs.
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(file.string()));
        dialog.accept();
    });
}

void DialogScript::Cancel() {
    answers_.push_back([](QDialog& dialog) { dialog.reject(); });
}

void DialogScript::Answer(std::function<void(QDialog&)> answer) {
    answers_.push_back(std::move(answer));
}

std::vector<std::string> DialogScript::Errors() const {
    std::vector<std::string> texts;
    for (const SeenDialog& d : seen)
        if (d.name == "ErrorBox") texts.push_back(d.text);
    return texts;
}

std::vector<std::string> DialogScript::Messages() const {
    std::vector<std::string> texts;
    for (const SeenDialog& d : seen)
        if (d.name == "MessageBox") texts.push_back(d.text);
    return texts;
}

std::string ReadFixture(const std::string& name) {
    return vxtest::readFile(std::filesystem::path(VX_EDITOR_FIXTURES) / name);
}

std::filesystem::path ShippedCatalogue() {
    return std::filesystem::path(ProgramFolder()) / "Object_Properties.xml";
}

void EditorTest::Start(const char* catalogue) {
    // With a null catalogue only the empty program folder is made, and the form starts without a
    // catalogue beside it.
    if (catalogue) dir.write("program/Object_Properties.xml", catalogue);
    dir.mkdir("program");
    form = std::make_unique<cindrel::TForm1>((dir.path() / "program").string() + "/");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void EditorTest::StartShipped() {
    form = std::make_unique<cindrel::TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void EditorTest::OpenMap(const std::string& bytes, const std::string& name) {
    dialogs.ChooseFile(dir.write("maps/" + name, bytes));
    form->Oeffnen1->trigger();
}

std::string EditorTest::SaveAs(const std::string& name) {
    const std::filesystem::path file = dir.path() / "out" / name;
    std::filesystem::create_directories(file.parent_path());
    dialogs.ChooseFile(file);
    form->Speichernunter1->trigger();
    // The dialog may have added the default extension.
    const std::filesystem::path written = form->FileName;
    // When nothing was written, a marker text is returned instead of an error, so a cancelled or
    // refused save shows up in the comparison.
    return std::filesystem::exists(written) ? vxtest::readFile(written) : "(not written)";
}

void EditorTest::Click(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(form->Box, button, modifiers, QPoint(x, y));
}

}  // namespace edtest
