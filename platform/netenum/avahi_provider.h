#pragma once
// The network neighbourhood as mDNS/DNS-SD shows it. The top of the network lists the browse
// domains ("local" first, always); a domain lists, once each, the host names of the machines
// that announce a workstation or any other service in it, as "\\pc-a.local", a name that joins.
//
// Opening the top browses everything at once on the caller's thread, without pumping window
// messages: it ends when the daemon has said "all for now" for every browser and every found
// service is resolved, which takes about a second, and never later than BrowseLimitMs. With no
// daemon running it fails at once. Domains are then read from that snapshot.
#include <string>
#include <vector>

#include "platform/netenum/net_enum.h"

namespace netenum {

class TAvahiProvider : public TNetProvider {
public:
    static constexpr int BrowseLimitMs = 2500;

    std::unique_ptr<TNetEnum> OpenEnum(const TNetResource* Start) override;

    struct TDomain {
        std::string Name;
        std::vector<std::string> Hosts;  // in the order the services announcing them were found
    };

private:
    std::vector<TDomain> snapshot_;
};

// Browses the daemon's view of the network; false when no daemon answered.
bool BrowseNetwork(int LimitMs, std::vector<TAvahiProvider::TDomain>& Domains);

}  // namespace netenum
