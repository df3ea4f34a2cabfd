#pragma once
// The server-selection dialog, the first window of a network run: host a game (Open), join the
// typed host (Join), or pick one of the servers of the local network, refreshed every 20 s.
// Its result is Accepted (OK) from Join, Open or a double click, Rejected when it is closed.
// Rules: TServerSelection.
#include <QDialog>

#include "shell/selectserver/server_selection.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class Tserverform : public QDialog {
public:
    static constexpr int ClientWidth = 176;
    static constexpr int ClientHeight = 233;

    explicit Tserverform(QWidget* Owner = nullptr);

    QListWidget* Hosts;
    QLineEdit* Host;
    QPushButton* Join;
    QPushButton* Open;
    QPushButton* Upd;
    QTimer* Timer1;

    void Update(QObject* Sender);
    void HostsClick(QObject* Sender);
    void HostsDblClick(QObject* Sender);
    void OpenClick(QObject* Sender);

    // The rules' state; the controls show it after every event.
    const TServerSelection& Selection() const { return selection_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Pull();
    void Push();

    TServerSelection selection_;
    bool refilling_ = false;
};

// The dialog of the run, created and freed by the program entry.
extern Tserverform* serverform;
