// The stand-in's side of its test controls. The controls are built into Jobhub_testing, a library
// of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

#include "Jobhub/Preset.h"

namespace Jobhub::detail
{
struct TestAccess
{
    IPresetRef (*makePreset)(const UTF16String& inName, bool inIngest,
                             const IngestPresetSettings& inSettings, bool inHasIngestTranscode);
};
} // namespace Jobhub::detail

extern "C" void Jobhub_AttachTestAccess(const Jobhub::detail::TestAccess& inAccess)
    __attribute__((weak));
