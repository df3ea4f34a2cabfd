#pragma once
// Bounds the lines that one peer can make the program write: the same text from the same
// connection is written as it is the first few times, then only as a count at each power of ten.
// A flood of one failure thus costs a handful of lines instead of one line per packet.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class TRepeatedLines {
public:
    static constexpr std::uint64_t Verbatim = 3;

    // The line to write for this occurrence of Text from Source, or an empty string for none:
    // Text itself the first Verbatim times, then "Text (N times)" at N = 10, 100, 1000, ...
    std::string Next(const void* Source, const std::string& Text);
    // The connection has ended: a later one may get its address.
    void Forget(const void* Source);

private:
    std::map<std::pair<const void*, std::string>, std::uint64_t> Counts;
};
