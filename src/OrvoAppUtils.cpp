// Application utilities: output file names, reserved names, preset names in paths, display
// strings and the shared drawing surface.
#include "AppUtils.h"

// ==== Output file names and reserved names ====

// ==== Preset name in output paths ====

// ==== Count and summary strings ====

// ==== Ingest preset descriptions ====

// ==== Shared drawing surface ====
