// The dialog as a player meets it: shown modally, answered with real mouse and key events.
#include "shell/selectserver/interface_selectserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/net_table_provider.h"
#include "tests/support/slowdown.h"

using namespace vxtest;

namespace {

// What a mouse sends for a double click: a click, then the second press as a double click.
void DoubleClick(QWidget* w, QPoint pos) {
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

class ServerForm : public ::testing::Test {
protected:
    void SetUp() override {
        net->Containers = {{"", {Domain("local")}},
                           {"local", {Server("\\\\pc-a.local"), Server("\\\\pc-b.local")}}};
    }

    // Shows the dialog modally; Act runs inside its loop once the first refresh has listed the
    // servers. Returns the dialog's result.
    int Exec(Tserverform& form, std::function<void(Tserverform&)> act) {
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (acted || !form.isVisible() || form.Timer1->interval() != 20000) return;
            acted = true;
            act(form);
        });
        poll.start();
        QTimer::singleShot(LimitMs(10000), &form, [&] { form.done(-1); });  // never hang
        return form.exec();
    }

    QPoint ItemCentre(Tserverform& form, int row) {
        return form.Hosts->visualItemRect(form.Hosts->item(row)).center();
    }

    TNetTable net;
};

TEST_F(ServerForm, LaysOutItsControlsInPlaceAndTabOrder) {
    Tserverform form;
    EXPECT_EQ(form.windowTitle(), "Serverauswahl");
    EXPECT_EQ(form.size(), QSize(176, 233));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.Hosts->geometry(), QRect(8, 40, 161, 153));
    EXPECT_EQ(form.Host->geometry(), QRect(8, 8, 161, 21));
    EXPECT_EQ(form.Join->geometry(), QRect(64, 200, 49, 25));
    EXPECT_EQ(form.Open->geometry(), QRect(8, 200, 49, 25));
    EXPECT_EQ(form.Upd->geometry(), QRect(120, 200, 49, 25));
    EXPECT_EQ(form.Host->text(), "Host");
    EXPECT_EQ(form.Join->text(), "Join");
    EXPECT_EQ(form.Open->text(), "Open");
    EXPECT_EQ(form.Upd->text(), "Update");
    EXPECT_EQ(form.Hosts->count(), 0);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 1);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Hosts->setFocus();
    // Keys go to the dialog's own focus widget: the application's one is none while another
    // window holds the activation.
    for (QWidget* next : {static_cast<QWidget*>(form.Host), static_cast<QWidget*>(form.Join),
                          static_cast<QWidget*>(form.Open), static_cast<QWidget*>(form.Upd),
                          static_cast<QWidget*>(form.Hosts)}) {
        ASSERT_NE(form.focusWidget(), nullptr);
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form.focusWidget(), next) << next->objectName().toStdString();
    }
    const QPoint centre = form.screen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 2);
    // The first tick lists the servers; later ones come every 20 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Hosts->count() == 2; }, LimitMs(2000)));
    EXPECT_EQ(form.Timer1->interval(), 20000);
    EXPECT_EQ(form.Hosts->item(0)->text(), "pc-a.local");
    EXPECT_TRUE(form.Upd->isEnabled());

    net->Containers["local"].push_back(Server("\\\\pc-c.local"));
    QTest::mouseClick(form.Upd, Qt::LeftButton);
    EXPECT_EQ(form.Hosts->count(), 3);
    QApplication::processEvents();
}

TEST_F(ServerForm, JoinWithoutEditingTriesHost) {
    Tserverform form;
    EXPECT_EQ(Exec(form, [](Tserverform& f) { QTest::mouseClick(f.Join, Qt::LeftButton); }),
              QDialog::Accepted);
    EXPECT_EQ(form.Host->text(), "Host");
}

TEST_F(ServerForm, OpenHostsWhateverHostHeld) {
    Tserverform form;
    EXPECT_EQ(Exec(form,
                   [&](Tserverform& f) {
                       QTest::mouseClick(f.Hosts->viewport(), Qt::LeftButton, {}, ItemCentre(f, 1));
                       EXPECT_EQ(f.Host->text(), "pc-b.local");
                       QTest::mouseClick(f.Open, Qt::LeftButton);
                   }),
              QDialog::Accepted);
    EXPECT_EQ(form.Host->text(), "");
}

TEST_F(ServerForm, AClickCopiesADoubleClickCopiesAndJoins) {
    Tserverform form;
    EXPECT_EQ(Exec(form,
                   [&](Tserverform& f) {
                       QTest::mouseClick(f.Hosts->viewport(), Qt::LeftButton, {}, ItemCentre(f, 1));
                       EXPECT_EQ(f.Host->text(), "pc-b.local");
                       EXPECT_TRUE(f.isVisible());
                       // Beside the entries: nothing selected, nothing copied, no join.
                       f.Hosts->setCurrentRow(-1);
                       DoubleClick(f.Hosts->viewport(), QPoint(80, 140));
                       EXPECT_TRUE(f.isVisible());
                       EXPECT_EQ(f.Host->text(), "pc-b.local");
                       DoubleClick(f.Hosts->viewport(), ItemCentre(f, 0));
                   }),
              QDialog::Accepted);
    EXPECT_EQ(form.Host->text(), "pc-a.local");
}

TEST_F(ServerForm, WithNoServersATypedNameJoins) {
    TNoDaemon noDaemon;
    netenum::SetProvider(nullptr);  // the real network, with no daemon to answer
    Tserverform form;
    EXPECT_EQ(Exec(form,
                   [](Tserverform& f) {
                       EXPECT_EQ(f.Hosts->count(), 0);
                       f.Host->setFocus();
                       f.Host->selectAll();
                       QTest::keyClicks(f.Host, "pc-z.local");
                       QTest::keyClick(f.Host, Qt::Key_Tab);
                       // The dialog's focus moved on, whether or not its window is the active
                       // one: the key goes to the widget that now has the dialog's focus.
                       ASSERT_EQ(f.focusWidget(), f.Join);
                       QTest::keyClick(f.Join, Qt::Key_Space);
                   }),
              QDialog::Accepted);
    EXPECT_EQ(form.Host->text(), "pc-z.local");
    EXPECT_EQ(form.Hosts->count(), 0);
}

TEST_F(ServerForm, ClosingItCancelsAndAShowingAgainKeepsItsContents) {
    Tserverform form;
    EXPECT_EQ(Exec(form,
                   [](Tserverform& f) {
                       f.Host->setText("pc-q");
                       f.close();
                   }),
              QDialog::Rejected);
    EXPECT_EQ(Exec(form, [](Tserverform& f) { QTest::mouseClick(f.Join, Qt::LeftButton); }),
              QDialog::Accepted);
    EXPECT_EQ(form.Host->text(), "pc-q");
}

}  // namespace
