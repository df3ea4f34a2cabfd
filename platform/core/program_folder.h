#pragma once
#include <string>

// Folder of the running program file, ending in '/'.
std::string ProgramFolder();
