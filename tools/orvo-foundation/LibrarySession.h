// The foundation library started and stopped as the application does, for one command: a
// session that may save, or a look that leaves the disk as it is.
#pragma once

#include <string>
#include <vector>

#include "Preferences.h"

namespace orvotool
{
// Sets the core library up as the application does (InitVYRCore), which makes the preferences
// folder; when it cannot be made, fails with the folder's path and the system's reason.
void StartCore();

// Starts the library as the application does (StartCore, then the shared services, then the
// credential names of --credential-name) and stops it again on destruction, which saves the
// preferences when they changed.
class LibrarySession
{
public:
    LibrarySession();
    ~LibrarySession();
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;
};

// The library started for a look that leaves the disk as it is: the core library set up and
// the preference store loaded read-only (no folder made, nothing saved), no shared services.
class LibraryLook
{
public:
    LibraryLook();
    ~LibraryLook();
    LibraryLook(const LibraryLook&) = delete;
    LibraryLook& operator=(const LibraryLook&) = delete;
};

// The names of --credential-name, in the order given (the command line fills them in).
std::vector<std::string>& CredentialNames();

// The preference store of the running library.
Orvo::foundation::CPreferences* Store();

// The preferences folder and the current user's preference file, as the library names them.
std::string PrefsFolderPath();
std::string PrefsFilePath();

// Why inPath cannot be written now (the system's reason), or "" when it can: the file is opened
// for writing without being changed, or its folder is looked at when it is missing.
std::string WhyNotWritable(const std::string& inPath);
} // namespace orvotool
