// Encoding and ingest presets of the host.
//
// A preset is reached through IPresetRef, a counted handle that may be null. An encoding
// preset has a name; an ingest preset also carries the settings of its copy, transcode,
// metadata and rename steps. Presets made here are immutable values: every call answers the
// same for the life of the preset, and a preset may be read from any thread.
#pragma once

#include "../vyrcore/Types.h"
#include "../vyrcore/classref.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace Jobhub
{
using vyrcore::UTF16String;

// What an ingest preset does with the media it ingests. Destinations and names are shown to
// the user as they are; the preset paths name the metadata and rename preset files and may
// be empty when no such preset is chosen.
struct IngestPresetSettings
{
    bool copyEnabled = false;
    UTF16String copyDestination;

    bool transcodeEnabled = false;
    UTF16String transcodeDestination;
    UTF16String transcodeFormatName;
    UTF16String transcodePresetName;

    bool metadataEnabled = false;
    UTF16String metadataPresetPath;

    bool renameEnabled = false;
    UTF16String renamePresetPath;

    friend bool operator==(const IngestPresetSettings&, const IngestPresetSettings&) = default;
};

class IPreset
{
public:
    virtual ~IPreset() = default;

    // True for an ingest preset.
    virtual bool GetIngestPreset() const = 0;
    // The preset's name. The host keeps one form of the name, so both values of the flag
    // (true asks for the form shown to the user) give the same text.
    virtual UTF16String GetPresetName(bool inDisplayName) const = 0;
    // A copy of the ingest settings; all steps off for an encoding preset.
    virtual IngestPresetSettings GetIngestPresetSettings() const = 0;
    // True when the ingest includes a transcode step. For the presets made by
    // CreateIngestPreset this is the settings' transcodeEnabled.
    virtual bool HasIngestTranscode() const = 0;
};

using IPresetRef = vyrcore::classref::InterfaceRef<IPreset>;

// An encoding preset named inName.
IPresetRef CreatePreset(const UTF16String& inName);
// An ingest preset named inName with the given steps.
IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings);
} // namespace Jobhub

#pragma GCC visibility pop
