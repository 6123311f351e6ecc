#include "Jobhub/Preset.h"

#include "TestAccess.h"

#include <memory>
#include <utility>

namespace Jobhub
{
namespace
{
class Preset final : public IPreset
{
public:
    Preset(UTF16String inName, bool inIngest, IngestPresetSettings inSettings,
           bool inHasIngestTranscode)
        : mName(std::move(inName)), mIngest(inIngest), mSettings(std::move(inSettings)),
          mHasIngestTranscode(inHasIngestTranscode)
    {
    }

    bool GetIngestPreset() const override { return mIngest; }
    UTF16String GetPresetName(bool) const override { return mName; }
    IngestPresetSettings GetIngestPresetSettings() const override { return mSettings; }
    bool HasIngestTranscode() const override { return mHasIngestTranscode; }

private:
    const UTF16String mName;
    const bool mIngest;
    const IngestPresetSettings mSettings;
    const bool mHasIngestTranscode;
};

IPresetRef MakePreset(const UTF16String& inName, bool inIngest,
                      const IngestPresetSettings& inSettings, bool inHasIngestTranscode)
{
    return IPresetRef(std::make_shared<Preset>(inName, inIngest, inSettings, inHasIngestTranscode));
}
} // namespace

IPresetRef CreatePreset(const UTF16String& inName)
{
    return MakePreset(inName, false, IngestPresetSettings{}, false);
}

IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings)
{
    return MakePreset(inName, true, inSettings, inSettings.transcodeEnabled);
}

namespace detail
{
IPresetRef CreateIngestPreset(const UTF16String& inName, const IngestPresetSettings& inSettings,
                              bool inHasIngestTranscode)
{
    return MakePreset(inName, true, inSettings, inHasIngestTranscode);
}

// The test controls' way in, should the program have them (see TestAccess.h).
ORVO_OFFER_TEST_ACCESS(ORVO_JOBHUB_TEST_CONTROLS);
} // namespace detail
} // namespace Jobhub
