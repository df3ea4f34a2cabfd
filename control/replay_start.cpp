/*
 * Holds a recorded game's start values in one module-wide pending slot and moves them to and from
 * the side file beside a replay. RecordStartValues fills the slot and TakePendingStartValues
 * empties it. WriteStartFile hashes the unit-type and map files, encodes the values and writes
 * them through a temporary file. ReadStartFile reads at most one byte past the largest valid size
 * and decodes strictly. It then compares the simulation revision and both hashes with this
 * installation, raising Exception at the first mismatch. Integers are stored low byte first by the
 * Put and Get helpers.
 */
#include "control/replay_start.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "control/replay_stream.h"
#include "foundation/data_folders.h"
#include "platform/core/errors.h"
#include "platform/core/read_file.h"
#include "platform/xml/xml_document.h"

namespace {

// The one pending set of values; a later RecordStartValues replaces an earlier set that was never
// taken.
std::optional<TReplayStartValues> Pending;

constexpr char Magic[4] = {'V', 'X', 'R', 'S'};
// 81 = 4 magic + 2 version + 4 revision + 4 seed + 2 player bytes + 32 + 32 hash bytes + 1 length
// byte.
constexpr std::size_t FixedSize = 81;  // everything before the map name's bytes

// Low byte first: Put16 of 0x0102 appends 0x02, then 0x01.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Reads the forms written by Put16 and Put32; DecodeStartValues checks the size before each use,
// so enough bytes remain.
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

// Every decode failure goes through here, so all such messages share one prefix followed by the
// reason.
[[noreturn]] void Malformed(const std::string& why) {
    throw Exception("Die Startdatei der Aufzeichnung ist beschädigt: " + why);
}

// A map name the lobby could have offered: part of one file name, no folders. Empty is
// possible (a map file named ".vxm").
bool ValidMapName(const std::string& name) {
    // A name over 255 bytes could not be stored, because its length is written as a single byte.
    if (name.size() > MaxMapNameLength) return false;
    // Nul bytes and both slash kinds are refused, so the name stays one component after the maps
    // folder.
    for (const char c : name)
        if (c == '\0' || c == '/' || c == '\\') return false;
    return true;
}

std::string MapFileName(const std::string& map) {
    // An empty name gives "maps\.vxm".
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
    // Moving leaves Pending engaged with a moved-from value, so the reset is needed for
    // PendingStartValues to report none afterwards.
    std::optional<TReplayStartValues> v = std::move(Pending);
    Pending.reset();
    return v;
}

std::string StartFileOf(const std::string& ReplayPath) {
    const std::size_t n = ReplayPath.size();
    // OR-ing 0x20 lowers the three letters, so case is ignored: "game.VXR" gives "game.vxs", while
    // "game.rep" gives "game.rep.vxs".
    if (n >= 4 && ReplayPath[n - 4] == '.' && (ReplayPath[n - 3] | 0x20) == 'v' &&
        (ReplayPath[n - 2] | 0x20) == 'x' && (ReplayPath[n - 1] | 0x20) == 'r')
        return ReplayPath.substr(0, n - 4) + ".vxs";
    return ReplayPath + ".vxs";
}

std::vector<std::uint8_t> EncodeStartValues(const TReplayStartValues& V) {
    // Checked first because the cast on the length byte below would wrap for a longer name.
    if (!ValidMapName(V.MapName))
        throw Exception("Ungültiger Kartenname für eine Aufzeichnung: " + V.MapName);
    // Fields are appended in the header's order, 81 bytes plus the name: the name "alpha" gives 86
    // bytes.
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
    // Magic and version are checked before the size, so a newer format gets the version message
    // even when its size differs.
    if (Size < 6 || std::memcmp(Data, Magic, 4) != 0) Malformed("keine Startdatei");
    TReplayStartValues v;
    v.FormatVersion = Get16(Data + 4);
    // A newer format may lay out the rest differently: say so rather than misread it.
    if (v.FormatVersion != ReplayFormatVersion)
        throw Exception("Die Aufzeichnung hat das Startdateiformat " +
                        std::to_string(v.FormatVersion) + ", dieses Programm liest Format " +
                        std::to_string(ReplayFormatVersion));
    // 81 to 336 bytes here; the exact length is checked once the length byte is read.
    if (Size < FixedSize || Size > FixedSize + MaxMapNameLength) Malformed("falsche Größe");
    v.SimulationRevision = Get32(Data + 6);
    v.Seed = Get32(Data + 10);
    v.PlayerCount = Data[14];
    v.LocalPlayer = Data[15];
    std::memcpy(v.UnitTypesHash.data(), Data + 16, 32);
    std::memcpy(v.MapHash.data(), Data + 48, 32);
    const std::size_t len = Data[80];
    // The size must match exactly: with Data[80] = 5, only a size of 86 passes.
    if (FixedSize + len != Size) Malformed("falsche Länge des Kartennamens");
    v.MapName.assign(reinterpret_cast<const char*>(Data + FixedSize), len);
    if (!ValidMapName(v.MapName)) Malformed("ungültiger Kartenname");
    if (v.PlayerCount < 1) Malformed("ungültige Spielerzahl");
    // Players count from 1, so a local player of 0 or above the player count is refused.
    if (v.LocalPlayer < 1 || v.LocalPlayer > v.PlayerCount) Malformed("ungültiger lokaler Spieler");
    return v;
}

TFileHash HashFile(const std::string& Path) {
    // Both hashed files are XML data files: one the loader would refuse is not read either.
    const TReadFile file(Path, TECXMLParser::MaxFileSize);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::array<char, 65536> buffer;
    // Reads in 64 KiB chunks at explicit offsets up to the size TReadFile reports.
    for (std::uint64_t at = 0; at < file.Size();) {
        const std::size_t n = file.ReadAt(
            buffer.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file.Size() - at)), at);
        // A zero read ends the loop, so a file that shrinks while being hashed gives the hash of
        // what was read instead of looping forever.
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(n)));
        at += n;
    }
    const QByteArray r = hash.result();
    TFileHash out{};
    // A SHA-256 digest is 32 bytes, the size of TFileHash, so the copy fills it exactly.
    std::memcpy(out.data(), r.constData(), out.size());
    return out;
}

void HashGameFiles(TReplayStartValues& V) {
    V.UnitTypesHash = HashFile(ResolveDataFile(UnitTypesFileName));
    V.MapHash = HashFile(ResolveDataFile(MapFileName(V.MapName)));
}

void WriteStartFile(const std::string& ReplayPath, const std::optional<TReplayStartValues>& V) {
    const std::string path = StartFileOf(ReplayPath);
    // Without values a stale side file is removed; a failure to remove it is ignored.
    if (!V) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    // Copied so the hashes are filled in without changing the caller's values.
    TReplayStartValues v = *V;
    HashGameFiles(v);
    const std::vector<std::uint8_t> bytes = EncodeStartValues(v);
    // Written whole under another name and renamed, so no reader sees half a file.
    const std::string temp = path + ".tmp";
    try {
        {
            // The inner block closes the stream before the rename, so every byte is written and
            // the lock released first.
            TFileStream out(temp, TFileStream::TMode::Create);
            out.WriteBuffer(bytes.data(), bytes.size());
        }
        // rename replaces an existing start file in one step.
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
        // A 400-byte file is read as 337 bytes, which DecodeStartValues then refuses for its size.
        bytes.resize(static_cast<std::size_t>(size));
        in.ReadBuffer(bytes.data(), bytes.size());
    } catch (const EFOpenError&) {
        throw Exception("Die Aufzeichnung " + ReplayPath +
                        " kann nicht abgespielt werden: ihre Startdatei " + path +
                        " fehlt oder ist nicht lesbar");
    } catch (const EReadError&) {
        // Malformed never returns, so decoding is only reached with bytes filled.
        Malformed("nicht lesbar");
    }
    TReplayStartValues v = DecodeStartValues(bytes.data(), bytes.size());
    // Checked after decoding, so a damaged file is reported as damaged and not as another version.
    if (v.SimulationRevision != ReplaySimulationRevision)
        throw Exception(
            "Die Aufzeichnung stammt von einer anderen Version des Spiels "
            "(Simulation " +
            std::to_string(v.SimulationRevision) + ", diese " +
            std::to_string(ReplaySimulationRevision) + ") und kann nicht abgespielt werden");
    TFileHash units{}, map{};
    // Each hashing failure is reworded to name what playback lacks: the unit types, or the map by
    // its name.
    try {
        units = HashFile(ResolveDataFile(UnitTypesFileName));
    } catch (const Exception&) {
        throw Exception(
            "Die Aufzeichnung kann nicht abgespielt werden: die Einheitentypen sind hier nicht "
            "lesbar");
    }
    try {
        map = HashFile(ResolveDataFile(MapFileName(v.MapName)));
    } catch (const Exception&) {
        throw Exception("Die Aufzeichnung braucht die Karte \"" + v.MapName +
                        "\", die hier nicht lesbar ist");
    }
    // Hashes are compared only after both files were read, so a missing file is reported before
    // any mismatch.
    if (units != v.UnitTypesHash)
        throw Exception(
            "Die Aufzeichnung wurde mit anderen Einheitentypen aufgenommen, als diese "
            "Installation hat, und kann nicht abgespielt werden");
    if (map != v.MapHash)
        throw Exception("Die Aufzeichnung wurde auf einer anderen Version der Karte \"" +
                        v.MapName + "\" aufgenommen und kann nicht abgespielt werden");
    return v;
}
