#include "shell/interface_lobby.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "control/engine_gamecontrol.h"
#include "foundation/data_folders.h"
#include "platform/app/application.h"
#include "platform/app/destroy_watch.h"
#include "platform/core/errors.h"
#include "shell/game_window.h"
#include "shell/lobby_model.h"
#include "shell/window_geometry.h"

Tlobbyform* lobbyform = nullptr;

namespace {
constexpr int kWidth = 870, kHeight = 600;
}  // namespace

Tlobbyform::Tlobbyform(QWidget* parent) : QWidget(parent) {
    setObjectName("lobbyform");
    setWindowTitle("lobbyform");
    PlaceOuterGeometry(*this, 192, 164, kWidth, kHeight);

    Map = new QComboBox(this);
    Map->setObjectName("Map");
    Map->setEditable(false);  // selection only, no free text
    Map->setGeometry(8, 8, 145, Map->sizeHint().height());

    Start = new QPushButton("Start", this);
    Start->setObjectName("Start");
    Start->setGeometry(8, 208, 75, 25);
    connect(Start, &QPushButton::clicked, this,
            [this] { vxapp::Guarded([this] { StartClick(); }); });

    Messages = new QPlainTextEdit(this);
    Messages->setObjectName("Messages");
    Messages->setGeometry(8, 240, 185, 89);
    Messages->setPlainText("Messages");
    // Peers add lines here: beyond this many the oldest go, so the box never grows without end.
    Messages->setMaximumBlockCount(200);
    // Destroyed by another X client, it closes, which ends the program.
    new vxapp::TDestroyWatch(*this, [this] { close(); });
}

void Tlobbyform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitFrame();
    // Only when the lobby is made visible: a window manager restoring it from a minimise sends
    // a spontaneous show, which must keep the host's choice.
    if (!event->spontaneous()) vxapp::Guarded([this] { FormShow(); });
}

void Tlobbyform::FitFrame() {
    if (!fitted_) fitted_ = FitOuterSize(*this, kWidth, kHeight);
}

void Tlobbyform::FormShow() {
    Map->clear();
    for (const std::string& entry : lobby::LobbyMapEntries(DataPath, UserFilesPath)) {
        // The entry keeps the name's own bytes: one that is not UTF-8 shows lossily but still
        // names its file.
        const QByteArray bytes = QByteArray::fromStdString(entry);
        Map->addItem(QFile::decodeName(bytes), bytes);
    }
    if (Map->currentIndex() < 0 && Map->count() > 0) Map->setCurrentIndex(0);
}

std::string Tlobbyform::MapName() const {
    return Map->currentData().toByteArray().toStdString();
}

void Tlobbyform::StartClick() {
    hide();
    try {
        if (!Controller) throw Exception("Start: no controller");
        Controller->StartGame();
    } catch (...) {
        // A start that made no game window would leave the program without any window.
        if (!Form1) show();
        throw;
    }
}

void CreateLobby() {
    FreeLobby();
    lobbyform = new Tlobbyform();
    lobbyform->show();
    lobbyform->FitFrame();
}

void FreeLobby() {
    delete lobbyform;
    lobbyform = nullptr;
}
