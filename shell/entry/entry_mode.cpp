#include "shell/entry/entry_mode.h"

TRunMode ChooseMode(const std::string& FirstArgument) {
    std::string lower = FirstArgument;
    // Letters outside ASCII keep their case, as the class library's LowerCase does.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool replay = lower.find("\\replays\\") != std::string::npos ||
                        lower.find("/replays/") != std::string::npos;
    return replay ? TRunMode::Replay : TRunMode::Network;
}
