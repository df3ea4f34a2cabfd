#pragma once
// The graphics detail chosen once at start-up by the first command-line argument.
#include <cstdint>
#include <memory>
#include <string>

enum TDetailLevel : std::uint8_t {
    dlMinimal = 0,
    dlLow = 1,
    dlNormal = 2,
    dlHigh = 3,
    dlMaximal = 4
};

class TSettings {
public:
    bool FillSelection = false;
    bool ShowBackground = false;
    bool ShowMiniScene = false;
};

extern TDetailLevel DetailLevel;
extern std::unique_ptr<TSettings> GlobalSettings;

// Start-up with the first command-line argument (empty when there is none).
void InitSettings(const std::string& firstArgument);
void DoneSettings();
