#pragma once
// The start values of a recorded game, kept in a small side file beside the replay, because the
// replay file itself holds frames only. Playback needs them before its first tick, and they let
// it refuse, with a clear message, a replay that cannot play back on this installation.
//
// Side file: the replay's name with ".vxr" replaced by ".vxs" (or ".vxs" appended), 81 to 336
// bytes, little-endian:
//   0  4  "VXRS"
//   4  2  format version (ReplayFormatVersion)
//   6  4  simulation revision (ReplaySimulationRevision)
//  10  4  RandSeed in force before the game model was created
//  14  1  player count (1 to 255), 15 1 local player (1 to the player count)
//  16 32  SHA-256 of the unit-type file "Units\Units.vxu"
//  48 32  SHA-256 of the map file "maps\<map>.vxm"
//  80  1  length of the map name (0 to MaxMapNameLength), then the name's bytes as the map's
//         file name spells them (UTF-8 or not); nothing follows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint16_t ReplayFormatVersion = 1;
// Raise whenever a change to the game model alters the ticks a recorded game gives: replays
// made by another revision would fail at their first differing frame.
inline constexpr std::uint32_t ReplaySimulationRevision = 1;
inline constexpr std::size_t MaxMapNameLength = 255;

using TFileHash = std::array<std::uint8_t, 32>;

struct TReplayStartValues {
    std::string MapName;
    std::uint8_t PlayerCount = 0;
    std::uint8_t LocalPlayer = 0;
    std::uint32_t Seed = 0;
    TFileHash UnitTypesHash{};
    TFileHash MapHash{};
    std::uint16_t FormatVersion = ReplayFormatVersion;
    std::uint32_t SimulationRevision = ReplaySimulationRevision;
};

// Whoever creates the game model for a recorded game calls this just before TGame's creation,
// with the seed then in force; the next recording StartGame writes them beside the replay.
void RecordStartValues(const std::string& MapName, std::uint8_t PlayerCount,
                       std::uint8_t LocalPlayer, std::uint32_t Seed);
// The values recorded and not yet written, and taking them (StartGame does that).
const std::optional<TReplayStartValues>& PendingStartValues();
std::optional<TReplayStartValues> TakePendingStartValues();

// The side file's path for a replay path.
std::string StartFileOf(const std::string& ReplayPath);

// Serialised form, and its strict parse: the reason in a message when the bytes are not a
// start file of this format (wrong size, magic, version, lengths or names).
std::vector<std::uint8_t> EncodeStartValues(const TReplayStartValues& V);
TReplayStartValues DecodeStartValues(const std::uint8_t* Data, std::size_t Size);

// SHA-256 of a file's contents; EFOpenError when it cannot be read, is no regular file or is
// larger than the XML data files may be (TECXMLParser::MaxFileSize).
TFileHash HashFile(const std::string& Path);
// Fills in both hashes from the files as ResolveDataFile finds them now.
void HashGameFiles(TReplayStartValues& V);

// Writes the side file for ReplayPath (replacing it whole). Without values, removes a stale
// one so that no older game's values are taken for this replay.
void WriteStartFile(const std::string& ReplayPath, const std::optional<TReplayStartValues>& V);
// Reads and checks the side file of ReplayPath against this installation: raises Exception
// with a clear message when it is missing, malformed, of another build, or when the map or
// unit-type file differs from the recorded one.
TReplayStartValues ReadStartFile(const std::string& ReplayPath);
