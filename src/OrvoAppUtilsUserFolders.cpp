// The user's preset and template folders under the preferences folder, and the usage record
// of imported projects.
#include "AppUtilsUserFolders.h"

#include <memory>

#include "Kord/Kord.h"
#include "Preferences.h"
#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/usagelogger.h"


namespace Orvo::foundation::AppUtils
{
namespace
{
using vyrcore::filesupport::Dir;

const UTF16String kExportTemplatesFolderName(u"Export Templates");
const UTF16String kPreservationRulesFolderName(u"Preservation Rules");
// The host application type for which a failure to make the presets folder reaches the caller.
const int kApplicationTypeRaisingFolderErrors = 8;

const char* const kUsageComponent = "VYR";
const char* const kImportedProjectEvent = "add_source";
const char* const kImportedProjectSourceField = "source";

// The folder inName in the preferences folder; a folder with an empty path (which Exists
// denies and Create refuses) while the preferences folder is unknown.
Dir PrefsSubFolder(const UTF16String& inName)
{
    const Dir prefsDir = CPreferences::GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return Dir();
    return Dir(prefsDir, inName);
}
} // namespace

Dir GetUserPresetDir(bool inSkipUserFolder)
{
    if (!inSkipUserFolder)
    {
        // GetCurrentUser answers only with a plain folder name, so this stays inside the
        // preferences folder.
        const UTF16String user = CPreferences::GetInstance()->GetCurrentUser();
        const Dir userDir = user.empty() ? Dir() : PrefsSubFolder(user);
        if (!userDir.IsEmpty())
        {
            const Dir userPresets(userDir, CPreferences::GetPresetsSubFolderName());
            if (userPresets.Exists())
                return userPresets;
        }
    }

    const Dir presets = PrefsSubFolder(CPreferences::GetPresetsSubFolderName());
    if (!presets.Exists())
    {
        if (Kord::GetApplicationType() == kApplicationTypeRaisingFolderErrors)
        {
            presets.CreatePrivate();
        }
        else
        {
            try
            {
                presets.CreatePrivate();
            }
            catch (const vyrcore::filesupport::dir_exception&)
            {
                VYR_ASSERT_FAIL("false", "the presets folder could not be made");
            }
        }
    }
    return presets;
}

Dir GetXMPTemplateFolderDir(bool inExportTemplates)
{
    const Dir folder = PrefsSubFolder(inExportTemplates ? kExportTemplatesFolderName
                                                        : kPreservationRulesFolderName);
    if (!folder.Exists())
        folder.CreatePrivate();
    return folder;
}

bool LogImportedProjectDocID(const UTF8String& inDocID, const UTF8String& inSource)
{
    const std::shared_ptr<vyrcore::config::UsageLogger> logger =
        vyrcore::config::UsageLogger::Get();
    if (!logger)
        return false;
    // The event is sent when its handle goes, at the end of this block, with its field.
    {
        const vyrcore::config::UsageEventRef event =
            logger->CreateEvent(kUsageComponent, nullptr, kImportedProjectEvent, inDocID);
        event->AddField(kImportedProjectSourceField, inSource);
    }
    return true;
}
} // namespace Orvo::foundation::AppUtils
