#include "control/replay_start.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "control/replay_stream.h"
#include "foundation/data_folders.h"
#include "platform/core/errors.h"

namespace {

std::optional<TReplayStartValues> Pending;

constexpr char Magic[4] = {'V', 'X', 'R', 'S'};
constexpr std::size_t FixedSize = 81;  // everything before the map name's bytes

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

[[noreturn]] void Malformed(const std::string& why) {
    throw Exception("The replay's start file is damaged: " + why);
}

// A map name the lobby could have offered: part of one file name, no folders. Empty is
// possible (a map file named ".vxm").
bool ValidMapName(const std::string& name) {
    if (name.size() > MaxMapNameLength) return false;
    for (const char c : name)
        if (c == '\0' || c == '/' || c == '\\') return false;
    return true;
}

std::string MapFileName(const std::string& map) {
    return "maps\\" + map + ".vxm";
}
const char* const UnitTypesFileName = "Units\\Units.vxu";

}  // namespace

void RecordStartValues(const std::string& MapName, std::uint8_t PlayerCount,
                       std::uint8_t LocalPlayer, std::uint32_t Seed) {
    TReplayStartValues v;
    v.MapName = MapName;
    v.PlayerCount = PlayerCount;
    v.LocalPlayer = LocalPlayer;
    v.Seed = Seed;
    Pending = v;
}

const std::optional<TReplayStartValues>& PendingStartValues() {
    return Pending;
}

std::optional<TReplayStartValues> TakePendingStartValues() {
    std::optional<TReplayStartValues> v = std::move(Pending);
    Pending.reset();
    return v;
}

std::string StartFileOf(const std::string& ReplayPath) {
    const std::size_t n = ReplayPath.size();
    if (n >= 4 && ReplayPath[n - 4] == '.' && (ReplayPath[n - 3] | 0x20) == 'v' &&
        (ReplayPath[n - 2] | 0x20) == 'x' && (ReplayPath[n - 1] | 0x20) == 'r')
        return ReplayPath.substr(0, n - 4) + ".vxs";
    return ReplayPath + ".vxs";
}

std::vector<std::uint8_t> EncodeStartValues(const TReplayStartValues& V) {
    if (!ValidMapName(V.MapName)) throw Exception("Invalid map name for a replay: " + V.MapName);
    std::vector<std::uint8_t> out(Magic, Magic + 4);
    Put16(out, V.FormatVersion);
    Put32(out, V.SimulationRevision);
    Put32(out, V.Seed);
    out.push_back(V.PlayerCount);
    out.push_back(V.LocalPlayer);
    out.insert(out.end(), V.UnitTypesHash.begin(), V.UnitTypesHash.end());
    out.insert(out.end(), V.MapHash.begin(), V.MapHash.end());
    out.push_back(static_cast<std::uint8_t>(V.MapName.size()));
    out.insert(out.end(), V.MapName.begin(), V.MapName.end());
    return out;
}

TReplayStartValues DecodeStartValues(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 6 || std::memcmp(Data, Magic, 4) != 0) Malformed("not a start file");
    TReplayStartValues v;
    v.FormatVersion = Get16(Data + 4);
    // A newer format may lay out the rest differently: say so rather than misread it.
    if (v.FormatVersion != ReplayFormatVersion)
        throw Exception("The replay was recorded in start-file format " +
                        std::to_string(v.FormatVersion) + "; this program reads format " +
                        std::to_string(ReplayFormatVersion) + ".");
    if (Size < FixedSize || Size > FixedSize + MaxMapNameLength) Malformed("wrong size");
    v.SimulationRevision = Get32(Data + 6);
    v.Seed = Get32(Data + 10);
    v.PlayerCount = Data[14];
    v.LocalPlayer = Data[15];
    std::memcpy(v.UnitTypesHash.data(), Data + 16, 32);
    std::memcpy(v.MapHash.data(), Data + 48, 32);
    const std::size_t len = Data[80];
    if (FixedSize + len != Size) Malformed("wrong map name length");
    v.MapName.assign(reinterpret_cast<const char*>(Data + FixedSize), len);
    if (!ValidMapName(v.MapName)) Malformed("invalid map name");
    if (v.PlayerCount < 1) Malformed("invalid player count");
    if (v.LocalPlayer < 1 || v.LocalPlayer > v.PlayerCount) Malformed("invalid local player");
    return v;
}

TFileHash HashFile(const std::string& Path) {
    QFile file(QString::fromStdString(Path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) throw EFOpenError(Path);
    const QByteArray r = hash.result();
    TFileHash out{};
    std::memcpy(out.data(), r.constData(), out.size());
    return out;
}

void HashGameFiles(TReplayStartValues& V) {
    V.UnitTypesHash = HashFile(ResolveDataFile(UnitTypesFileName));
    V.MapHash = HashFile(ResolveDataFile(MapFileName(V.MapName)));
}

void WriteStartFile(const std::string& ReplayPath, const std::optional<TReplayStartValues>& V) {
    const std::string path = StartFileOf(ReplayPath);
    if (!V) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    TReplayStartValues v = *V;
    HashGameFiles(v);
    const std::vector<std::uint8_t> bytes = EncodeStartValues(v);
    // Written whole under another name and renamed, so no reader sees half a file.
    const std::string temp = path + ".tmp";
    try {
        {
            TFileStream out(temp, TFileStream::TMode::Create);
            out.WriteBuffer(bytes.data(), bytes.size());
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) throw EFCreateError(path);
    } catch (const Exception&) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

TReplayStartValues ReadStartFile(const std::string& ReplayPath) {
    const std::string path = StartFileOf(ReplayPath);
    std::vector<std::uint8_t> bytes;
    try {
        TFileStream in(path, TFileStream::TMode::OpenRead);
        // One byte more than the longest start file is enough to tell it is too long.
        const std::int64_t size = std::min<std::int64_t>(
            in.Size(), static_cast<std::int64_t>(FixedSize + MaxMapNameLength + 1));
        bytes.resize(static_cast<std::size_t>(size));
        in.ReadBuffer(bytes.data(), bytes.size());
    } catch (const EFOpenError&) {
        throw Exception("The replay " + ReplayPath + " cannot be played back: its start file " +
                        path + " is missing or unreadable.");
    } catch (const EReadError&) {
        Malformed("cannot be read");
    }
    TReplayStartValues v = DecodeStartValues(bytes.data(), bytes.size());
    if (v.SimulationRevision != ReplaySimulationRevision)
        throw Exception("The replay was recorded by another version of the game (simulation " +
                        std::to_string(v.SimulationRevision) + ", this one " +
                        std::to_string(ReplaySimulationRevision) + ") and cannot be played back.");
    TFileHash units{}, map{};
    try {
        units = HashFile(ResolveDataFile(UnitTypesFileName));
    } catch (const Exception&) {
        throw Exception("The replay cannot be played back: the unit types cannot be read here.");
    }
    try {
        map = HashFile(ResolveDataFile(MapFileName(v.MapName)));
    } catch (const Exception&) {
        throw Exception("The replay needs the map \"" + v.MapName +
                        "\", which cannot be read here.");
    }
    if (units != v.UnitTypesHash)
        throw Exception(
            "The replay was recorded with other unit types than this installation has; it "
            "cannot be played back.");
    if (map != v.MapHash)
        throw Exception("The replay was recorded on another version of the map \"" + v.MapName +
                        "\"; it cannot be played back.");
    return v;
}
