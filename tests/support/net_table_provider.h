#pragma once
// A network neighbourhood held in memory, for walks that need domains or servers that no test
// machine can announce. Installed for the lifetime of a TNetTable.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/netenum/net_enum.h"

namespace vxtest {

// Containers by remote name ("" is the top); a name not in the table cannot be opened.
class TTableProvider : public netenum::TNetProvider {
public:
    std::map<std::string, std::vector<netenum::TNetResource>> Containers;
    std::vector<std::string> Opened;  // every container asked for, in order

    std::unique_ptr<netenum::TNetEnum> OpenEnum(const netenum::TNetResource* Start) override {
        const std::string name = Start ? Start->RemoteName : "";
        Opened.push_back(name);
        auto it = Containers.find(name);
        if (it == Containers.end()) return nullptr;
        return std::make_unique<netenum::TListEnum>(it->second);
    }
};

inline netenum::TNetResource Server(std::string name) {
    return {netenum::RESOURCEDISPLAYTYPE_SERVER, std::move(name)};
}
inline netenum::TNetResource Domain(std::string name) {
    return {netenum::RESOURCEDISPLAYTYPE_DOMAIN, std::move(name)};
}
inline netenum::TNetResource Network(std::string name) {
    return {netenum::RESOURCEDISPLAYTYPE_NETWORK, std::move(name)};
}

// Installs a table provider; the Avahi provider is back when it goes.
class TNetTable {
public:
    TNetTable() {
        auto p = std::make_unique<TTableProvider>();
        provider_ = p.get();
        netenum::SetProvider(std::move(p));
    }
    ~TNetTable() { netenum::SetProvider(nullptr); }
    TTableProvider* operator->() const { return provider_; }
    TTableProvider& operator*() const { return *provider_; }

private:
    TTableProvider* provider_;
};

// Points the Avahi client at a bus that does not exist: no daemon answers.
class TNoDaemon {
public:
    TNoDaemon() {
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        had_ = old != nullptr;
        if (old) saved_ = old;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vantorix-test-bus", 1);
    }
    ~TNoDaemon() {
        if (had_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    bool had_ = false;
    std::string saved_;
};

}  // namespace vxtest
