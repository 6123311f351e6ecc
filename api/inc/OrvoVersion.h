// The application's identity: its name and versions, the set-up of the core library with them,
// and the title of the main window.
//
// InitVYRCore is called once, early at start-up on the main thread, before
// Orvo::foundation::Initialize and before anything uses the preferences folder. From then on the
// core library knows the application's name, company, versions and preferences folder.
#pragma once

#include <cstdint>

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;

ORVO_API extern const UTF16String kOrvoApplicationName;            // "Orvo Encoder"
ORVO_API extern const UTF16String kOrvoApplicationVersion;         // "15.0.0"
ORVO_API extern const UTF16String kOrvoApplicationInternalVersion; // "15.0"

// Hands the core library the client name ("Orvo Encoder", with " (Beta)" on a beta build),
// versions, build and patch numbers, the company name "Corvane" and the preferences folder
// (which the preference store computes, and creates when missing, at this moment). A core
// library of another version than this library was built against is reported with debug
// assertions, and set-up goes on. Takes no lock; calling it again writes the same values again.
ORVO_API void InitVYRCore();

// 15 and 0, whatever the core library reports. A core library of another major or minor
// version is reported with a debug assertion first.
ORVO_API std::uint32_t MajorVersion();
ORVO_API std::uint32_t MinorVersion();
// 0, without any check.
ORVO_API std::uint32_t MinorVersionForPreferences();

// The main window's title: the application name, a blank, then "(Beta)" on a beta build or the
// suite version in display form otherwise. Computed on the first call and kept for the life of
// the process (a later change of the beta state or the suite version does not change it). The
// first call should happen on the main thread.
ORVO_API const UTF16String& GetMainWindowName();
} // namespace Orvo::foundation
