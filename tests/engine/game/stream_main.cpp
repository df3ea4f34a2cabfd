// Prints the scenario's checksum stream, one value a line: built once at -O0 and once at -O2,
// the two programs must print the same.
#include <cstdio>

#include "scenario.h"

int main() {
    auto game = vxscenario::MakeGame(4);
    for (std::int32_t s : vxscenario::Stream(*game, 2000, 100)) std::printf("%d\n", s);
    return 0;
}
