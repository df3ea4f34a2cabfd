#pragma once
// The sprite tree: every object of a running game, with the move, draw and blended-draw passes.
// A sprite owns its children; killed sprites wait on the engine's dead list until Dead frees them.
#include <string>
#include <vector>

#include "platform/core/errors.h"

class TSpriteEngine;

// The tree's own failure, raised by GetItem on a sprite without children.
class ESpriteError : public Exception {
public:
    using Exception::Exception;
};

class TSprite {
public:
    explicit TSprite(TSprite* AParent);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    TSpriteEngine* Engine = nullptr;
    TSprite* Parent = nullptr;
    bool Active = true;
    bool Visible = true;
    bool Killed = false;
    float X = 0, Y = 0, Z = 0;
    float Angle = 0;
    float Speed = 0;
    float AlphaZ = 0;

    // Slots, in order.
    virtual void DoDraw() {}
    virtual void DoAlphaDraw() {}
    virtual void DoMove() {}
    virtual bool InDrawArea();
    virtual void Die() { Kill(); }
    virtual float GetAlphaZPos();
    virtual bool NeedsAlphaDraw() { return false; }
    virtual std::string GetDescription() { return "Unknown:" + ClassName(); }
    // The class's own name as text ("TShot", "TSpriteEngine", ...).
    virtual std::string ClassName() const { return "TSprite"; }

    void DestroyChildren();
    void Kill();
    void Move();
    void Draw();
    int GetCount() const { return static_cast<int>(Children.size()); }
    TSprite* GetItem(int Index) const;

    // Motion: 32-bit fields, 64-bit arithmetic.
    void MoveInDirection(double Dist, double Direction);
    void MoveForward(double Dist) { MoveInDirection(Dist, Angle); }
    void TurnTo(double Target, double MaxStep);
    double AngleTo(const TSprite& Other) const;
    double AngleToPoint(double PX, double PY) const;

protected:
    void AddChild(TSprite* Child);
    void RemoveChild(TSprite* Child);

private:
    friend class TSpriteEngine;
    void DrawSelf();

    // Owned, in creation order. The draw pass walks the same list (children are never sorted),
    // so one list serves as both the child list and the draw list.
    std::vector<TSprite*> Children;
    // Position in the parent's Children while no batched removal is pending.
    std::size_t IndexInParent = 0;
    // Set while Dead frees many children: removal leaves a hole, filled by one compaction.
    bool BatchRemoval = false;
    bool HolesPending = false;
    void CompactChildren();
};

class TSpriteEngine : public TSprite {
public:
    explicit TSpriteEngine(TSprite* AParent);
    ~TSpriteEngine() override;

    // Not owning: killed sprites in the order of their Kill.
    std::vector<TSprite*> DeadList;
    // Not owning: sprites collected by the current draw pass for the blended pass.
    std::vector<TSprite*> AlphaList;

    std::string ClassName() const override { return "TSpriteEngine"; }

    // Frees the killed sprites, last killed first, each with its subtree.
    void Dead();
    void Draw();
    void AlphaDraw();

private:
    friend class TSprite;
    bool HasDeadList = true;
};
