#pragma once
// Start-up and shut-down of the foundation services, in their fixed order.
#include <string>

// Data folders (and translation table), event log, detail settings. Raises on failure.
void FoundationStartup(const std::string& programFolder, const std::string& firstArgument);
// The reverse: detail settings, event log (its last save), data folders.
void FoundationShutdown();
