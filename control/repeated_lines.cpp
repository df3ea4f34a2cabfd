/*
 * Counts repeats per source and text; Next returns text verbatim, then only at power-of-ten
 * counts; Forget drops one source's entries.
 */
#include "control/repeated_lines.h"

std::string TRepeatedLines::Next(const void* Source, const std::string& Text) {
    const std::uint64_t n = ++Counts[{Source, Text}];
    if (n <= Verbatim) return Text;
    std::uint64_t p = 10;
    while (p < n) p *= 10;
    if (p != n) return {};
    return Text + " (" + std::to_string(n) + " times)";
}

void TRepeatedLines::Forget(const void* Source) {
    std::erase_if(Counts, [&](const auto& e) { return e.first.first == Source; });
}
