#pragma once
// The run's event log, "log.txt" in the user folder: category TAB level TAB step TAB message CR LF.
#include <cstdint>
#include <string>
#include <vector>

// What the program is doing now; read by Log, set by the frame loop, the renderer and the sprites.
extern std::string CurrentStep;

// Every line logged in this run, in call order (without line ends).
const std::vector<std::string>& LogLines();

// Appends one line. On return the file holds every line logged so far; raises the file layer's
// create or write error when the file cannot be written (the line is kept for the next call).
void Log(const std::string& category, std::uint8_t level, const std::string& msg);

// Start-up: an empty log; the previous run's file stays until the first write.
void InitEventLog();
// Shut-down: writes the file once more (an empty file for a run that logged nothing).
void DoneEventLog();
