// The test controls of the host's presets, reaching the stand-in through the table it hands over
// when it loads (src/TestAccess.h).
#include "Jobhub/testing/Preset.h"

#include "TestAccess.h"

namespace
{
Jobhub::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
Jobhub_AttachTestAccess(const Jobhub::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace Jobhub::testing
{
IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings,
                              bool inHasIngestTranscode)
{
    return sAccess.makePreset(inName, true, inSettings, inHasIngestTranscode);
}
} // namespace Jobhub::testing
