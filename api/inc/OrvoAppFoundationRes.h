// The foundation resource manager: reads this library's own user-interface resources (archived
// dialog layouts and localised strings) from the library's resource folder.
//
// The resource folder is "share/OrvoAppFoundation" beside the folder the library was loaded
// from (<prefix>/lib/libOrvoAppFoundation.so finds <prefix>/share/OrvoAppFoundation), the same
// in a build tree and an installed tree. The library registers its bundle when it is loaded, so
// its translations reach the core library's localiser before anything asks for them.
#pragma once

#include "OrvoFoundationExport.h"
#include "vyrui/resourcemanager.h"

namespace Orvo::foundation
{
// The identifier of this library's bundle.
ORVO_API extern const char* const kOrvoFoundationBundleIdentifier;

// The resource manager of this library's bundle, made on the first call and kept (also across
// Terminate) until the library is unloaded. Never null; the library keeps ownership. Takes no
// lock: meant for the user-interface thread.
ORVO_API vyrui::utility::ResourceManager* GetFoundationResMgr();
} // namespace Orvo::foundation
