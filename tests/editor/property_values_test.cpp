#include <gtest/gtest.h>
#include <QObject>
#include <string>
#include <vector>

#include "editor/property_values.h"

namespace {

using cindrel::ParseValues;
using Entries = std::vector<std::string>;

TEST(ParseValues, TakesTheCaptionsAndDropsTheKeys) {
    const struct {
        std::string values;
        Entries entries;
    } cases[] = {
        {"a=Alpha, b=Beta, c=Gamma", {"Alpha", "Beta", "Gamma"}},
        {"Alpha, Beta", {"Alpha", "Beta"}},
        // The character after each comma is dropped, even the first of the next key.
        {"a=Alpha,b=Beta", {"Alpha", "Beta"}},
        // A '=' behind the first comma leaves the first entry empty.
        {"Alpha, b=Beta", {"", "Beta"}},
        {"acid=acid, destructive=destructive", {"acid", "destructive"}},
        {"a=, b=Beta", {"", "Beta"}},
        {"solo", {"solo"}},
        {"k=v=w", {"v=w"}},
        {"a=A,", {"A", ""}},
        // The character dropped after a comma may be an umlaut: it goes whole.
        {"Alpha,üBeta", {"Alpha", "Beta"}},
        {"a=A,ü", {"A", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseValues(c.values), c.entries) << c.values;
}

TEST(ParseValues, TakesAtMostTenThousandCharactersOfTheLastEntry) {
    const std::string longCaption(12000, 'x');
    const Entries entries = ParseValues("a=A, b=" + longCaption);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], std::string(10000, 'x'));
    // Characters are counted, not bytes: an umlaut is one character, and never cut in half.
    const struct {
        std::string values;
        size_t bytes;
        const char* ending;
    } umlauts[] = {
        {std::string(9999, 'x') + "ü", 10001, "xü"},
        {"k=" + std::string(9998, 'x') + "üüx", 10002, "xüü"},
        {std::string(10000, 'x') + "ü", 10000, "xx"},
    };
    for (const auto& c : umlauts) {
        const std::string entry = ParseValues(c.values).at(0);
        EXPECT_EQ(entry.size(), c.bytes);
        EXPECT_TRUE(entry.ends_with(c.ending)) << entry.substr(entry.size() - 8);
    }
}

TEST(ComponentNames, FollowTheClassLibrarysRules) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"Radius", true}, {"_x1", true},  {"X", true},      {"", false},
                 {"1abc", false},  {"a-b", false}, {"Größe", false}, {"a b", false}};
    for (const auto& c : cases) EXPECT_EQ(cindrel::IsValidComponentName(c.name), c.valid) << c.name;
}

TEST(ComponentNames, NamingRaisesTheTwoGermanErrors) {
    QObject owner;
    auto* first = new QObject(&owner);
    auto* second = new QObject(&owner);
    auto* unnamed = new QObject(&owner);
    (void)unnamed;
    cindrel::SetComponentName(*first, owner, "Radius");
    EXPECT_EQ(first->objectName(), "Radius");
    // Renaming a component to its own name is no clash.
    EXPECT_NO_THROW(cindrel::SetComponentName(*first, owner, "RADIUS"));

    const auto message = [&](const std::string& name) {
        try {
            cindrel::SetComponentName(*second, owner, name);
        } catch (const cindrel::EComponentError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("2D"), "''2D'' ist kein gültiger Komponentenname");
    EXPECT_EQ(message("radius"), "Eine Komponente mit der Bezeichnung radius existiert bereits");
    EXPECT_EQ(second->objectName(), "");
}

}  // namespace
