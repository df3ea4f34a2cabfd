/*
 * Lists the host names of the local network's servers by walking network resource containers
 * through the netenum wrapper. ListHosts optionally empties the list and passes it on to
 * ListNetworkServers, which opens the top container, lets EnumNetResources walk it and closes it
 * again. The walk reads each container in blocks, appends each server's name without backslashes,
 * and recurses into every domain and network it meets.
 */
#include "control/lan_servers.h"

#include <memory>

using namespace netenum;

namespace {

// Entries asked for per read; a container is read block after block until it has no more.
constexpr std::size_t BlockCount = 100;

}  // namespace

void ListHosts(std::vector<std::string>& Strings, bool Clear) {
    if (Clear) Strings.clear();
    ListNetworkServers(Strings);
}

void ListNetworkServers(std::vector<std::string>& Strings) {
    std::unique_ptr<TNetEnum> handle = NetOpenEnum(nullptr);
    if (!handle) return;
    EnumNetResources(*handle, Strings);
    NetCloseEnum(handle);
}

void EnumNetResources(TNetEnum& Handle, std::vector<std::string>& Strings) {
    std::vector<TNetResource> entries;
    // The loop ends at the first read that fails or returns no entries. Names appended before a
    // failing read stay in the list.
    while (NetEnumResource(Handle, BlockCount, entries) == TEnumResult::Ok && !entries.empty()) {
        for (const TNetResource& entry : entries) {
            switch (entry.DisplayType) {
                case RESOURCEDISPLAYTYPE_SERVER:
                    if (!entry.RemoteName.empty())
                        Strings.push_back(StripBackslashes(entry.RemoteName));
                    break;
                case RESOURCEDISPLAYTYPE_DOMAIN:
                case RESOURCEDISPLAYTYPE_NETWORK:
                    if (std::unique_ptr<TNetEnum> sub = NetOpenEnum(&entry)) {
                        EnumNetResources(*sub, Strings);
                        NetCloseEnum(sub);
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

std::string StripBackslashes(std::string S) {
    // Walks backwards, so an erase never shifts a character still to be checked. Two leading
    // backslashes and "srv" give "srv", and backslashes in the middle go as well.
    for (std::size_t i = S.size(); i-- > 0;)
        if (S[i] == '\\') S.erase(i, 1);
    return S;
}
