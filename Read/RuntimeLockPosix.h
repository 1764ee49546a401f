#pragma once
// The reader's lock files in the user's runtime folder (XDG_RUNTIME_DIR, the user's own): a
// process holds one with flock for as long as its descriptor stays open, so a lock ends with
// the process however it ends. The watch module (one watcher per session) and the window
// module (one reader window per session) use them.

#include <string>

// The path of the file `name` in XDG_RUNTIME_DIR; empty where that is unset or not absolute.
std::string RuntimeFilePath(const std::string& name);

// Opens the lock file at `path`, made (mode 0600) when missing, never through a link, and kept
// from the programs this one starts; -1 when it cannot be opened.
int OpenLockFile(const std::string& path);
