// Test controls of the host's presets.
#pragma once

#include "Jobhub/Preset.h"
#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_JOBHUB_TEST_CONTROLS(X)                                                               \
    /* An ingest preset whose HasIngestTranscode answers inHasIngestTranscode whatever the      */ \
    /* settings' transcodeEnabled says, as a host may do.                                       */ \
    X(IPresetRef, CreateIngestPreset,                                                              \
      (const UTF16String& inName, const IngestPresetSettings& inSettings,                          \
       bool inHasIngestTranscode),                                                                 \
      (inName, inSettings, inHasIngestTranscode))

namespace Jobhub::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_JOBHUB_TEST_CONTROLS)
} // namespace Jobhub::testing
