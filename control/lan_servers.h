#pragma once
// The servers of the local network, as host names to join. The TCP adapter's class operation
// ListHosts is this walk; the server dialog calls it.
//
// The walk runs synchronously on the caller's thread and pumps no messages; it raises nothing of
// its own: a container that cannot be opened or read contributes no names.
#include <string>
#include <vector>

#include "platform/netenum/net_enum.h"

// Fills Strings with the names of every server of the network, after emptying it if Clear.
// Entries are appended in the order found; nothing is sorted and duplicates stay.
void ListHosts(std::vector<std::string>& Strings, bool Clear);

// Appends the servers of the whole network.
void ListNetworkServers(std::vector<std::string>& Strings);

// Appends the servers of one opened container, then descends into each of its domains and
// networks in turn (depth first). It never descends into a server.
void EnumNetResources(netenum::TNetEnum& Handle, std::vector<std::string>& Strings);

// S without any backslash.
std::string StripBackslashes(std::string S);
