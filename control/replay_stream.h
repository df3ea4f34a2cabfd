#pragma once
// The file stream of the replay: created anew for writing by one process at a time, or opened
// for reading while others may read too. Every write reaches the file at once (no buffering in
// the process), so a crash loses nothing that was written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/read_file.h"

// Files larger than this are not played: a replay grows by at most 255 commands a frame at 20
// frames a second, under half a gigabyte an hour, and real games stay far below that.
inline constexpr std::int64_t MaxReplayFileSize = std::int64_t{4} << 30;

class TFileStream {
public:
    enum class TMode { Create, OpenRead };
    // Create: truncates or makes the file, exclusive among openers of this kind; raises
    // EFCreateError. OpenRead: read-only, others may read but no writer may hold it; raises
    // EFOpenError, also for anything but a regular file of at most MaxReplayFileSize bytes.
    TFileStream(const std::string& FileName, TMode Mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // All Count bytes or EWriteError.
    void WriteBuffer(const void* Buffer, std::size_t Count);
    // All Count bytes or EReadError (nothing is consumed then).
    void ReadBuffer(void* Buffer, std::size_t Count);
    std::int64_t Position() const { return Pos; }
    // The file's current size on disk (when reading, at most MaxReplayFileSize).
    std::int64_t Size() const;
    const std::string& FileName() const { return Name; }

private:
    std::optional<TReadFile> Reader;  // the file read; none when writing
    int Fd = -1;
    std::int64_t Pos = 0;
    std::string Name;
};
