/*
 * Turns the first command-line argument into a detail level and the settings flags that follow
 * from it. Any word other than the four known ones, in any ASCII letter case, gives normal.
 */
#include "foundation/settings.h"

#include <algorithm>

TDetailLevel DetailLevel = dlNormal;
std::unique_ptr<TSettings> GlobalSettings;

void InitSettings(const std::string& firstArgument) {
    GlobalSettings = std::make_unique<TSettings>();
    std::string word = firstArgument;
    std::transform(word.begin(), word.end(), word.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (word == "minimal")
        DetailLevel = dlMinimal;
    else if (word == "low")
        DetailLevel = dlLow;
    else if (word == "high")
        DetailLevel = dlHigh;
    else if (word == "maximal")
        DetailLevel = dlMaximal;
    else
        DetailLevel = dlNormal;
    // Relies on the enum's numeric order: minimal clears all three flags, low sets the first two,
    // and normal or above sets all three.
    GlobalSettings->FillSelection = DetailLevel >= dlLow;
    GlobalSettings->ShowBackground = DetailLevel >= dlLow;
    GlobalSettings->ShowMiniScene = DetailLevel >= dlNormal;
}

void DoneSettings() {
    GlobalSettings.reset();
}
