// The server dialog alone, listing two servers of a network held in memory, for real X input:
//   serverform_x   shows the dialog modally; prints "listed" once the list first holds servers,
//                  and when the dialog closes, its result and Host text
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>

#include "platform/app/dialogs.h"
#include "platform/app/x_platform.h"
#include "shell/selectserver/interface_selectserver.h"
#include "tests/support/net_table_provider.h"
#include "tests/support/no_desktop_portal.h"

int main(int argc, char** argv) {
    vxapp::PreferXPlatform();  // an X window, as the game's dialog is
    vxtest::SkipDesktopPortal();
    QApplication app(argc, argv);
    vxtest::TNetTable net;
    net->Containers = {{"", {vxtest::Domain("local")}},
                       {"local",
                        {vxtest::Server("\\\\pc-a.local"), vxtest::Server("\\\\pc-b.local"),
                         vxtest::Server("\\\\pc-c.local")}}};
    Tserverform form;
    // A click meant for an entry must not come before the entries do.
    bool listed = false;
    QObject::connect(form.Hosts->model(), &QAbstractItemModel::rowsInserted, [&listed] {
        if (listed) return;
        listed = true;
        std::printf("listed\n");
        std::fflush(stdout);
    });
    const int result = vxapp::ExecModal(form);
    std::printf("result=%d host=%s\n", result, form.Host->text().toStdString().c_str());
    return 0;
}
