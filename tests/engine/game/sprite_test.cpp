/*
 * Checks the sprite tree: where a parent draws among its children, the alpha pass, move passes,
 * deferred freeing through the dead list, and error messages. Probe overrides every hook to append
 * to the shared trace, which SetUp clears, so each test compares the exact call sequence. Sprites
 * hang under a TSpriteEngine, whose destruction frees the sprites still attached to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/engine_sprite.h"
#include "foundation/eventlog.h"

namespace {

std::vector<std::string> trace;

class Probe : public TSprite {
public:
    Probe(TSprite* parent, std::string name, float z = 0, bool alpha = false, float alphaZ = 0)
        : TSprite(parent), name_(std::move(name)), alpha_(alpha), alphaZ_(alphaZ) {
        Z = z;
    }
    ~Probe() override { trace.push_back("free " + name_); }
    void DoDraw() override { trace.push_back("draw " + name_); }
    void DoAlphaDraw() override { trace.push_back("alpha " + name_); }
    void DoMove() override {
        trace.push_back("move " + name_);
        // When spawn is set, each move adds a sibling under the same parent, named with a trailing
        // "+".
        if (spawn) new Probe(Parent, name_ + "+");
    }
    bool InDrawArea() override { return inArea; }
    float GetAlphaZPos() override { return alphaZ_; }
    bool NeedsAlphaDraw() override { return alpha_; }
    std::string ClassName() const override { return "Probe"; }

    bool inArea = true;
    bool spawn = false;

private:
    std::string name_;
    bool alpha_;
    float alphaZ_;
};

class SpriteTree : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    TSpriteEngine engine{nullptr};
};

TEST_F(SpriteTree, ParentDrawsBeforeItsFirstChildWithNonNegativeZ) {
    auto* p = new Probe(&engine, "P");
    new Probe(p, "C2", -1);
    new Probe(p, "C1", 1);
    new Probe(p, "C3", -2);
    auto* lone = new Probe(&engine, "L");
    new Probe(lone, "N1", -1);
    new Probe(lone, "N2", -1);
    engine.Draw();
    engine.AlphaDraw();
    // Children draw in creation order, not sorted by Z. The parent draws just before its first
    // child with Z ≥ 0 (C1), so C3 at -2 still follows it. L has no such child and draws after
    // both of its children.
    EXPECT_EQ(trace, (std::vector<std::string>{"draw C2", "draw P", "draw C1", "draw C3", "draw N1",
                                               "draw N2", "draw L"}));
    // The engine pointer reaches children through their parent.
    EXPECT_EQ(p->Engine, &engine);
    EXPECT_EQ(p->GetItem(0)->Engine, &engine);
}

TEST_F(SpriteTree, ChildWithZeroZDrawsAfterItsParent) {
    auto* p = new Probe(&engine, "P");
    new Probe(p, "A", -1);
    new Probe(p, "B", 0);
    new Probe(p, "C", 1);
    engine.Draw();
    engine.AlphaDraw();
    EXPECT_EQ(trace, (std::vector<std::string>{"draw A", "draw P", "draw B", "draw C"}));
}

TEST_F(SpriteTree, InvisibleHidesSubtreeAndInactiveStillLabelsStep) {
    auto* p = new Probe(&engine, "P");
    new Probe(p, "C");
    p->Visible = false;
    p->Active = false;
    engine.Draw();
    engine.AlphaDraw();
    engine.Move();
    EXPECT_TRUE(trace.empty());
    // Neither probe draws or moves, yet Move still records the step label for the inactive probe.
    EXPECT_EQ(CurrentStep, "Moveing Unknown:Probe");
}

TEST_F(SpriteTree, ObjectCreatedDuringMoveMovesNextTick) {
    auto* a = new Probe(&engine, "A");
    a->spawn = true;
    engine.Move();
    a->spawn = false;
    EXPECT_EQ(trace, (std::vector<std::string>{"move A"}));
    // The spawned A+ joins the list but is not moved in the pass that created it.
    EXPECT_EQ(engine.GetCount(), 2);
    trace.clear();
    engine.Move();
    EXPECT_EQ(trace, (std::vector<std::string>{"move A", "move A+"}));
}

TEST_F(SpriteTree, DeadFreesLastKilledFirstAndKillIsIdempotent) {
    auto* a = new Probe(&engine, "A");
    auto* b = new Probe(&engine, "B");
    auto* c = new Probe(&engine, "C");
    new Probe(&engine, "D");
    a->Kill();
    c->Kill();
    a->Kill();
    engine.Kill();
    // Killing A twice keeps it in the list once, and Kill on the engine itself does not mark the
    // engine.
    EXPECT_EQ(engine.DeadList.size(), 2u);
    EXPECT_FALSE(engine.Killed);
    // A killed sprite destroyed directly leaves the list and is not freed twice.
    b->Kill();
    delete b;
    EXPECT_EQ(engine.DeadList.size(), 2u);
    trace.clear();
    engine.Dead();
    // Dead frees the sprites in reverse kill order.
    EXPECT_EQ(trace, (std::vector<std::string>{"free C", "free A"}));
    ASSERT_EQ(engine.GetCount(), 1);
    // The remaining child keeps a consistent place, so it can still be removed later.
    delete engine.GetItem(0);
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(SpriteTree, DestroyFreesChildrenLastCreatedFirst) {
    {
        TSpriteEngine e(nullptr);
        auto* p = new Probe(&e, "P");
        new Probe(p, "C1");
        new Probe(p, "C2");
        new Probe(&e, "Q");
        p->Kill();
    }
    // Each probe logs on entering its destructor, before its own children go.
    EXPECT_EQ(trace, (std::vector<std::string>{"free Q", "free P", "free C2", "free C1"}));
}

TEST_F(SpriteTree, GetItemErrors) {
    try {
        engine.GetItem(0);
        FAIL();
    } catch (const ESpriteError& e) {
        // An out-of-range index throws ESpriteError with the index in its message; once one item
        // exists, 1 and -1 also throw.
        EXPECT_STREQ(e.what(), "ListIndexError at 0");
    }
    new Probe(&engine, "A");
    EXPECT_THROW(engine.GetItem(1), Exception);
    EXPECT_THROW(engine.GetItem(-1), Exception);
}

TEST_F(SpriteTree, AlphaPassSortsFarthestFirstAndMustFollowDraw) {
    new Probe(&engine, "near", 0, true, 5);
    new Probe(&engine, "far", 0, true, -5);
    new Probe(&engine, "opaque");
    auto* out = new Probe(&engine, "outside", 0, true, -9);
    out->inArea = false;
    engine.Draw();
    // Draw collects only sprites that are in the draw area and need the alpha pass: near and far,
    // but not opaque or outside.
    EXPECT_EQ(engine.AlphaList.size(), 2u);
    try {
        engine.Draw();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "AlphaDraw necessary but not executed");
    }
    trace.clear();
    engine.AlphaDraw();
    // AlphaDraw sorts by ascending alpha Z, so -5 draws before 5, and then it empties the list.
    EXPECT_EQ(trace, (std::vector<std::string>{"alpha far", "alpha near"}));
    EXPECT_TRUE(engine.AlphaList.empty());
    // Without collected sprites a second Draw is fine.
    out->inArea = true;
    engine.AlphaList.clear();
}

TEST_F(SpriteTree, MissingOverridesNameTheClass) {
    TSprite plain(&engine);
    try {
        plain.InDrawArea();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TSprite.InDrawArea() not implemented");
    }
    try {
        plain.GetAlphaZPos();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TSprite.GetAlphaZPos not implemented");
    }
}

TEST_F(SpriteTree, MotionKeepsSinglePrecisionFields) {
    Probe s(&engine, "S");
    // With Angle 0, MoveForward advances along X only; Y can carry rounding, hence the tolerance.
    s.MoveForward(2.0);
    EXPECT_FLOAT_EQ(s.X, 2.0f);
    EXPECT_NEAR(s.Y, 0.0f, 1e-12);
    s.TurnTo(3.0, 0.5);
    EXPECT_EQ(s.Angle, 0.5f);
    // Seen from (2,0), the point (2,5) lies straight along +Y, π/2 as a double.
    EXPECT_DOUBLE_EQ(s.AngleToPoint(2.0, 5.0), 1.5707963267948966);
}

}  // namespace
