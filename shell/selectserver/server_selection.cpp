#include "shell/selectserver/server_selection.h"

#include "control/network_adapter.h"

void TServerSelection::Update() {
    if (!UpdEnabled) return;
    TimerInterval = RefreshInterval;
    UpdEnabled = false;
    TTcpAdapter::ListHosts(Hosts, true);
    // The old selection pointed into the old list.
    ItemIndex = -1;
    UpdEnabled = true;
}

bool TServerSelection::CopySelected() {
    // A click beside the entries selects nothing: it leaves Host alone.
    if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Hosts.size())) return false;
    Host = Hosts[static_cast<std::size_t>(ItemIndex)];
    return true;
}

void TServerSelection::HostsClick() {
    CopySelected();
}

bool TServerSelection::HostsDblClick() {
    return CopySelected();
}

void TServerSelection::OpenClick() {
    Host.clear();
}
