// The preference store's instance, and where its files lie: the preferences folder, the
// current user's preference file, the cloud-account settings file, and the current cloud user
// that the settings name.
#include "Preferences.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "Kord/Kord.h"
#include "OrvoVersion.h"
#include "PreferencesState.h"
#include "vyrcore/config.h"
#include "vyrcore/string.h"

namespace Orvo::foundation
{
using vyrcore::filesupport::Dir;
using vyrcore::filesupport::dir_exception;
using vyrcore::filesupport::File;

namespace
{
const UTF16String kPrefsFileName(u"OrvoPrefs.xml");
const UTF16String kPresetsSubFolderName(u"Presets");
const UTF16String kNuvoPrefsFileName(u"OrvoNuvoprefs");
const UTF8String kNuvoDataListKey("NuvoDataListKey");
const UTF8String kCurrentNuvoUserKey("CurrentNuvoUserKey");
const UTF8String kNuvoUserLastLoginKey("NuvoUserLastLoginKey");
// Appended to the application folder's name on a beta build.
const UTF16String kBetaFolderSuffix(u" (Beta)");

// ---- The documents-folder trace

const char* const kUserDocumentsTraceChannel = "UserDocumentsDirectory";
const char* const kUserDocumentsTraceText =
    "Could not retrieve the the user documents folder. The application will make use the all "
    "user documents directory instead.\n";

// Whether the trace channel is on, asked again only when the trace configuration changed.
bool UserDocumentsTraceEnabled()
{
    static vyrcore::debug::CachedTraceEnabled sEnabled(kUserDocumentsTraceChannel, 0);
    return sEnabled.IsEnabled();
}

// What the last walk below found wrong with the folders on its way (GetPrefsFolderReport).
std::string sPrefsFolderReport;

// Raised by the walk for a folder that must not hold the user's files.
struct RefusedFolder
{
};

// Judges inDir (see vyrcore::filesupport::JudgeUsersFolder), noting what was done or found.
void TakeAsUsersFolder(const Dir& inDir, bool inShared)
{
    using Verdict = vyrcore::filesupport::FolderJudgement::Verdict;
    const auto judgement = vyrcore::filesupport::JudgeUsersFolder(inDir, inShared);
    if (judgement.verdict == Verdict::kOwn)
        return;
    if (!sPrefsFolderReport.empty())
        sPrefsFolderReport += "; ";
    sPrefsFolderReport += vyrcore::string::UTF16ToUTF8(inDir.FullPath()) + " " + judgement.reason;
    if (judgement.verdict == Verdict::kRefused)
        throw RefusedFolder{};
}

// Documents / company / application / version, each folder created when missing. A folder
// error stops the walk: the result is then the version folder if it had been named, else a
// folder value with an empty path. Each folder on the way must be the user's (the documents
// folder may be root's, or shared with the sticky bit): one that is not leaves no folder at
// all, so that nothing of the user's is written where another account can reach it.
Dir GetOrvoSystemPrefDirLocal(bool inMake)
{
    namespace config = vyrcore::config;
    namespace commondirs = vyrcore::filesupport::commondirs;

    const Dir userDocs = commondirs::UserDocumentsDir();
    // Said once a process: a read-only store walks again at every call, and one fallback is
    // one piece of news however often the folder is asked for.
    static bool sTraced = false;
    if (!sTraced && userDocs == commondirs::AllUsersDocumentsDir() && UserDocumentsTraceEnabled())
    {
        sTraced = true;
        vyrcore::debug::Trace(0, kUserDocumentsTraceChannel, kUserDocumentsTraceText);
    }

    const Dir companyDir(userDocs, config::GetCompanyName());
    Dir result;
    try
    {
        if (inMake && !companyDir.Exists())
            companyDir.CreatePrivate();

        const bool brisk = Kord::IsRunningBrisk();
        UTF16String appName = config::GetApplicationName();
        if (!brisk)
        {
            appName = kOrvoApplicationName;
            if (config::IsBetaPrime())
                appName += kBetaFolderSuffix;
        }
        const Dir appDir(companyDir, appName);
        if (inMake && !appDir.Exists())
            appDir.CreatePrivate();

        const UTF16String version =
            brisk ? config::GetClientInternalVersion() : config::GetSuiteClientVersion_NumberOnly();
        result = Dir(appDir, version);
        if (inMake && !result.Exists())
            result.CreatePrivate();
        if (inMake)
        {
            sPrefsFolderReport.clear();
            TakeAsUsersFolder(userDocs, true);
            TakeAsUsersFolder(companyDir, false);
            TakeAsUsersFolder(appDir, false);
            TakeAsUsersFolder(result, false);
        }
    }
    catch (const dir_exception&)
    {
    }
    catch (const RefusedFolder&)
    {
        // Reported once for each new finding: the walk is made again at every call.
        static std::string sReported;
        if (sReported != sPrefsFolderReport)
        {
            sReported = sPrefsFolderReport;
            VYR_ASSERT_TEXT(false, "the preferences folder is the user's own", sPrefsFolderReport);
        }
        return Dir();
    }
    return result;
}

// Code points that must not reach a folder name the user reads back: C0 and C1 controls, DEL,
// the line and paragraph separators, and the bidirectional controls (which make a name read as
// another). Other format characters (the zero-width joiners that Persian, Indic scripts and
// emoji need) are part of names.
bool IsNameControl(char32_t inPoint)
{
    return inPoint < 0x20 || (inPoint >= 0x7F && inPoint <= 0x9F) || inPoint == 0x061C ||
           inPoint == 0x200E || inPoint == 0x200F || inPoint == 0x2028 || inPoint == 0x2029 ||
           (inPoint >= 0x202A && inPoint <= 0x202E) || (inPoint >= 0x2066 && inPoint <= 0x2069);
}

// The entries the preferences folder holds of its own, which a user's sub-folder must not be
// taken for (compared without regard to ASCII case, as a case-insensitive file system would).
bool IsPrefsFolderEntry(const UTF16String& inName)
{
    static const UTF16String kEntries[] = {
        u"OrvoPrefs.xml",       u"Presets",       u"Export Templates",         u"Preservation Rules",
        u"OrvoNuvoprefs",       u"OrvoEncodingLog.txt", u"OrvoEncodingErrorLog.txt",
    };
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (const UTF16String& entry : kEntries)
        if (entry.size() == inName.size() &&
            std::equal(entry.begin(), entry.end(), inName.begin(),
                       [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
            return true;
    return false;
}

// A user name names a sub-folder of the preferences folder, so it must be exactly one plain
// folder name: never empty, ".", "..", never holding a separator or a NUL (which would end
// the path early), never with an unpaired surrogate (which has no file-system form of its
// own), never longer than a folder name may be (NAME_MAX bytes in its UTF-8 form, else every
// save into it fails), never holding a control character (IsNameControl), and never one of
// the folder's own entries ("Presets" would keep its file among the common presets).
// Everything else (blanks, dots and "@" inside, any letters) is a name like any other.
bool IsPlainFolderName(const UTF16String& inName)
{
    if (inName.empty() || inName == u"." || inName == u"..")
        return false;
    if (inName.find(u'/') != UTF16String::npos)
        return false;
    if (!vyrcore::string::IsValidUTF16(inName))
        return false;
    // Every control named above lies in the Basic Multilingual Plane, so code units suffice.
    for (const char16_t unit : inName)
        if (IsNameControl(unit))
            return false;
    return !IsPrefsFolderEntry(inName) && vyrcore::string::UTF16ToUTF8(inName).size() <= NAME_MAX;
}

} // namespace

// The check with its report: a name that fails it is used as no user at all.
bool store::UsableUserName(const UTF16String& inName)
{
    const bool usable = IsPlainFolderName(inName);
    VYR_ASSERT_TEXT(usable, kUnusableUserNameCondition,
                    "the current user's name \"" + vyrcore::string::UTF16ToUTF8(inName) +
                        "\" is not one plain folder name: that user's preference file is left "
                        "unread, and the preference file of no user is used");
    return usable;
}

// A file directly in the preferences folder; an empty value while that folder is unknown, so
// that nothing is ever read or written relative to the working folder.
File store::PrefsFolderFile(const UTF16String& inName)
{
    const Dir prefsDir = CPreferences::GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return File();
    return File(prefsDir, inName);
}

CPreferences* CPreferences::mPrefObject = nullptr;
Dir CPreferences::sSystemPrefDir;
bool CPreferences::sReadOnly = false;

// ---- The instance

CPreferences* CPreferences::GetInstance()
{
    if (mPrefObject != nullptr)
        return mPrefObject;
    mPrefObject = new CPreferences();
    // Whether the current user's file exists was found out by the load just made.
    if (mPrefObject->mState->prefsFile.LastRead().outcome == ReadOutcome::kNoFile)
    {
        delete mPrefObject;
        mPrefObject = nullptr;
        mPrefObject = new CPreferences();
    }
    return mPrefObject;
}

void CPreferences::Initialize()
{
    GetInstance();
    LoadPrefs();
}

void CPreferences::Terminate()
{
    delete mPrefObject;
    mPrefObject = nullptr;
}

CPreferences::CPreferences() : mState(std::make_unique<State>())
{
    LoadNuvoSettings();
    LoadPropList();
}

CPreferences::~CPreferences()
{
    try
    {
        SaveCurrentPrefs();
    }
    catch (...)
    {
        // Destroying the store must not fail; the file keeps what it held.
    }
    WipeCredentials(mSavedOrvoPropList);
    if (mOrvoPropList != nullptr)
        WipeCredentials(*mOrvoPropList);
    mOrvoPropList = nullptr;
}

// ---- Where things lie

Dir CPreferences::GetSystemPrefsDir()
{
    if (!sSystemPrefDir.FullPath().empty())
        return sSystemPrefDir;
    // A folder found without being made is not kept: a later call out of read-only use must
    // still make it.
    if (sReadOnly)
        return GetOrvoSystemPrefDirLocal(false);
    sSystemPrefDir = GetOrvoSystemPrefDirLocal(true);
    return sSystemPrefDir;
}

File CPreferences::GetDamagedCopyFile(const File& inFile)
{
    return MergingPropListFile::DamagedCopyOf(inFile);
}

File CPreferences::GetNuvoSettingsFile()
{
    return store::PrefsFolderFile(kNuvoPrefsFileName);
}

std::string CPreferences::GetPrefsFolderReport()
{
    return sPrefsFolderReport;
}

bool CPreferences::IsUsableUserName(const UTF16String& inName)
{
    return IsPlainFolderName(inName);
}

void CPreferences::SetReadOnly(bool inReadOnly)
{
    sReadOnly = inReadOnly;
}

File CPreferences::GetPrefsFile(const UTF16String& inUserName)
{
    const Dir prefsDir = GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return File();
    if (inUserName.empty() || !store::UsableUserName(inUserName))
        return File(prefsDir, kPrefsFileName);
    return File(Dir(prefsDir, inUserName), kPrefsFileName);
}

UTF16String CPreferences::GetPresetsSubFolderName()
{
    return kPresetsSubFolderName;
}

// ---- The current cloud user

void CPreferences::SetCurrentUser(const UTF16String& inUser, const UTF16String& inLastLogin)
{
    PropList* data = mNuvoPropList.GetOrCreateSubList(kNuvoDataListKey);
    // A text the settings file cannot carry must not leave the previous user current.
    if (!data->SetValue(kCurrentNuvoUserKey, inUser))
        data->Remove(kCurrentNuvoUserKey);
    if (!data->SetValue(kNuvoUserLastLoginKey, inLastLogin))
        data->Remove(kNuvoUserLastLoginKey);
    SaveNuvoSettings();
    LoadPropList();
}

void CPreferences::GetCurrentUser(UTF16String& outUser, UTF16String& outLastLogin) const
{
    const PropList* data = mNuvoPropList.GetSubList(kNuvoDataListKey);
    if (data == nullptr)
        return;
    UTF16String user;
    if (data->GetValue(kCurrentNuvoUserKey, user) && (user.empty() || store::UsableUserName(user)))
        outUser = user;
    data->GetValue(kNuvoUserLastLoginKey, outLastLogin);
}

UTF16String CPreferences::GetCurrentUser() const
{
    const PropList* data = mNuvoPropList.GetSubList(kNuvoDataListKey);
    UTF16String user;
    if (data == nullptr || !data->GetValue(kCurrentNuvoUserKey, user))
        return UTF16String();
    if (!user.empty() && !store::UsableUserName(user))
        return UTF16String();
    return user;
}
} // namespace Orvo::foundation
