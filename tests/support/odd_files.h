#pragma once
// What can stand where a program reads a file by name, and a read watched for its end: a reader
// that waits on a FIFO or reads a device without end must fail its test, not hang the suite.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vxtest {

enum class TFileKind { Fifo, Folder, LinkToDevZero, OverBound, Regular };
inline constexpr TFileKind AllFileKinds[] = {TFileKind::Fifo, TFileKind::Folder,
                                             TFileKind::LinkToDevZero, TFileKind::OverBound,
                                             TFileKind::Regular};
const char* KindName(TFileKind kind);

// Replaces whatever is at Path (making its folder) by: a FIFO that nobody writes, an empty
// folder, a symbolic link to /dev/zero, a sparse regular file of Bound + 1 bytes, or a regular
// file holding Content.
void PutFileKind(const std::filesystem::path& path, TFileKind kind, std::uint64_t bound,
                 const std::string& content);

struct TReadResult {
    bool Raised = false;
    std::string Message;  // what it raised
};

// Runs Read and returns whether and what it raised. Reading a file that is refused takes a
// moment; one that has not ended within a limit waits on the file or reads without end, and
// since nothing can stop it from outside, the test process ends there with exit code 1, the
// reader and the kind named.
TReadResult WatchedRead(const std::string& reader, TFileKind kind,
                        const std::function<void()>& read);

// One row of the table of readers by kinds, printed for the run's log.
void PrintRow(const std::string& reader, TFileKind kind, const TReadResult& result);

}  // namespace vxtest
