// Application utilities shared by the modules, one header per area:
//   AppUtilsOutputNames.h     output file names, reserved names, the preset's name in paths
//   AppUtilsDisplayStrings.h  count and summary strings, ingest preset descriptions
//   AppUtilsSharedDrawing.h   the shared drawing surface and the divider colour
//   AppUtilsUserFolders.h     user preset and template folders; imported projects
// Unless a header says otherwise, these functions take no lock and are meant for one thread at
// a time, normally the main thread.
#pragma once

#include "AppUtilsDisplayStrings.h"
#include "AppUtilsOutputNames.h"
#include "AppUtilsSharedDrawing.h"
#include "AppUtilsUserFolders.h"
