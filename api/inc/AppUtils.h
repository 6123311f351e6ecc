// Application utilities shared by the modules: output file names, the set of output names
// reserved in this application, the preset's name in output paths, display strings and the
// shared drawing surface. Unless a section says otherwise, these functions take no lock and
// are meant for one thread at a time, normally the main thread.
#pragma once

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== Output file names and reserved names ====

// ==== Preset name in output paths ====

// ==== Count and summary strings ====

// ==== Ingest preset descriptions ====

// ==== Shared drawing surface ====
