// The user's preset and template folders, and the usage record of imported projects. Part of
// AppUtils.h.
#pragma once

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"
#include "vyrcore/filesupport.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== User preset and template folders; imported projects ====
// The folders under the preferences folder (CPreferences::GetSystemPrefsDir) that hold the
// user's own encoding presets and metadata templates, and the usage record of an imported
// project. No lock is taken; two callers making the same folder at once both succeed.
//
// While the preferences folder is unknown (it could not be made), no folder is named: the
// folder functions then behave as when making the folder failed, and never name or make a
// folder relative to the working folder.

namespace Orvo::foundation::AppUtils
{
// The folder of the user's presets. Unless inSkipUserFolder, the current user's own folder
// (preferences folder / user / "Presets") when a user is known and that folder exists; it is
// never made here. Otherwise preferences folder / "Presets", made when missing. When making it
// fails, an application of type 8 (Kord::GetApplicationType) gets the
// vyrcore::filesupport::dir_exception; any other reports the assertion "false" and gets the
// folder all the same, although it does not exist.
ORVO_API vyrcore::filesupport::Dir GetUserPresetDir(bool inSkipUserFolder);

// Preferences folder / "Export Templates" when inExportTemplates, else preferences folder /
// "Preservation Rules", made when missing. A failure to make it raises
// vyrcore::filesupport::dir_exception.
ORVO_API vyrcore::filesupport::Dir GetXMPTemplateFolderDir(bool inExportTemplates);

// Records the import of the project inDocID from inSource in the process's usage log: the
// event "add_source" of the component "VYR" with the value inDocID and the field "source"
// inSource. Returns false, recording nothing, when the application has installed no usage
// logger (vyrcore::config::UsageLogger).
ORVO_API bool LogImportedProjectDocID(const UTF8String& inDocID, const UTF8String& inSource);
} // namespace Orvo::foundation::AppUtils
