// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "Jobhub/Preset.h"

namespace Jobhub::detail
{
struct TestAccess
{
    IPresetRef (*makePreset)(const UTF16String& inName, bool inIngest,
                             const IngestPresetSettings& inSettings, bool inHasIngestTranscode);
};
} // namespace Jobhub::detail
