/*
 * Starts the data folders, then the event log, then the settings, and stops them in reverse,
 * because the log file's path comes from the data folders.
 */
#include "foundation/foundation.h"

#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/settings.h"

void FoundationStartup(const std::string& programFolder, const std::string& firstArgument) {
    InitDataFolders(programFolder);
    InitEventLog();
    InitSettings(firstArgument);
}

void FoundationShutdown() {
    DoneSettings();
    DoneEventLog();
    DoneDataFolders();
}
