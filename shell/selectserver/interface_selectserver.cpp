/*
 * Builds the server-selection dialog's controls and keeps them in step with a TServerSelection.
 * Each handler first pulls the typed host and the list row into it, lets it apply its rule, and
 * then pushes the host text, the Update button state and the timer interval back. The timer starts
 * at creation with the first interval, so the list is filled almost at once. Update then switches
 * the timer to the refresh interval.
 */
#include "shell/selectserver/interface_selectserver.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "platform/app/application.h"

Tserverform* serverform = nullptr;

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 200, 49, 25);
    // No button becomes the dialog's default when it takes focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

Tserverform::Tserverform(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("serverform");
    setWindowTitle("Serverauswahl");
    setFixedSize(ClientWidth, ClientHeight);

    Hosts = new QListWidget(this);
    Hosts->setObjectName("Hosts");
    Hosts->setGeometry(8, 40, 161, 153);
    Host = new QLineEdit(this);
    Host->setObjectName("Host");
    Host->setGeometry(8, 8, 161, 21);
    Join = MakeButton(this, "Join", "Join", 64);
    Open = MakeButton(this, "Open", "Open", 8);
    Upd = MakeButton(this, "Upd", "Update", 120);
    setTabOrder(Hosts, Host);
    setTabOrder(Host, Join);
    setTabOrder(Join, Open);
    setTabOrder(Open, Upd);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");

    connect(Hosts, &QListWidget::itemClicked, this,
            [this] { vxapp::Guarded([this] { HostsClick(Hosts); }); });
    // A selection moved with the keyboard counts as a click, as in the class library's list
    // box; a refill of the list is no selection by the player.
    connect(Hosts, &QListWidget::itemSelectionChanged, this, [this] {
        // refilling_ is set by Update around clearing and filling the list, so the selection
        // signals a refill fires do not reach HostsClick.
        if (!refilling_ && Hosts->currentItem() && Hosts->currentItem()->isSelected())
            vxapp::Guarded([this] { HostsClick(Hosts); });
    });
    connect(Hosts, &QListWidget::itemDoubleClicked, this,
            [this] { vxapp::Guarded([this] { HostsDblClick(Hosts); }); });
    connect(Join, &QPushButton::clicked, this, [this] { accept(); });
    // OpenClick runs before accept, so Host is already empty when the dialog's result is read.
    connect(Open, &QPushButton::clicked, this, [this] {
        vxapp::Guarded([this] { OpenClick(Open); });
        accept();
    });
    connect(Upd, &QPushButton::clicked, this, [this] { vxapp::Guarded([this] { Update(Upd); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { vxapp::Guarded([this] { Update(Timer1); }); });

    // Push runs before start, so Timer1 starts with FirstInterval.
    Push();
    // Runs from creation to freeing, hidden or not.
    Timer1->start();
}

void Tserverform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from minimised, keeps the dialog's position. Only a
    // show made by the program centres it.
    if (event->spontaneous()) return;
    // Falls back to the primary screen while the window has no screen yet.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void Tserverform::keyPressEvent(QKeyEvent* event) {
    // Only the close button cancels: Escape does nothing here.
    if (event->key() == Qt::Key_Escape) {
        // The event is accepted and not passed on, because QDialog's own handler rejects the
        // dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tserverform::Pull() {
    selection_.Host = Host->text().toStdString();
    selection_.ItemIndex = Hosts->currentRow();
}

void Tserverform::Push() {
    // The text is set only when it differs, so a Push while the player is typing leaves the cursor
    // and undo history alone.
    if (Host->text().toStdString() != selection_.Host)
        Host->setText(QString::fromStdString(selection_.Host));
    Upd->setEnabled(selection_.UpdEnabled);
    if (Timer1->interval() != selection_.TimerInterval)
        Timer1->setInterval(selection_.TimerInterval);
}

void Tserverform::Update(QObject*) {
    Pull();
    if (!selection_.UpdEnabled) return;
    selection_.Update();
    // The list is rebuilt from selection_.Hosts. Update has reset ItemIndex to -1, which matches
    // the emptied list.
    refilling_ = true;
    Hosts->clear();
    for (const auto& name : selection_.Hosts) Hosts->addItem(QString::fromStdString(name));
    refilling_ = false;
    Push();
}

void Tserverform::HostsClick(QObject*) {
    Pull();
    selection_.HostsClick();
    Push();
}

void Tserverform::HostsDblClick(QObject*) {
    Pull();
    const bool join = selection_.HostsDblClick();
    Push();
    // The dialog closes only when a listed entry was copied. A double click beside the entries
    // keeps it open.
    if (join) accept();
}

void Tserverform::OpenClick(QObject*) {
    Pull();
    selection_.OpenClick();
    Push();
}
