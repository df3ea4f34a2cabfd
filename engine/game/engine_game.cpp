/*
 * Holds the current game's globals and builds a game in three steps. Begin creates the sprite
 * engine and the player records, the map load or the caller's size sets the dimensions, and Finish
 * checks that size and allocates the fog image and each player's visibility and sector grids.
 * Destroy undoes all of this. It runs when any step of construction throws, as well as in the
 * destructor.
 */
#include "engine/game/engine_game.h"

#include <algorithm>

#include "engine/game/draw_hooks.h"

TGame* Game = nullptr;
// Points at the current game's fog image. Destroy clears it only while it still points at that
// game's own image.
TAlphaImage* FogBitmap = nullptr;
std::vector<std::uint8_t*> FogRows;
TObjectDrawHooks ObjectDrawHooks;

namespace {

// The most memory the grids of one game (fog image, visibility and sectors of every player)
// may take: far beyond any real map, well below what would get the process killed.
constexpr std::uint64_t MaxGridBytes = std::uint64_t{1} << 30;

constexpr std::int32_t MaxMapSide = 32768;

}  // namespace

TPlayerColor PlayerColorOf(std::size_t Index) {
    switch (Index) {
        case 1:
            return {0, 255, 0};
        case 2:
            return {255, 0, 0};
        case 3:
            return {0, 0, 255};
        case 4:
            return {255, 255, 0};
        default:
            return {0, 0, 0};
    }
}

void TPlayer::ReportEvent(std::uint8_t Priority, std::uint8_t Duration, double X, double Y) {
    // A new event replaces the current one only when none is running (EventTime 0) or when the new
    // one is strictly more urgent; at equal priority the older event stays.
    if (EventTime == 0 || Priority > EventPriority) {
        EventX = X;
        EventY = Y;
        EventTime = Duration;
        EventPriority = Priority;
    }
}

void TPlayer::RaiseRangeError() {
    throw ERangeError();
}

TGame::TGame(const std::string& MapName, std::uint8_t APlayerCount, std::uint8_t ALocalPlayer) {
    // A failure at any step releases whatever was built so far before the exception leaves the
    // constructor.
    try {
        Begin(APlayerCount, ALocalPlayer);
        LoadFiles(MapName);
        Finish();
    } catch (...) {
        Destroy();
        throw;
    }
}

// Takes the same steps as the constructor but loads no files, so the caller's size goes straight
// into Finish's checks.
std::unique_ptr<TGame> TGame::CreateBlank(std::int32_t AWidth, std::int32_t AHeight,
                                          std::uint8_t APlayerCount, std::uint8_t ALocalPlayer) {
    std::unique_ptr<TGame> g(new TGame());
    try {
        g->Begin(APlayerCount, ALocalPlayer);
        g->Width = AWidth;
        g->Height = AHeight;
        g->Finish();
    } catch (...) {
        g->Destroy();
        throw;
    }
    return g;
}

TGame::~TGame() {
    Destroy();
}

void TGame::Begin(std::uint8_t APlayerCount, std::uint8_t ALocalPlayer) {
    FrameCount = 0;
    Engine = std::make_unique<TSpriteEngine>(nullptr);
    Objects.assign(1, nullptr);
    LocalPlayer = ALocalPlayer;
    PlayerCount = APlayerCount;
    SectorSize = 10;
    Players.clear();
    // The bound is inclusive, so there are PlayerCount records plus index 0: two players give
    // three records.
    for (int i = 0; i <= PlayerCount; ++i) Players.push_back(std::make_unique<TPlayer>(this));
}

void TGame::Finish() {
    if (Width <= 0 || Height <= 0)
        throw Exception("Invalid map size " + std::to_string(Width) + " x " +
                        std::to_string(Height));
    if (Width > MaxMapSide || Height > MaxMapSide) throw ERangeError();
    const std::uint64_t fogW = static_cast<std::uint64_t>(NextPow2(Width));
    const std::uint64_t fogH = static_cast<std::uint64_t>(NextPow2(Height));
    if (fogW > 65535 || fogH > 65535) throw ERangeError();

    // One sector per SectorSize cells, plus one for the remainder. A 300-wide map with sector size
    // 10 has 31 sector columns.
    SectorsX = Width / SectorSize + 1;
    SectorsY = Height / SectorSize + 1;
    // Visibility covers 0..Width and 0..Height inclusive, so a 300 x 300 map has 301 * 301 = 90601
    // cells per player.
    const std::uint64_t cells = static_cast<std::uint64_t>(Width + 1) * (Height + 1);
    const std::uint64_t sectors = static_cast<std::uint64_t>(SectorsX) * (SectorsY + 1);
    const std::uint64_t perPlayer =
        cells * sizeof(std::uint16_t) + sectors * sizeof(TPlayer::TSectorList);
    // Capped at 15 so that the estimate stays bounded even before the player-count check below.
    // The +1 counts the index-zero record.
    const std::uint64_t players = std::min<std::uint64_t>(PlayerCount, 15) + 1;
    // Everything is estimated in 64 bits before any allocation, so an oversized map is refused
    // with an exception rather than an allocation failure.
    if (fogW * fogH + players * perPlayer > MaxGridBytes)
        throw Exception("Map too large: " + std::to_string(Width) + " x " + std::to_string(Height));

    Fog = std::make_unique<TAlphaImage>(static_cast<int>(fogW), static_cast<int>(fogH), 0xFF);
    Fog->KeepPixelData = true;
    FogBitmap = Fog.get();
    // One pointer per map row. Rows of the fog image beyond Height get none.
    FogRows.resize(static_cast<std::size_t>(Height));
    for (std::int32_t j = 0; j < Height; ++j) FogRows[static_cast<std::size_t>(j)] = Fog->Row(j);

    if (PlayerCount > 15) throw Exception("Mehr als 15 Spieler");

    for (std::size_t i = 0; i < Players.size(); ++i) {
        TPlayer& p = *Players[i];
        p.Sectors.assign(sectors, {});
        p.SectorColumns = static_cast<std::uint32_t>(SectorsX);
        p.SectorRows = static_cast<std::uint32_t>(SectorsY + 1);
        p.Visibility.assign(cells, 0);
        p.VisibilityColumns = static_cast<std::uint32_t>(Width + 1);
        p.VisibilityRows = static_cast<std::uint32_t>(Height + 1);
        p.Color = PlayerColorOf(i);
    }
    // Set last, once every player record has its grids.
    LocalPlayerState = &PlayerAt(LocalPlayer);
}

void TGame::Destroy() {
    if (FogBitmap == Fog.get() && Fog) {
        FogBitmap = nullptr;
        FogRows.clear();
    }
    Fog.reset();
    Engine.reset();
    Players.clear();
    UnitTypes.clear();
    LocalPlayerState = nullptr;
    // Clears the global only when it refers to this game.
    if (Game == this) Game = nullptr;
}

void TGame::Move() {
    // Event timers count down once per tick and stop at zero, which ReportEvent reads as no
    // running event.
    for (auto& p : Players)
        if (p->EventTime > 0) --p->EventTime;
    Engine->Move();
}

void TGame::Dead() {
    Engine->Dead();
}
