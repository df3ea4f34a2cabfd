#pragma once
// The rules of the server-selection dialog, apart from its window: what each control does to
// the host text, the server list and the refresh guard. Tserverform wires its events to this.
#include <string>
#include <vector>

struct TServerSelection {
    static constexpr int FirstInterval = 1;        // ms: the servers are listed at once
    static constexpr int RefreshInterval = 20000;  // ms between later refreshes

    std::vector<std::string> Hosts;  // the servers of the local network, as listed
    int ItemIndex = -1;              // the selected entry of Hosts, -1 for none
    std::string Host = "Host";       // empty means host a game, anything else the host to join
    bool UpdEnabled = true;          // false while a refresh is under way
    int TimerInterval = FirstInterval;

    // Refreshes Hosts from the network (the Update button and the timer). Returns at once while
    // a refresh is under way.
    void Update();
    // A click in Hosts copies the selected name into Host.
    void HostsClick();
    // A double click copies the selected name and joins it; true when the dialog closes with OK.
    bool HostsDblClick();
    // Open hosts: Host is emptied, whatever it held.
    void OpenClick();

private:
    bool CopySelected();
};
