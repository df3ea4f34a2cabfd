#pragma once
// Enumeration of the network neighbourhood: containers (networks, domains) that hold servers and
// further containers, opened one at a time and read in blocks, as a walker descends through them.
//
// The walk sees only this interface. The installed provider answers it; by default that is the
// Avahi provider (mDNS/DNS-SD browse domains as containers, announcing hosts as servers).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netenum {

// Display types of a resource (the values of the Windows network enumeration, so walks read alike).
enum : std::uint32_t {
    RESOURCEDISPLAYTYPE_GENERIC = 0,
    RESOURCEDISPLAYTYPE_DOMAIN = 1,
    RESOURCEDISPLAYTYPE_SERVER = 2,
    RESOURCEDISPLAYTYPE_SHARE = 3,
    RESOURCEDISPLAYTYPE_NETWORK = 6,
};

// One entry of a container. A server's remote name is two backslashes and its host name.
struct TNetResource {
    std::uint32_t DisplayType = RESOURCEDISPLAYTYPE_GENERIC;
    std::string RemoteName;
};

enum class TEnumResult {
    Ok,           // entries were returned; there may be more
    NoMoreItems,  // the container has been read to its end
    Failed,       // the container could not be read
};

// An opened container. Closing it is destroying it.
class TNetEnum {
public:
    virtual ~TNetEnum() = default;
    // Replaces Entries with the next at most Count entries, in the container's order.
    virtual TEnumResult EnumResource(std::size_t Count, std::vector<TNetResource>& Entries) = 0;
};

class TNetProvider {
public:
    virtual ~TNetProvider() = default;
    // Opens the top of the network (Start == nullptr) or the container that Start names, an
    // entry of an earlier enumeration of the same walk; nullptr when it cannot be opened.
    // Opening the top begins a new walk.
    virtual std::unique_ptr<TNetEnum> OpenEnum(const TNetResource* Start) = 0;
};

// The provider that NetOpenEnum asks.
TNetProvider& CurrentProvider();
// Installs a provider (tests with a network of their own); nullptr restores the Avahi provider.
// Returns the previous one, or nullptr if that was the built-in Avahi provider.
std::unique_ptr<TNetProvider> SetProvider(std::unique_ptr<TNetProvider> Provider);

// The calls a walk makes: open a container (the top with Start == nullptr), read it, close it.
std::unique_ptr<TNetEnum> NetOpenEnum(const TNetResource* Start);
TEnumResult NetEnumResource(TNetEnum& Handle, std::size_t Count,
                            std::vector<TNetResource>& Entries);
inline void NetCloseEnum(std::unique_ptr<TNetEnum>& Handle) {
    Handle.reset();
}

// A container's entries read from a list held in memory, in blocks. Providers that gather a whole
// container at once hand it out through this.
class TListEnum : public TNetEnum {
public:
    explicit TListEnum(std::vector<TNetResource> Entries) : entries_(std::move(Entries)) {}
    TEnumResult EnumResource(std::size_t Count, std::vector<TNetResource>& Entries) override;

private:
    std::vector<TNetResource> entries_;
    std::size_t next_ = 0;
};

}  // namespace netenum
