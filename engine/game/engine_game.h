#pragma once
// The game model: one running match, built identically on every peer from the same map, unit
// types, player count and seed, and changed only by commands and ticks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game/engine_command.h"
#include "engine/game/engine_objects.h"
#include "engine/game/engine_sprite.h"
#include "engine/game/engine_unittypes.h"
#include "platform/alphaimage/alpha_image.h"

class TGame;

struct TPlayerColor {
    std::uint8_t R = 0, G = 0, B = 0;
};

class TPlayer {
public:
    explicit TPlayer(TGame* AGame) : Game(AGame) {}

    TGame* Game;
    std::vector<std::int32_t> Selection;
    // One sector list, held as an array from its tail (registered longest ago) to its head (most
    // recently registered), so that a query reads its objects in order instead of following
    // links. The circle query tests each object at its own position, not at a copy: callers
    // move listed objects between their registrations.
    //
    // Re-registration is a few writes, never a shift: the move pass takes each object out of
    // its list in the order they were registered, so it leaves at the tail, which only moves
    // Begin on; an object leaving elsewhere leaves an empty slot. Neither end is ever an empty
    // slot. The array is compacted when it is full and at least half empty, and grows only when
    // the list is longer than it has been: in a running game, re-registration allocates nothing.
    struct TSectorList {
        // Slot by slot, the object; nil in an empty slot.
        std::vector<TRegisteredObject*> Objs;
        std::int32_t Begin = 0;  // the tail's slot; the slots before it are left over
        std::int32_t Holes = 0;  // empty slots between Begin and the head
    };
    // SectorsY + 1 rows of SectorsX lists, row by row; use SectorAt.
    std::vector<TSectorList> Sectors;
    // Width + 1 columns by Height + 1 rows of cell counters; use VisibilityAt.
    std::vector<std::uint16_t> Visibility;
    double ViewX = 0, ViewY = 0;
    double EventX = 0, EventY = 0;
    std::uint8_t EventTime = 0;
    std::uint8_t EventPriority = 0;
    TPlayerColor Color;
    // How many objects the grid lists: a scan of an empty grid is skipped, it finds nothing.
    std::int32_t RegisteredCount = 0;

    void ReportEvent(std::uint8_t Priority, std::uint8_t Duration, double X, double Y);
    bool NextInSectors(TRegisteredObject*& Obj, const TSectorRect& Rect);

    // Range-checked grid access: the range error outside the grid.
    TSectorList& SectorAt(std::int32_t X, std::int32_t Y) {
        if (static_cast<std::uint32_t>(X) >= SectorColumns ||
            static_cast<std::uint32_t>(Y) >= SectorRows) [[unlikely]]
            RaiseRangeError();
        return Sectors[std::size_t{static_cast<std::uint32_t>(Y)} * SectorColumns +
                       static_cast<std::uint32_t>(X)];
    }
    // The head of a sector list, nil when empty.
    TRegisteredObject* SectorHead(std::int32_t X, std::int32_t Y) {
        const TSectorList& l = SectorAt(X, Y);
        return l.Objs.empty() ? nullptr : l.Objs.back();
    }
    std::uint16_t& VisibilityAt(std::int32_t X, std::int32_t Y) {
        if (static_cast<std::uint32_t>(X) >= VisibilityColumns ||
            static_cast<std::uint32_t>(Y) >= VisibilityRows) [[unlikely]]
            RaiseRangeError();
        return Visibility[std::size_t{static_cast<std::uint32_t>(X)} * VisibilityRows +
                          static_cast<std::uint32_t>(Y)];
    }

private:
    friend class TGame;
    [[noreturn]] static void RaiseRangeError();
    // The grid sizes, fixed when the grids are made (0 before: every access is a range error).
    std::uint32_t SectorColumns = 0, SectorRows = 0;
    std::uint32_t VisibilityColumns = 0, VisibilityRows = 0;
};

class TGame {
public:
    // Reads "Units\Units.vxu" and "maps\<MapName>.vxm" and builds the match. A failure frees
    // whatever was built and passes the exception on.
    TGame(const std::string& MapName, std::uint8_t APlayerCount, std::uint8_t ALocalPlayer);
    ~TGame();
    TGame(const TGame&) = delete;
    TGame& operator=(const TGame&) = delete;

    // An empty match of the given size without reading any file: for tests and benchmarks that
    // build their own world. UnitTypes starts empty.
    static std::unique_ptr<TGame> CreateBlank(std::int32_t AWidth, std::int32_t AHeight,
                                              std::uint8_t APlayerCount, std::uint8_t ALocalPlayer);

    std::unique_ptr<TSpriteEngine> Engine;
    std::vector<std::unique_ptr<TUnitTypeDescriptor>> UnitTypes;
    std::vector<std::unique_ptr<TPlayer>> Players;
    std::uint8_t SectorSize = 10;
    std::uint8_t LocalPlayer = 0;
    std::uint8_t PlayerCount = 0;
    TPlayer* LocalPlayerState = nullptr;
    std::vector<TIdentifiedObject*> Objects;
    std::int32_t Width = 0, Height = 0;
    std::int32_t SectorsX = 0, SectorsY = 0;
    std::int32_t FrameCount = 0;

    void Move();
    void Dead();
    void ExecuteCommand(const TCommand& Command);
    std::int32_t Checksum();

    bool NextInSectors(TRegisteredObject*& Obj, const TSectorRect& Rect, std::uint16_t Mask);
    bool FindInCircle(TRegisteredObject*& Obj, std::uint16_t Mask, double X, double Y, double R);
    bool FindInRect(TRegisteredObject*& Obj, std::uint16_t Mask, double X1, double Y1, double X2,
                    double Y2);

    // Range-checked access to Players and Objects.
    TPlayer& PlayerAt(std::int32_t Index) {
        if (static_cast<std::size_t>(static_cast<std::uint32_t>(Index)) >= Players.size())
            [[unlikely]]
            throw ERangeError();
        return *Players[static_cast<std::uint32_t>(Index)];
    }
    TIdentifiedObject* ObjectAt(std::int32_t Id) {
        if (static_cast<std::size_t>(static_cast<std::uint32_t>(Id)) >= Objects.size()) [[unlikely]]
            throw ERangeError();
        return Objects[static_cast<std::uint32_t>(Id)];
    }

    // The fog image of this game; FogBitmap and FogRows point into it while it lives.
    std::unique_ptr<TAlphaImage> Fog;

private:
    TGame() = default;
    // The sector rectangle of the last circle query, reused while its centre and radius stay.
    struct CircleCache {
        double X = 0, Y = 0, R = -1;
        TSectorRect Rect{0, 0, -1, -1};
        bool NonEmpty = false;
    } LastCircle;
    void Begin(std::uint8_t APlayerCount, std::uint8_t ALocalPlayer);
    // Steps of the creation that read files: the unit types, then the map's size and objects.
    void LoadFiles(const std::string& MapName);
    void Finish();
    void Destroy();
};

// The running game, set by the controller.
extern TGame* Game;
// The fog-of-war image of the running game and the address of each of its first Height rows.
extern TAlphaImage* FogBitmap;
extern std::vector<std::uint8_t*> FogRows;

// The checksum's two fixed constants, the same in every peer and every replay. Never change them.
inline constexpr std::uint32_t ChecksumStart = 0x5A17C0DEu;
inline constexpr std::uint32_t ChecksumKey = 0x9E3779B9u;

// The colour of each player index at creation.
TPlayerColor PlayerColorOf(std::size_t Index);
