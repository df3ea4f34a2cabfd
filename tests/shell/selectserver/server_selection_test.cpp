// The dialog's rules without its window.
#include "shell/selectserver/server_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/net_table_provider.h"

using namespace vxtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The table names one domain, "local", at the top, holding two servers. Update must drop the stale
// entry, list the servers without their leading backslashes, clear the selection, move the timer
// from 1 to 20000 and leave Host as it was.
TEST(ServerSelection, UpdateRefillsTheListAndSlowsTheTimer) {
    TNetTable net;
    net->Containers = {{"", {Domain("local")}},
                       {"local", {Server("\\\\pc-a.local"), Server("\\\\pc-b.local")}}};
    TServerSelection s;
    EXPECT_EQ(s.TimerInterval, 1);
    s.Hosts = {"stale"};
    s.ItemIndex = 0;
    s.Update();
    EXPECT_THAT(s.Hosts, ElementsAre("pc-a.local", "pc-b.local"));
    EXPECT_EQ(s.ItemIndex, -1);
    EXPECT_EQ(s.TimerInterval, 20000);
    EXPECT_TRUE(s.UpdEnabled);
    EXPECT_EQ(s.Host, "Host");
}

// A refresh asked for while one is under way returns at once.
TEST(ServerSelection, UpdateDuringARefreshDoesNothing) {
    TServerSelection s;
    // The provider calls Update again from inside the top-level open, while UpdEnabled is false.
    // Opened then holding a single "" shows that the nested call opened nothing.
    struct TReentering : vxtest::TTableProvider {
        TServerSelection* Selection = nullptr;
        std::unique_ptr<netenum::TNetEnum> OpenEnum(const netenum::TNetResource* Start) override {
            if (!Start) {
                EXPECT_FALSE(Selection->UpdEnabled);
                Selection->Update();
            }
            return TTableProvider::OpenEnum(Start);
        }
    };
    auto p = std::make_unique<TReentering>();
    auto* provider = p.get();
    provider->Selection = &s;
    provider->Containers = {{"", {Server("\\\\only")}}};
    // SetProvider takes ownership, so the raw pointer kept above is used to read Opened
    // afterwards. Passing nullptr at the end is also how TNetTable's destructor restores the
    // default provider.
    netenum::SetProvider(std::move(p));
    s.Update();
    EXPECT_THAT(provider->Opened, ElementsAre(""));
    EXPECT_THAT(s.Hosts, ElementsAre("only"));
    EXPECT_TRUE(s.UpdEnabled);
    netenum::SetProvider(nullptr);
}

TEST(ServerSelection, ClicksCopyTheSelectedNameAndOpenEmptiesHost) {
    TServerSelection s;
    s.Hosts = {"pc-a.local", "pc-b.local"};
    s.ItemIndex = 1;
    s.HostsClick();
    EXPECT_EQ(s.Host, "pc-b.local");
    s.ItemIndex = 0;
    EXPECT_TRUE(s.HostsDblClick());
    EXPECT_EQ(s.Host, "pc-a.local");

    // Beside the entries nothing is selected: Host stays and a double click does not join.
    for (int index : {-1, 2}) {
        s.Host = "typed";
        s.ItemIndex = index;
        s.HostsClick();
        EXPECT_FALSE(s.HostsDblClick());
        EXPECT_EQ(s.Host, "typed");
    }
    // OpenClick empties Host even when a name was typed into it.
    s.OpenClick();
    EXPECT_EQ(s.Host, "");
}

TEST(ServerSelection, WithoutServersTheListStaysEmpty) {
    // With the system bus pointed at a path that does not exist, the default provider reaches no
    // daemon. Update must still end with an empty list and UpdEnabled true again.
    TNoDaemon noDaemon;
    TServerSelection s;
    s.Update();
    EXPECT_THAT(s.Hosts, IsEmpty());
    EXPECT_TRUE(s.UpdEnabled);
}

}  // namespace
