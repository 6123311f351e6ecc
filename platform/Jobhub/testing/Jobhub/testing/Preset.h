// Test controls of the host's presets.
#pragma once

#include "Jobhub/Preset.h"

namespace Jobhub::testing
{
// An ingest preset whose HasIngestTranscode answers inHasIngestTranscode whatever the
// settings' transcodeEnabled says, as a host may do.
IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings,
                              bool inHasIngestTranscode);
} // namespace Jobhub::testing
