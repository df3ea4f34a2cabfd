/*
 * Keeps the sprite tree and runs its passes. Each sprite owns its children in creation order and
 * records its slot in its parent's list, so removal needs no search. Kill only lists a sprite on
 * its engine's dead list, and Dead frees it later, so the tree stays fixed during a Move pass. In
 * each frame, Draw collects the blended sprites in AlphaList, and AlphaDraw must then sort, draw
 * and empty that list before the next Draw.
 */
#include "engine/game/engine_sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/eventlog.h"
#include "foundation/helpers.h"

TSprite::TSprite(TSprite* AParent) : Parent(AParent) {
    if (AParent) {
        AParent->AddChild(this);
        // The engine is the parent itself when the parent is an engine, otherwise the parent's
        // engine. A sprite without a parent has no engine, so it can't be killed and never draws
        // itself.
        Engine = dynamic_cast<TSpriteEngine*>(AParent);
        if (!Engine) Engine = AParent->Engine;
    }
}

TSprite::~TSprite() {
    // Children go first, and each one takes itself out of this sprite's list as it is deleted.
    DestroyChildren();
    if (Parent) {
        Parent->RemoveChild(this);
        // The search runs from the back, where recent kills sit. Dead clears Killed and the
        // engine's destructor clears HasDeadList, so both skip the search.
        if (Engine && Engine->HasDeadList && Killed) {
            auto& dead = Engine->DeadList;
            auto it = std::find(dead.rbegin(), dead.rend(), this);
            if (it != dead.rend()) dead.erase(std::next(it).base());
        }
    }
}

void TSprite::AddChild(TSprite* Child) {
    Child->IndexInParent = Children.size();
    Children.push_back(Child);
}

void TSprite::RemoveChild(TSprite* Child) {
    const std::size_t i = Child->IndexInParent;
    // A stale IndexInParent means the slot holds another sprite, and raising keeps the wrong child
    // from being erased.
    if (i >= Children.size() || Children[i] != Child) throw ERangeError();
    if (BatchRemoval) {
        Children[i] = nullptr;
        HolesPending = true;
        return;
    }
    Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing shifts the later children left, so each gets its new slot. Removing slot 1 of 4
    // renumbers the old slots 2 and 3 to 1 and 2.
    for (std::size_t j = i; j < Children.size(); ++j) Children[j]->IndexInParent = j;
    if (Children.empty()) Children.shrink_to_fit();
}

void TSprite::CompactChildren() {
    if (!HolesPending) return;
    std::size_t n = 0;
    // Keeps the order of the remaining children while closing the null slots that batched removals
    // left.
    for (TSprite* c : Children)
        if (c) {
            c->IndexInParent = n;
            Children[n++] = c;
        }
    Children.resize(n);
    if (Children.empty()) Children.shrink_to_fit();
    HolesPending = false;
}

void TSprite::DestroyChildren() {
    while (!Children.empty()) delete Children.back();
}

bool TSprite::InDrawArea() {
    throw Exception(ClassName() + ".InDrawArea() not implemented");
}

float TSprite::GetAlphaZPos() {
    throw Exception(ClassName() + ".GetAlphaZPos not implemented");
}

void TSprite::Kill() {
    // The Killed test keeps a sprite from going on the dead list twice, which would make Dead free
    // it twice.
    if (Engine && !Killed) {
        Killed = true;
        Engine->DeadList.push_back(this);
    }
}

void TSprite::Move() {
    CurrentStep = "Moveing " + GetDescription();
    if (!Active) return;
    DoMove();
    // The count is taken once, so children added during the pass wait for the next tick. Killed
    // children stay in place until Dead, so the indices hold.
    const int n = GetCount();
    for (int i = 0; i < n; ++i) GetItem(i)->Move();
}

void TSprite::DrawSelf() {
    if (!InDrawArea()) return;
    DoDraw();
    if (NeedsAlphaDraw()) Engine->AlphaList.push_back(this);
}

void TSprite::Draw() {
    if (!Visible) return;
    // A sprite without an engine skips DrawSelf, which would push onto that engine's AlphaList.
    bool drawn = Engine == nullptr;
    const std::size_t n = Children.size();
    for (std::size_t i = 0; i < n; ++i) {
        TSprite* c = Children[i];
        // Children are not sorted, so the sprite draws just before its first child with Z >= 0.
        // With child Z values -1, 2, -3 the order is child 0, the sprite, child 1, child 2.
        if (!drawn && c->Z >= 0) {
            DrawSelf();
            drawn = true;
        }
        c->Draw();
    }
    if (!drawn) DrawSelf();
}

TSprite* TSprite::GetItem(int Index) const {
    if (Children.empty()) throw ESpriteError("ListIndexError at " + std::to_string(Index));
    if (Index < 0 || Index >= GetCount()) throw EStringListError::IndexOutOfBounds(Index);
    return Children[static_cast<std::size_t>(Index)];
}

void TSprite::MoveInDirection(double Dist, double Direction) {
    X = static_cast<float>(X + PolarX(Direction, Dist));
    Y = static_cast<float>(Y + PolarY(Direction, Dist));
}

void TSprite::TurnTo(double Target, double MaxStep) {
    Angle = static_cast<float>(TurnTowards(Angle, Target, MaxStep));
}

double TSprite::AngleTo(const TSprite& Other) const {
    return ::AngleTo(X, Y, Other.X, Other.Y);
}

double TSprite::AngleToPoint(double PX, double PY) const {
    return ::AngleTo(X, Y, PX, PY);
}

TSpriteEngine::TSpriteEngine(TSprite* AParent) : TSprite(AParent) {}

TSpriteEngine::~TSpriteEngine() {
    // These are cleared first so the children's destructors skip the dead-list search and no list
    // points into the freed tree.
    HasDeadList = false;
    DeadList.clear();
    AlphaList.clear();
    // The tree goes while this is still an engine, since its sprites look at it as they go.
    DestroyChildren();
}

void TSpriteEngine::Dead() {
    // Children of the engine leave holes while the list is freed and are compacted once, so a
    // tick with many deaths costs one pass over the children, not one per death.
    BatchRemoval = true;
    try {
        // When a sprite is freed, its killed descendants remove themselves from the list in their
        // destructors, so none is freed twice.
        while (!DeadList.empty()) {
            TSprite* s = DeadList.back();
            DeadList.pop_back();
            s->Killed = false;  // already off the list
            delete s;
        }
    } catch (...) {
        // The list is compacted on failure too, so no null slot stays behind for Move or Draw to
        // reach.
        BatchRemoval = false;
        CompactChildren();
        throw;
    }
    BatchRemoval = false;
    CompactChildren();
}

void TSpriteEngine::Draw() {
    // Each frame needs Draw and then AlphaDraw. A list that is still full means the last AlphaDraw
    // did not run.
    if (!AlphaList.empty()) throw Exception("AlphaDraw necessary but not executed");
    TSprite::Draw();
}

void TSpriteEngine::AlphaDraw() {
    // Each key is computed once before the sort, so the comparator makes no virtual calls and sees
    // fixed keys.
    for (TSprite* s : AlphaList) s->AlphaZ = s->GetAlphaZPos();
    // Ascending depth key, farthest first. A NaN key sorts as the lowest, so the order stays a
    // strict weak one. Equal keys may come in any order.
    auto key = [](const TSprite* s) {
        return std::isnan(s->AlphaZ) ? -std::numeric_limits<float>::infinity() : s->AlphaZ;
    };
    std::sort(AlphaList.begin(), AlphaList.end(),
              [&](const TSprite* a, const TSprite* b) { return key(a) < key(b); });
    for (TSprite* s : AlphaList) s->DoAlphaDraw();
    // Emptied so the next Draw passes its check.
    AlphaList.clear();
}
