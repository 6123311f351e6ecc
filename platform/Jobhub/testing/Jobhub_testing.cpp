// The test controls of the host's presets, reaching the stand-in through the table it hands over
// when it loads (src/TestAccess.h).
#include "Jobhub/testing/Preset.h"

#include "TestAccess.h"

namespace
{
const Jobhub::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<Jobhub::detail::TestAccess>("Jobhub");
}
} // namespace

namespace Jobhub::testing
{
IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings,
                              bool inHasIngestTranscode)
{
    return Access().makePreset(inName, true, inSettings, inHasIngestTranscode);
}
} // namespace Jobhub::testing
