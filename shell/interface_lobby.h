#pragma once
// The lobby: the window between connecting and playing, with the map choice, the host's Start
// button and the network game's messages. The rules of its map list live in lobby_model.h.
#include <QWidget>
#include <string>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class Tlobbyform : public QWidget {
public:
    explicit Tlobbyform(QWidget* parent = nullptr);

    QComboBox* Map;
    QPushButton* Start;
    QPlainTextEdit* Messages;

    // Refills Map from the data folder, then the user folder, and selects the first entry.
    void FormShow();
    // The selected entry's map name as the file system spells it; empty when none is selected.
    std::string MapName() const;
    // The host's start: hides the lobby, then starts the game through the controller.
    void StartClick();
    // Corrects the client size once the window system has framed the window.
    void FitFrame();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool fitted_ = false;
};

// The lobby of the run; nil until the controller creates it.
extern Tlobbyform* lobbyform;

// Creates lobbyform and shows it; it stays until FreeLobby (or the program's end).
void CreateLobby();
void FreeLobby();
