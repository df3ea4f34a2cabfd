/*
 * Routes a walk's open and read calls to the installed provider, or to a built-in Avahi provider
 * when none is installed, and serves in-memory containers to callers in blocks.
 */
#include "platform/netenum/net_enum.h"

#include <algorithm>

#include "platform/netenum/avahi_provider.h"

namespace netenum {
namespace {

std::unique_ptr<TNetProvider>& installed() {
    static std::unique_ptr<TNetProvider> provider;
    return provider;
}

TNetProvider& avahi() {
    static TAvahiProvider provider;
    return provider;
}

}  // namespace

TNetProvider& CurrentProvider() {
    // The Avahi provider is a function-local static, not held by installed(), so SetProvider
    // returns nullptr when it was current.
    return installed() ? *installed() : avahi();
}

std::unique_ptr<TNetProvider> SetProvider(std::unique_ptr<TNetProvider> Provider) {
    // After the swap, Provider holds the previous installed one, or nullptr.
    std::swap(installed(), Provider);
    return Provider;
}

std::unique_ptr<TNetEnum> NetOpenEnum(const TNetResource* Start) {
    return CurrentProvider().OpenEnum(Start);
}

TEnumResult NetEnumResource(TNetEnum& Handle, std::size_t Count,
                            std::vector<TNetResource>& Entries) {
    return Handle.EnumResource(Count, Entries);
}

TEnumResult TListEnum::EnumResource(std::size_t Count, std::vector<TNetResource>& Entries) {
    Entries.clear();
    if (next_ >= entries_.size()) return TEnumResult::NoMoreItems;
    // With 5 entries, next_ 3 and Count 10, n is 2 and the next call returns NoMoreItems; Count 0
    // returns Ok with no entries.
    const std::size_t n = std::min(Count, entries_.size() - next_);
    Entries.assign(entries_.begin() + static_cast<std::ptrdiff_t>(next_),
                   entries_.begin() + static_cast<std::ptrdiff_t>(next_ + n));
    next_ += n;
    return TEnumResult::Ok;
}

}  // namespace netenum
