// The LAN server walk: over a large neighbourhood held in memory, and against a machine with no
// daemon, where the list must come back empty at once.
#include <benchmark/benchmark.h>

#include "control/lan_servers.h"
#include "tests/support/net_table_provider.h"

namespace {

void BM_WalkTenDomainsOf500Servers(benchmark::State& state) {
    vxtest::TNetTable net;
    for (int d = 0; d < 10; ++d) {
        const std::string domain = "domain" + std::to_string(d);
        net->Containers[""].push_back(vxtest::Domain(domain));
        for (int s = 0; s < 500; ++s)
            net->Containers[domain].push_back(
                vxtest::Server("\\\\pc-" + std::to_string(s) + "." + domain));
    }
    std::vector<std::string> list;
    for (auto _ : state) {
        ListHosts(list, true);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["servers"] = static_cast<double>(list.size());
}
BENCHMARK(BM_WalkTenDomainsOf500Servers)->Unit(benchmark::kMicrosecond);

void BM_WalkWithoutDaemon(benchmark::State& state) {
    vxtest::TNoDaemon noDaemon;
    std::vector<std::string> list;
    for (auto _ : state) {
        ListHosts(list, true);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_WalkWithoutDaemon)->Unit(benchmark::kMicrosecond);

}  // namespace
