/*
 * Finds host names on the local network through Avahi. One time-limited browse walks the domains,
 * the service types in each domain and the services of each type. It resolves each service to a
 * host name and groups the distinct names by domain. BrowseNetwork runs a simple poll loop until
 * every browser has reported its first complete list and every resolver has answered, the client
 * fails, or the time runs out. TAvahiProvider keeps the outcome as a snapshot: opening at the top
 * browses again and lists domains, and opening a domain lists its hosts from that snapshot.
 */
#include "platform/netenum/avahi_provider.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>

namespace netenum {
namespace {

// Browsed in every domain as soon as the domain is known.
constexpr const char* WorkstationType = "_workstation._tcp";

// A service is identified by name, type and domain together.
struct TService {
    std::string Name, Type, Domain;
    std::string Host;  // empty until resolved
};

// One browse of everything: every browser and resolver reports into this, on the poll's thread.
class TBrowse {
public:
    // The client must outlive the browse, whose destructor frees the browsers created on it;
    // BrowseNetwork therefore ends the browse's scope before the client is freed.
    explicit TBrowse(AvahiClient* client) : client_(client) {}

    // Frees whatever is still open, such as resolvers that had not answered by the deadline.
    ~TBrowse() {
        for (auto* r : resolvers_) avahi_service_resolver_free(r);
        for (auto* b : serviceBrowsers_) avahi_service_browser_free(b);
        for (auto* b : typeBrowsers_) avahi_service_type_browser_free(b);
        if (domainBrowser_) avahi_domain_browser_free(domainBrowser_);
    }

    // "local" is added before the domain browser starts, so it leads the result. If the domain
    // browser cannot be created, Done waits only on the other browsers.
    void Start() {
        AddDomain("local");
        domainBrowser_ = avahi_domain_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                  nullptr, AVAHI_DOMAIN_BROWSER_BROWSE,
                                                  AvahiLookupFlags(0), &TBrowse::OnDomain, this);
        if (domainBrowser_) ++pendingBrowsers_;
    }

    // Any pending count above zero keeps the poll loop running until the deadline.
    bool Done() const { return failed_ || (pendingBrowsers_ == 0 && pendingResolves_ == 0); }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

    // Every domain found is listed, even one without hosts. Services whose host was never resolved
    // are dropped, and two services on one host in "local" give a single entry.
    std::vector<TAvahiProvider::TDomain> Result() const {
        std::vector<TAvahiProvider::TDomain> domains;
        for (const auto& name : domains_) domains.push_back({name, {}});
        for (const auto& s : services_) {
            if (s.Host.empty()) continue;
            for (auto& d : domains) {
                if (d.Name != s.Domain) continue;
                if (std::find(d.Hosts.begin(), d.Hosts.end(), s.Host) == d.Hosts.end())
                    d.Hosts.push_back(s.Host);
            }
        }
        return domains;
    }

private:
    // Returns early for a domain already known, so no second set of browsers is made for it.
    void AddDomain(const std::string& domain) {
        if (std::find(domains_.begin(), domains_.end(), domain) != domains_.end()) return;
        domains_.push_back(domain);
        if (auto* b = avahi_service_type_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                     domain.c_str(), AvahiLookupFlags(0),
                                                     &TBrowse::OnType, this)) {
            typeBrowsers_.push_back(b);
            ++pendingBrowsers_;
        }
        // Browsed at once rather than after the type browser names it: that saves a second.
        AddType(WorkstationType, domain);
    }

    void AddType(const std::string& type, const std::string& domain) {
        // Joining type and domain with a newline lets one string list hold the pairs already
        // browsed.
        const std::string key = type + '\n' + domain;
        if (std::find(types_.begin(), types_.end(), key) != types_.end()) return;
        types_.push_back(key);
        if (auto* b = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                type.c_str(), domain.c_str(), AvahiLookupFlags(0),
                                                &TBrowse::OnService, this)) {
            serviceBrowsers_.push_back(b);
            ++pendingBrowsers_;
        }
    }

    // A service reported on several interfaces or protocols is resolved only once, using the
    // interface and protocol of its first report.
    void AddService(AvahiIfIndex iface, AvahiProtocol proto, const char* name, const char* type,
                    const char* domain) {
        for (const auto& s : services_)
            if (s.Name == name && s.Type == type && s.Domain == domain) return;
        services_.push_back({name, type, domain, {}});
        if (auto* r = avahi_service_resolver_new(client_, iface, proto, name, type, domain,
                                                 AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
                                                 &TBrowse::OnResolved, this)) {
            resolvers_.push_back(r);
            ++pendingResolves_;
        }
    }

    // The guard keeps the count from going negative if a finish is reported more often than
    // browsers were counted.
    void BrowserFinished() {
        if (pendingBrowsers_ > 0) --pendingBrowsers_;
    }

    // A browser reports "all for now" once; it may report more later, which no longer counts.
    static bool Finishes(AvahiBrowserEvent event) {
        return event == AVAHI_BROWSER_ALL_FOR_NOW || event == AVAHI_BROWSER_FAILURE;
    }

    static void OnDomain(AvahiDomainBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                         const char* domain, AvahiLookupResultFlags, void* self) {
        auto* b = static_cast<TBrowse*>(self);
        if (event == AVAHI_BROWSER_NEW && domain) b->AddDomain(domain);
        // The domain browser is not in finished_, so domainDone_ makes sure its first finish is
        // counted only once.
        if (Finishes(event) && !b->domainDone_) {
            b->domainDone_ = true;
            b->BrowserFinished();
        }
    }

    static void OnType(AvahiServiceTypeBrowser* browser, AvahiIfIndex, AvahiProtocol,
                       AvahiBrowserEvent event, const char* type, const char* domain,
                       AvahiLookupResultFlags, void* self) {
        auto* b = static_cast<TBrowse*>(self);
        if (event == AVAHI_BROWSER_NEW && type && domain) b->AddType(type, domain);
        if (Finishes(event)) b->Finish(browser);
    }

    static void OnService(AvahiServiceBrowser* browser, AvahiIfIndex iface, AvahiProtocol proto,
                          AvahiBrowserEvent event, const char* name, const char* type,
                          const char* domain, AvahiLookupResultFlags, void* self) {
        auto* b = static_cast<TBrowse*>(self);
        if (event == AVAHI_BROWSER_NEW && name && type && domain)
            b->AddService(iface, proto, name, type, domain);
        if (Finishes(event)) b->Finish(browser);
    }

    static void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                           AvahiResolverEvent event, const char* name, const char* type,
                           const char* domain, const char* hostName, const AvahiAddress*, uint16_t,
                           AvahiStringList*, AvahiLookupResultFlags, void* self) {
        auto* b = static_cast<TBrowse*>(self);
        // A failed or empty resolution leaves the host empty, so Result skips that service.
        if (event == AVAHI_RESOLVER_FOUND && name && type && domain && hostName && *hostName) {
            for (auto& s : b->services_)
                if (s.Name == name && s.Type == type && s.Domain == domain) s.Host = hostName;
        }
        auto it = std::find(b->resolvers_.begin(), b->resolvers_.end(), resolver);
        if (it != b->resolvers_.end()) {
            // Freed at once: a resolver may report again, which must not count twice.
            b->resolvers_.erase(it);
            avahi_service_resolver_free(resolver);
            --b->pendingResolves_;
        }
    }

    template <typename Browser>
    void Finish(Browser* browser) {
        // A browser counts as finished once, on its first report; later reports are ignored.
        if (std::find(finished_.begin(), finished_.end(), static_cast<void*>(browser)) !=
            finished_.end())
            return;
        finished_.push_back(browser);
        BrowserFinished();
    }

    AvahiClient* client_;
    bool failed_ = false;
    bool domainDone_ = false;
    int pendingBrowsers_ = 0;
    int pendingResolves_ = 0;
    AvahiDomainBrowser* domainBrowser_ = nullptr;
    std::vector<AvahiServiceTypeBrowser*> typeBrowsers_;
    std::vector<AvahiServiceBrowser*> serviceBrowsers_;
    std::vector<AvahiServiceResolver*> resolvers_;
    // Browsers that have already counted their finish, stored as untyped pointers so all browser
    // kinds share one list.
    std::vector<void*> finished_;
    std::vector<std::string> domains_;  // in the order found, "local" first
    std::vector<std::string> types_;    // "type\ndomain" of every service browser
    std::list<TService> services_;      // in the order found
};

// A failed client makes Done true and the result void.
void OnClient(AvahiClient*, AvahiClientState state, void* self) {
    if (state == AVAHI_CLIENT_FAILURE && self) static_cast<TBrowse*>(self)->Fail();
}

struct PollDeleter {
    void operator()(AvahiSimplePoll* p) const { avahi_simple_poll_free(p); }
};
struct ClientDeleter {
    void operator()(AvahiClient* c) const { avahi_client_free(c); }
};

}  // namespace

bool BrowseNetwork(int LimitMs, std::vector<TAvahiProvider::TDomain>& Domains) {
    Domains.clear();
    std::unique_ptr<AvahiSimplePoll, PollDeleter> poll(avahi_simple_poll_new());
    if (!poll) return false;
    // The client callback runs inside avahi_client_new already, before the browse exists.
    TBrowse* current = nullptr;
    int error = 0;
    // The callback receives the address of current rather than of a browse, so it reaches
    // whichever browse is running. While current is null, OnClient drops the report.
    std::unique_ptr<AvahiClient, ClientDeleter> client(avahi_client_new(
        avahi_simple_poll_get(poll.get()), AvahiClientFlags(0),
        [](AvahiClient* c, AvahiClientState s, void* slot) {
            OnClient(c, s, *static_cast<TBrowse**>(slot));
        },
        &current, &error));
    // No client means no browse at all, and the result is failure with an empty list.
    if (!client) return false;

    bool ok = false;
    {
        TBrowse browse(client.get());
        current = &browse;
        browse.Start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
        while (!browse.Done()) {
            // The time left is recomputed on every pass; with a 2000 ms limit and 1500 ms spent,
            // the poll waits at most 500 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            // A nonzero return means the poll was stopped or failed, which ends the loop early.
            if (avahi_simple_poll_iterate(poll.get(), static_cast<int>(left)) != 0) break;
        }
        // Running out of time is not a failure: whatever was resolved by then is returned.
        ok = !browse.Failed();
        if (ok) Domains = browse.Result();
        // Cleared before the browse is destroyed, so a client callback that comes later cannot
        // reach it.
        current = nullptr;
    }
    return ok;
}

std::unique_ptr<TNetEnum> TAvahiProvider::OpenEnum(const TNetResource* Start) {
    if (!Start) {
        snapshot_.clear();
        // Each top-level open replaces the snapshot, which later domain opens read.
        if (!BrowseNetwork(BrowseLimitMs, snapshot_)) return nullptr;
        std::vector<TNetResource> domains;
        for (const auto& d : snapshot_) domains.push_back({RESOURCEDISPLAYTYPE_DOMAIN, d.Name});
        return std::make_unique<TListEnum>(std::move(domains));
    }
    // Only domains have children; a server or any other resource opens nothing.
    if (Start->DisplayType != RESOURCEDISPLAYTYPE_DOMAIN) return nullptr;
    for (const auto& d : snapshot_) {
        if (d.Name != Start->RemoteName) continue;
        std::vector<TNetResource> servers;
        // The host name gets a double backslash prefix; host box.local gives \\box.local.
        for (const auto& h : d.Hosts) servers.push_back({RESOURCEDISPLAYTYPE_SERVER, "\\\\" + h});
        return std::make_unique<TListEnum>(std::move(servers));
    }
    // A domain that is not in the current snapshot opens nothing.
    return nullptr;
}

}  // namespace netenum
