/*
 * Tests the resource cache with a minimal resource kind. Require shares one object per name
 * whatever its case and counts references. Release frees only at exactly zero. Failed loads stay
 * out of the cache and are tried again, and destroying the cache frees what is still held and logs
 * it. TNote is registered for ".tst", loads nothing, and counts constructions and destructions.
 * The fixture builds a fresh cache per test and records the log length after the constructor, so
 * each test reads only its own resource lines.
 */
#include "engine/resources/resource_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/resources/data_fixture.h"

namespace {

using ::testing::ElementsAre;

// A resource kind of our own for the cache's rules: it loads nothing and fails for names that
// contain "Broken".
class TNote : public TResource {
public:
    // Factory that the cache calls for the ".tst" extension.
    static TResource* Create(TResourceManager* m, const std::string& name) {
        return new TNote(m, name);
    }
    static void RegisterType(TResourceManager* m) {
        m->RegisterResourceType(".tst", &TNote::Create);
    }
    TNote(TResourceManager* m, const std::string& name) : TResource(m, name) {
        ++constructed;
        // The count goes up before the throw, so `constructed` counts attempts, failed ones
        // included.
        if (name.find("Broken") != std::string::npos) throw Exception("cannot load " + name);
    }
    static inline int constructed = 0;
    static inline int destroyed = 0;

protected:
    // Being protected, the destructor cannot be called by outside code through a TNote; it is
    // counted to show when the cache frees one.
    ~TNote() override { ++destroyed; }
};

class ResourceManagerTest : public restest::DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // Static counters carry over between tests, so they are reset here.
        TNote::constructed = TNote::destroyed = 0;
        cache = std::make_unique<TResourceManager>();
        TNote::RegisterType(cache.get());
        // Skips the constructor's own two log lines.
        from = LogLines().size();
    }
    void TearDown() override {
        // The cache goes first so its destruction lines are logged while the event log is still
        // running.
        cache.reset();
        DataFixture::TearDown();
    }
    std::unique_ptr<TResourceManager> cache;
    std::size_t from = 0;
};

TEST_F(ResourceManagerTest, ConstructorLogsItsTwoLines) {
    EXPECT_THAT(ResourceLines(),
                ElementsAre("1 ResourceManager creating...", "1 ResourceManager created"));
}

TEST_F(ResourceManagerTest, RequireSharesOneObjectPerNameIgnoringCase) {
    TResource* a = cache->Require("Graphics\\Nebula.tst");
    TResource* b = cache->Require("Graphics\\Nebula.tst");
    TResource* c = cache->Require("GRAPHICS\\nebula.TST");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->RefCount, 3);
    // The name keeps the spelling of the first Require, not later case variants.
    EXPECT_EQ(a->FileName, "Graphics\\Nebula.tst");
    EXPECT_EQ(TNote::constructed, 1);
    EXPECT_THAT(
        ResourceLines(from),
        ElementsAre("1 Requre \"Graphics\\Nebula.tst\" loaded from " + User("Graphics/Nebula.tst"),
                    "1 Requre \"Graphics\\Nebula.tst\" new RefCount=2",
                    "1 Requre \"GRAPHICS\\nebula.TST\" new RefCount=3"));
}

TEST_F(ResourceManagerTest, LoadedFromNamesTheResolvedPath) {
    PutData("Graphics/Nebula.tst", "x");
    cache->Require("Graphics\\Nebula.tst");
    EXPECT_THAT(ResourceLines(from), ElementsAre("1 Requre \"Graphics\\Nebula.tst\" loaded from " +
                                                 Data("Graphics/Nebula.tst")));
}

TEST_F(ResourceManagerTest, UnknownExtensionIsLoggedAndRaised) {
    // These cover no extension, a dot only in a folder part, and an extension with no registered
    // type.
    for (const char* name : {"Graphics\\Nebula", "Graphics.d\\Nebula", "Graphics\\Nebula.png"}) {
        SCOPED_TRACE(name);
        const std::string ext = ResourceFileExtension(name);
        try {
            cache->Require(name);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Resourcemanager: Unknown Fileextension. \"" + ext + "\"");
        }
        // The error line carries the resolved path, and the exception still reaches the caller.
        EXPECT_EQ(ResourceLines(from).back(), "5 Error in Require('" + std::string(name) +
                                                  "'); AbsoluteFilename='" + ResolveDataFile(name) +
                                                  "'");
    }
}

TEST_F(ResourceManagerTest, FailedConstructionLeavesNothingAndIsTriedAgain) {
    EXPECT_THROW(cache->Require("Broken.tst"), Exception);
    // The failed object is not left in the list.
    EXPECT_EQ(cache->Resources.IndexOf("Broken.tst"), -1);
    EXPECT_THAT(ResourceLines(from),
                ElementsAre("5 Error in Require('Broken.tst'); AbsoluteFilename='" +
                            User("Broken.tst") + "'"));
    EXPECT_THROW(cache->Require("Broken.tst"), Exception);
    // The second Require runs the constructor again: a failure is not remembered.
    EXPECT_EQ(TNote::constructed, 2);
}

TEST_F(ResourceManagerTest, NameWithDotDotFailsWithoutTheErrorLine) {
    try {
        cache->Require("..\\x.tst");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid Filename");
    }
    // The ".." check raises before the error line is written.
    EXPECT_TRUE(ResourceLines(from).empty());
}

TEST_F(ResourceManagerTest, ReleaseFreesAtExactlyZero) {
    TResource* r = cache->Require("a.tst");
    cache->Require("a.tst");
    // Release returns the new count.
    EXPECT_EQ(cache->Release(r), 1);
    EXPECT_EQ(TNote::destroyed, 0);
    EXPECT_EQ(cache->Release(r), 0);
    EXPECT_EQ(TNote::destroyed, 1);
    EXPECT_EQ(cache->Resources.Count(), 0);

    // Built directly, a resource has count 0: a release takes it to -1 and frees nothing.
    TResource* direct = TNote::Create(cache.get(), "direct.tst");
    // 0 becomes -1; only exactly zero frees, so it stays listed.
    EXPECT_EQ(cache->Release(direct), -1);
    EXPECT_EQ(cache->Resources.Count(), 1);
}

TEST_F(ResourceManagerTest, DestroyingAHeldResourceRaisesAndKeepsIt) {
    TResource* r = cache->Require("a.tst");
    try {
        // Destroy with count 1 raises, and the resource stays cached and usable.
        r->Destroy();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Resource Refcount>0 at desctruction");
    }
    EXPECT_EQ(TNote::destroyed, 0);
    EXPECT_EQ(cache->Require("a.tst"), r);
}

TEST_F(ResourceManagerTest, CacheDestructionFreesWhatIsHeldLastNameFirst) {
    cache->Require("Graphics\\Textures\\Fog.tst");
    cache->Require("Graphics\\Textures\\Selection.tst");
    cache->Require("Graphics\\Textures\\Selection.tst");
    from = LogLines().size();
    cache.reset();
    EXPECT_EQ(TNote::destroyed, 2);
    // Both are freed even though Selection still had count 2. Each held one gets a level-3 line,
    // Selection's before Fog's.
    EXPECT_THAT(
        ResourceLines(from),
        ElementsAre(
            "1 ResourceManager destroying",
            "3 Refcount>0 at destruction of Resman for \"Graphics\\Textures\\Selection.tst\"",
            "3 Refcount>0 at destruction of Resman for \"Graphics\\Textures\\Fog.tst\"",
            "1 ResourceManager destroyed"));
}

TEST_F(ResourceManagerTest, DuplicatesAreRefused) {
    const std::string duplicate = "In der Stringliste sind Duplikate nicht erlaubt";
    try {
        // Registering ".tst" a second time raises the string list's duplicate error.
        TNote::RegisterType(cache.get());
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), duplicate);
    }
    TResource* cached = cache->Require("a.tst");
    try {
        // A name differing from a cached one only in case is refused too, and the cached object is
        // untouched.
        TNote::Create(cache.get(), "A.TST");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), duplicate);
    }
    EXPECT_EQ(cache->Require("a.tst"), cached);
}

TEST(ResourceFileExtension, RunsFromTheLastDotBehindTheLastBackslashOrColon) {
    // The extension starts at the last dot after the last backslash or colon. A colon after the
    // dot leaves none, and a trailing dot yields ".".
    const std::pair<const char*, const char*> cases[] = {
        {"Graphics\\Nebula.img", ".img"},
        {"Graphics\\Laser.alpha.img", ".img"},
        {"Graphics\\Nebula", ""},
        {"Graphics.d\\Nebula", ""},
        {"C:Nebula.img", ".img"},
        {"Nebula.img:stream", ""},
        {"Nebula.", "."},
        {"", ""},
    };
    for (const auto& [name, ext] : cases) EXPECT_EQ(ResourceFileExtension(name), ext) << name;
}

}  // namespace
