// Preferences shared with the host back-end: whether caption tracks are looked for on import,
// the current project's path, and whether metadata export is off.
#include "Preferences.h"

#include <cstdint>

#include "HT/HT.h"
#include "PreferencesState.h"

namespace Orvo::foundation
{
namespace
{
// The bits of "XMPExportOptions" that switch metadata export on.
const std::uint32_t kXMPExportEnabledMask = 3;
} // namespace

namespace
{
void SetCaptioningProperty(bool inInclude)
{
    const HT::IPropertiesRef properties(HT::GetHearth());
    properties->SetValue<bool>(HT::kPrefsCaptioningEnableScanningOnImport, inInclude, 1, false);
}
} // namespace

bool CPreferences::GetIncludeCaptionsOnImport()
{
    bool value = true;
    if (GetPref(kPrefKey_IncludeCaptionsOnImport, value))
        return value;
    // Never set: the back-end is told the default on every call, since nothing records that
    // it has been told.
    SetCaptioningProperty(value);
    return value;
}

void CPreferences::SetIncludeCaptionsOnImport(bool inInclude)
{
    SetCaptioningProperty(inInclude);
    SetPref(kPrefKey_IncludeCaptionsOnImport, inInclude);
}

void CPreferences::SetCurrentProjectPath(const UTF16String& inPath)
{
    const HT::IHearthRef hearth = HT::GetHearth();
    hearth->GetPreferences()->SetCurrentProjectPath(inPath);
}

bool CPreferences::IsXMPExportDisabled()
{
    // A value that cannot be read (missing, mistyped, negative) leaves the default.
    std::uint32_t options = store::kDefault_KeyXMPExportOptions;
    GetInstance()->GetPref(kPrefKey_XMPExportOptions, options);
    return (options & kXMPExportEnabledMask) == 0;
}
} // namespace Orvo::foundation
