// The foundation library started and stopped as the application does, for one command: a
// session that may save, or a look that leaves the disk as it is.
#pragma once

#include <string>
#include <vector>

#include "Preferences.h"
#include "vyrcore/filesupport.h"

namespace orvotool
{
// Sets the core library up as the application does (InitVYRCore), which makes the preferences
// folder; when it cannot be made, fails with the folder's path and the system's reason.
void StartCore();

// Starts the library as the application does (StartCore, then the shared services, then the
// credential names of --credential-name) and stops it again on destruction, which saves the
// preferences when they changed. That save is the session's only one (a command does not save
// on its own), so what it did is CPreferences::GetLastSaveOutcome once the session is gone.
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

// Says (once) on standard error which declared credentials the current user's preference
// file, found damaged, may hold in the clear, and that its kept copy may hold them too.
void SayCredentialsInDamagedFile();

// The names of --credential-name, in the order given (the command line fills them in).
std::vector<std::string>& CredentialNames();

// The preference store of the running library.
Orvo::foundation::CPreferences* Store();

// The preferences folder and the current user's preference file, as the library names them.
std::string PrefsFolderPath();
std::string PrefsFilePath();

// The library reports a file or folder it could not write without the system's reason; these
// ask the system again, changing nothing. WhyNotMade: why inFolder cannot be made (a try of
// its own), or inFallback when the try succeeds. WhyNotAppendable: why the file at inPath
// cannot be opened for appending (a missing file: why it cannot be made in its folder), or ""
// when it can.
std::string WhyNotMade(const vyrcore::filesupport::Dir& inFolder, const std::string& inFallback);
std::string WhyNotAppendable(const std::string& inPath);

using SaveOutcome = Orvo::foundation::CPreferences::SaveOutcome;

// Fails with "<inWhat> did not reach <inFile>: <reason>" when inOutcome is a failure (the
// system's reason, after the path that failed when that is not inFile). Otherwise returns
// whether the file was written: false when there was nothing to save, which is a success (the
// file holds the change already, or the value is what the application sees anyway).
bool CheckSaved(const SaveOutcome& inOutcome, const std::string& inWhat, const std::string& inFile);
// " (saved in <inFile>)" after a save, " (unchanged in <inFile>)" when nothing was saved.
std::string SavedText(bool inSaved, const std::string& inFile);
} // namespace orvotool
