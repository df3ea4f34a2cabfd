// The server walk over a network held in memory: order, descent, and what it leaves out.
#include "control/lan_servers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/net_table_provider.h"

using namespace netenum;
using namespace vxtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Each test fills the table's Containers, keyed by container name with "" as the top, before it
// calls ListHosts.
class LanServers : public ::testing::Test {
protected:
    vxtest::TNetTable provider;
};

TEST_F(LanServers, WalksContainersDepthFirstKeepingOrderAndDuplicates) {
    // Traced order: Net1 opens WORK (PC01, SHARED), then HOME (SHARED, then SUB with DEEP), then
    // Net1's own N1. After that come the top's TOP and Net2's PC02.
    provider->Containers = {
        {"", {Network("Net1"), Server("\\\\TOP"), Network("Net2")}},
        {"Net1", {Domain("WORK"), Domain("HOME"), Server("\\\\N1")}},
        {"WORK", {Server("\\\\PC01"), Server("\\\\SHARED")}},
        {"HOME", {Server("\\\\SHARED"), Domain("SUB")}},
        {"SUB", {Server("\\\\DEEP")}},
        {"Net2", {Server("\\\\PC02")}},
    };
    std::vector<std::string> list;
    ListHosts(list, true);
    EXPECT_THAT(list, ElementsAre("PC01", "SHARED", "SHARED", "DEEP", "N1", "TOP", "PC02"));
}

TEST_F(LanServers, SkipsWhatIsNoServerOrCannotBeOpened) {
    // GONE has no container, so it is opened but yields nothing. The empty server and the share
    // and generic entries are dropped. "\\PC\inner\" loses every backslash and becomes PCinner.
    provider->Containers = {
        {"",
         {Domain("GONE"),
          Server(""),
          {RESOURCEDISPLAYTYPE_SHARE, "\\\\PC\\share"},
          {RESOURCEDISPLAYTYPE_GENERIC, "\\\\X"},
          Server("\\\\PC\\inner\\"),
          Domain("OK")}},
        {"OK", {Server("\\\\PC03")}},
        // Never read: the walk does not descend into a server.
        {"\\\\PC03", {Server("\\\\INSIDE")}},
    };
    std::vector<std::string> list{"old"};
    ListHosts(list, true);
    EXPECT_THAT(list, ElementsAre("PCinner", "PC03"));
    // Opened records each container the walk asked for, in order. The absence of "\\PC03" shows
    // that servers are never descended.
    EXPECT_THAT(provider->Opened, ElementsAre("", "GONE", "OK"));
}

TEST_F(LanServers, ListsEveryServerOfALargeDomain) {
    std::vector<TNetResource> servers;
    std::vector<std::string> expected{"kept"};
    // 250 servers in one container, with clear false, so "kept" stays first and AFTER comes from
    // the next domain.
    for (int i = 0; i < 250; ++i) {
        servers.push_back(Server("\\\\PC" + std::to_string(i)));
        expected.push_back("PC" + std::to_string(i));
    }
    expected.push_back("AFTER");
    provider->Containers = {
        {"", {Domain("BIG"), Domain("NEXT")}}, {"BIG", servers}, {"NEXT", {Server("\\\\AFTER")}}};
    std::vector<std::string> list{"kept"};
    ListHosts(list, false);
    EXPECT_THAT(list, ElementsAreArray(expected));
}

TEST_F(LanServers, ANetworkWithoutServersOrTopLeavesAClearedListEmpty) {
    std::vector<std::string> list{"a", "b"};
    // Containers is still empty here, so nothing opens, yet clearing still empties the list.
    ListHosts(list, true);  // the top cannot be opened
    EXPECT_THAT(list, IsEmpty());
    provider->Containers = {{"", {Domain("EMPTY")}}, {"EMPTY", {}}};
    list = {"a"};
    // An empty domain without clear leaves the list exactly as it was.
    ListHosts(list, false);
    EXPECT_THAT(list, ElementsAre("a"));
}

TEST(StripBackslashes, RemovesEveryBackslashKeepingTheRest) {
    // Backslashes go wherever they stand, and a string of only backslashes ends up empty.
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\PC01", "PC01"},   {"\\\\pc-a.local", "pc-a.local"},
        {"a\\b\\\\c\\", "abc"}, {"", ""},
        {"\\\\\\", ""},         {"plain", "plain"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StripBackslashes(in), out) << in;
}

// No daemon to ask: the walk gives no names and raises nothing.
TEST(LanServersAvahi, WithoutADaemonListsNothing) {
    TNoDaemon noDaemon;
    // Clearing still empties the list even though no walk takes place.
    std::vector<std::string> list{"x"};
    ListHosts(list, true);
    EXPECT_THAT(list, IsEmpty());
    list = {"x"};
    ListHosts(list, false);
    EXPECT_THAT(list, ElementsAre("x"));
}

}  // namespace
