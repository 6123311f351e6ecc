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
} // namespace Jobhub

// The test controls' way in, should the program have them (see TestAccess.h).
namespace
{
constexpr Jobhub::detail::TestAccess kTestAccess{.makePreset = Jobhub::MakePreset};
[[maybe_unused]] const bool sTestAccessOffered =
    orvo::platform::OfferTestAccess("Jobhub", &kTestAccess);
} // namespace
