// The application's identity and the set-up of the core library.
#include "OrvoVersion.h"

#include "Preferences.h"
#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

// The version of the core library this library is built against; checked at run time.
#ifndef VYR_MAJOR_VERSION
#define VYR_MAJOR_VERSION 15
#endif
#ifndef VYR_MINOR_VERSION
#define VYR_MINOR_VERSION 0
#endif
#ifndef VYR_PATCH_VERSION
#define VYR_PATCH_VERSION 0
#endif

namespace Orvo::foundation
{
namespace
{
constexpr const char* kApplicationNameText = "Orvo Encoder";
} // namespace

const UTF16String kOrvoApplicationName(u"Orvo Encoder");
const UTF16String kOrvoApplicationVersion(u"15.0.0");
const UTF16String kOrvoApplicationInternalVersion(u"15.0");

// Each version check is its own assertion site, so each can be silenced on its own; a
// silenced check does not even fetch the core library's version record.
#define ORVO_CHECK_VYR_VERSION(field, macro, getter)                                               \
    VYR_ASSERT_TEXT(macro == vyrcore::versioninfo::GetAppVersionInfo().field,                      \
                    #macro " == vyrcore::versioninfo::" #getter "()",                              \
                    #macro " and vyrcore::versioninfo are not in sync!\n")

void InitVYRCore()
{
    UTF16String clientName = vyrcore::string::AsciiToUTF16(kApplicationNameText);
    if (vyrcore::config::IsBetaPrime())
        clientName += u" (Beta)";

    ORVO_CHECK_VYR_VERSION(major, VYR_MAJOR_VERSION, GetMajorVersion);
    ORVO_CHECK_VYR_VERSION(minor, VYR_MINOR_VERSION, GetMinorVersion);
    ORVO_CHECK_VYR_VERSION(patch, VYR_PATCH_VERSION, GetPatchVersion);

    vyrcore::config::SetClientName(clientName);
    vyrcore::config::SetClientVersion(kOrvoApplicationVersion);
    vyrcore::config::SetClientInternalVersion(kOrvoApplicationInternalVersion);
    // The preferences folder lies under the company's folder: the name must be set first.
    vyrcore::config::SetCompanyName(u"Corvane");
    // The build number is this literal text, not a number.
    vyrcore::config::SetClientBuildNumber(u"VYR_BUILD_NUMBER");
    vyrcore::config::SetClientPatchNumber(u"0");
    vyrcore::config::SetClientPrefsDir(CPreferences::GetSystemPrefsDir().FullPath());
}

std::uint32_t MajorVersion()
{
    ORVO_CHECK_VYR_VERSION(major, VYR_MAJOR_VERSION, GetMajorVersion);
    return VYR_MAJOR_VERSION;
}

std::uint32_t MinorVersion()
{
    ORVO_CHECK_VYR_VERSION(minor, VYR_MINOR_VERSION, GetMinorVersion);
    return VYR_MINOR_VERSION;
}

std::uint32_t MinorVersionForPreferences()
{
    return 0;
}

const UTF16String& GetMainWindowName()
{
    static UTF16String sMainWindowName;
    if (!sMainWindowName.empty())
        return sMainWindowName;
    UTF16String name = kOrvoApplicationName + u" ";
    if (vyrcore::config::IsBetaPrime())
        name += u"(Beta)";
    else
        name += vyrcore::config::GetSuiteClientVersion(false, false);
    sMainWindowName = std::move(name);
    return sMainWindowName;
}
} // namespace Orvo::foundation
