#pragma once
// Files read by name. Every reader of both programs opens its files here, so that no name can
// make a program wait or read without end: the open never blocks (a FIFO put in a file's place
// is refused, not waited on for a writer), only a regular file is taken (not a folder, nor a
// device such as /dev/zero, whatever link leads there), and its size is held to the reader's
// bound before anything is read. Programs started meanwhile do not inherit the descriptor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/errors.h"

// A regular file larger than its reader's bound. It carries the open error's text, so a reader
// without a message of its own for this reports it as a file it cannot open.
class EFileTooLarge : public EFOpenError {
public:
    EFileTooLarge(const std::string& fileName, std::uint64_t maxSize);
    std::uint64_t MaxSize() const { return maxSize_; }

private:
    std::uint64_t maxSize_;
};

// A regular file open for reading, with the size it had when opened.
class TReadFile {
public:
    // DenyWrite: others may read the file meanwhile but not write it; a file held for writing
    // is refused at once rather than waited for.
    enum class TShare { DenyNone, DenyWrite };

    // EFOpenError(FileName) when it cannot be opened, is no regular file or is held for writing
    // (DenyWrite); EFileTooLarge when it is larger than MaxSize.
    TReadFile(const std::string& FileName, std::uint64_t MaxSize, TShare Share = TShare::DenyNone);
    // For optional files: nothing when no regular file is there (none, or a folder, FIFO or
    // device); raises as above when there is one that cannot be opened or is too large.
    static std::optional<TReadFile> OpenIfFile(const std::string& FileName, std::uint64_t MaxSize,
                                               TShare Share = TShare::DenyNone);
    ~TReadFile();
    TReadFile(TReadFile&& other) noexcept;
    TReadFile& operator=(TReadFile&& other) noexcept;
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    int Fd() const { return fd_; }
    // The size when opened, within the bound.
    std::uint64_t Size() const { return size_; }
    const std::string& FileName() const { return fileName_; }

    // Up to Count bytes at Offset, fewer only where the file ends; EReadError when reading fails.
    std::size_t ReadAt(void* Buffer, std::size_t Count, std::uint64_t Offset) const;
    // The Size() bytes from the start; EReadError when the file ends before them.
    std::string ReadAll() const;
    std::vector<std::uint8_t> ReadAllBytes() const;

private:
    TReadFile() = default;
    // Opens into this object; false, with nothing open, when Optional and no regular file is there.
    bool Open(const std::string& FileName, std::uint64_t MaxSize, TShare Share, bool Optional);
    void ReadExactly(char* Buffer, std::size_t Count) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string fileName_;
};

// The whole file, opened and bounded as TReadFile opens it.
std::string ReadWholeFile(const std::string& FileName, std::uint64_t MaxSize,
                          TReadFile::TShare Share = TReadFile::TShare::DenyNone);
std::vector<std::uint8_t> ReadWholeFileBytes(const std::string& FileName, std::uint64_t MaxSize,
                                             TReadFile::TShare Share = TReadFile::TShare::DenyNone);
