// The ingest preset settings that the description and localisation suites both describe.
#pragma once

#include "Jobhub/Preset.h"

namespace orvo::test
{
// An ingest preset with every step switched on, as a user would set one up.
inline Jobhub::IngestPresetSettings IngestPresetWithAllSteps()
{
    Jobhub::IngestPresetSettings s;
    s.copyEnabled = true;
    s.copyDestination = u"/Volumes/Backup/Card 1";
    s.transcodeEnabled = true;
    s.transcodeDestination = u"/Volumes/Edit/Proxies";
    s.transcodeFormatName = u"H.264";
    s.transcodePresetName = u"Match Source";
    s.metadataEnabled = true;
    s.metadataPresetPath = u"/Users/me/Presets/Studio.xmp";
    s.renameEnabled = true;
    s.renamePresetPath = u"/Users/me/Presets/Shoot Day.ingestrename";
    return s;
}
} // namespace orvo::test
