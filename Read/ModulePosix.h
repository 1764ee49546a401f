#pragma once
// The reader's modules, loaded from a fixed place relative to the program's own path.

#include <string>

// The program's own path (/proc/self/exe), or an empty string when it cannot be told.
std::string ProgramPath();

// Loads the module at `relativePath` from the program's folder and returns its symbol `name`;
// null after saying on standard error, under `programName`, what failed.
void* LoadModuleSymbol(const char* relativePath, const char* name, const char* programName);
