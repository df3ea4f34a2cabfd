#include "shell/entry/entry_mode.h"

TRunMode ChooseMode(const std::string& FirstArgument) {
    std::string lower = FirstArgument;
    // Letters outside ASCII keep their case, as the class library's LowerCase does.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A relative path's first folder has no separator before it; an absolute path keeps its
    // own, so the extra one changes nothing there.
    const bool replay = ("\\" + lower).find("\\replays\\") != std::string::npos ||
                        ("/" + lower).find("/replays/") != std::string::npos;
    return replay ? TRunMode::Replay : TRunMode::Network;
}
