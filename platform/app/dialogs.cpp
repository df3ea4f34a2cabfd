#include "platform/app/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <utility>

#include "platform/app/destroy_watch.h"

namespace vxapp {
namespace {

ModalHook& InstalledHook() {
    static ModalHook hook;
    return hook;
}

std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    return std::exchange(InstalledHook(), std::move(hook));
}

int ExecModal(QDialog& dialog) {
    if (InstalledHook()) {
        dialog.setModal(true);
        InstalledHook()(dialog);
        return dialog.result();
    }
    // Destroyed by another X client, the dialog is cancelled, as by its close button; its
    // modal loop would otherwise wait for ever on a window that nobody sees.
    const QPointer<TDestroyWatch> watch = new TDestroyWatch(dialog, [&dialog] { dialog.reject(); });
    const int result = dialog.exec();
    delete watch.data();
    return result;
}

void ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("MessageBox");
    box.setTextFormat(Qt::PlainText);  // shown as written, even when it looks like markup
    ExecModal(box);
}

std::vector<std::string> NameFilters(const std::string& filter) {
    std::vector<std::string> result;
    if (filter.empty()) return result;
    const std::vector<std::string> parts = SplitBars(filter);
    for (size_t i = 0; i < parts.size(); i += 2) {
        const std::string& caption = parts[i];
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string("*");
        // The class library separates patterns with ';', Qt with blanks; "*.*" means any file.
        for (char& c : patterns)
            if (c == ';') c = ' ';
        QStringList list = QString::fromStdString(patterns).split(' ', Qt::SkipEmptyParts);
        for (QString& p : list)
            if (p == "*.*") p = "*";
        const std::string qtPatterns = list.join(' ').toStdString();
        const std::string shown = "(" + qtPatterns + ")";
        if (caption.size() >= shown.size() &&
            caption.compare(caption.size() - shown.size(), shown.size(), shown) == 0)
            result.push_back(caption);
        else
            result.push_back(caption + " " + shown);
    }
    return result;
}

bool TFileDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent, QString::fromStdString(Title));
    dialog.setObjectName(QString::fromStdString(name_));
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
    dialog.setSizeGripEnabled(Options & ofEnableSizing);
    QStringList filters;
    for (const std::string& f : NameFilters(Filter)) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
    if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));

    for (;;) {
        if (ExecModal(dialog) != QDialog::Accepted) return false;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return false;
        // Qt's own dialog accepts a name in a folder that does not exist; the choice is
        // refused with a message and asked for again, as the option demands.
        const QFileInfo info(chosen.first());
        if ((Options & ofPathMustExist) && !info.absoluteDir().exists()) {
            ShowMessage(info.absolutePath().toStdString() +
                        "\nDer Pfad ist nicht vorhanden.\nÜberprüfen Sie, ob der richtige Pfad "
                        "angegeben wurde.");
            dialog.selectFile(chosen.first());
            continue;
        }
        FileName = chosen.first().toStdString();
        return true;
    }
}

}  // namespace vxapp
