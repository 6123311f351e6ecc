#include "Commands.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "AppUtils.h"
#include "LogFile.h"
#include "OrvoAppFoundation.h"
#include "OrvoAppFoundationRes.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/proplist.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
using vyrcore::proplist::PropList;

namespace
{
// The library reports what goes wrong through the assertion service. The tool collects the
// reports of one command and turns them into its failure line instead of printing each.
class AssertCollector
{
public:
    AssertCollector()
    {
        mPrevious = vyrcore::debug::SetAssertHandler(
            [this](const vyrcore::debug::AssertReport& inReport)
            {
                mReports.push_back(inReport);
                return vyrcore::debug::AssertAction::kContinue;
            });
    }
    ~AssertCollector() { vyrcore::debug::SetAssertHandler(mPrevious); }
    bool Empty() const { return mReports.empty(); }
    void Clear() { mReports.clear(); }

private:
    std::vector<vyrcore::debug::AssertReport> mReports;
    vyrcore::debug::AssertHandler mPrevious;
};

bool ParseBool(const std::string& inText, bool& outValue)
{
    if (inText == "true" || inText == "1" || inText == "yes" || inText == "on")
        outValue = true;
    else if (inText == "false" || inText == "0" || inText == "no" || inText == "off")
        outValue = false;
    else
        return false;
    return true;
}

bool ParseDouble(const std::string& inText, double& outValue)
{
    if (inText.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(inText.c_str(), &end);
    if (end != inText.c_str() + inText.size() || errno != 0 || !std::isfinite(value))
        return false;
    outValue = value;
    return true;
}

fdn::CPreferences* Store()
{
    return fdn::CPreferences::GetInstance();
}

std::string PrefsFolder()
{
    return U8(fdn::CPreferences::GetSystemPrefsDir().FullPath());
}
std::string PrefsFile()
{
    return U8(fdn::CPreferences::GetPrefsFile(Store()->GetCurrentUser()).FullPath());
}

// The "Orvo" list as the current user's file holds it.
PropList ReadFileList(PropList& ioRoot)
{
    return *Store()->ReadOrvoProps(ioRoot);
}

// Reads a UTF-16LE log file (byte-order mark optional) as UTF-8.
std::string DecodeLog(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
        Fail("cannot read the log file " + inPath);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    std::size_t start = data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE' ? 2 : 0;
    UTF16String text;
    text.reserve((data.size() - start) / 2);
    for (std::size_t i = start; i + 1 < data.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                             (static_cast<unsigned char>(data[i + 1]) << 8)));
    return U8(text);
}

fdn::LogFile* Log()
{
    fdn::InitVYRCore();
    return fdn::LogFile::GetInstance();
}
} // namespace

// ---- session

LibrarySession::LibrarySession()
{
    fdn::InitVYRCore();
    fdn::Initialize();
}

LibrarySession::~LibrarySession()
{
    fdn::Terminate();
}

// ---- checks made before the library starts

bool ParseDecimalUInt(const std::string& inText, std::uint32_t& outValue)
{
    if (inText.empty() || inText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long value = std::strtoull(inText.c_str(), nullptr, 10);
    if (errno != 0 || value > 0xFFFFFFFFull)
        return false;
    outValue = static_cast<std::uint32_t>(value);
    return true;
}

std::optional<std::int64_t> ParseDecimalTime(const std::string& inText)
{
    const std::size_t digits = !inText.empty() && inText[0] == '-' ? 1 : 0;
    if (inText.size() == digits ||
        inText.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(inText.data(), inText.data() + inText.size(), value);
    if (error != std::errc() || end != inText.data() + inText.size())
        return std::nullopt;
    return value;
}

void CheckRegularFile(const std::string& inSource)
{
    struct stat info;
    if (stat(inSource.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        UsageError("SOURCE: " + inSource + " is not a regular file; give media files to encode");
}

void CheckPrefValue(const std::string& inType, const std::string& inValue)
{
    bool b;
    std::uint32_t u;
    double d;
    if (inType == "bool" && !ParseBool(inValue, b))
        UsageError("'" + inValue + "' is not a bool; use true or false");
    if (inType == "uint" && !ParseDecimalUInt(inValue, u))
        UsageError("'" + inValue + "' is not an unsigned 32-bit integer (0 to 4294967295)");
    if (inType == "double" && !ParseDouble(inValue, d))
        UsageError("'" + inValue + "' is not a finite number");
    if (inType == "string" && !vyrcore::string::IsValidUTF8(inValue))
        UsageError("VALUE is not valid UTF-8 text");
}

void CheckUserName(const std::string& inName)
{
    if (inName == "." || inName == ".." || inName.find('/') != std::string::npos ||
        !vyrcore::string::IsValidUTF8(inName))
        UsageError("NAME must be one plain folder name (not '.', '..' or a name with '/'), "
                   "or \"\" for no user");
}

// ---- version

void RunVersion(const Output& inOut)
{
    fdn::InitVYRCore();
    const vyrui::utility::ResourceManager* resources = fdn::GetFoundationResMgr();
    vyrui::utility::Layout layout;
    AssertCollector missingResources; // a missing layout is part of the answer, not a report
    const bool haveLayouts = resources->LoadLayout("OrvoBatchProgressDialog", layout);
    const nlohmann::json doc = {
        {"application", U8(fdn::kOrvoApplicationName)},
        {"version", U8(fdn::kOrvoApplicationVersion)},
        {"internalVersion", U8(fdn::kOrvoApplicationInternalVersion)},
        {"major", fdn::MajorVersion()},
        {"minor", fdn::MinorVersion()},
        {"mainWindowTitle", U8(fdn::GetMainWindowName())},
        {"preferencesFolder", PrefsFolder()},
        {"resourceFolder", U8(resources->GetResourceFolder())},
        {"resourcesFound", haveLayouts},
    };
    std::ostringstream text;
    text << doc["application"].get<std::string>() << " " << doc["version"].get<std::string>()
         << " (internal " << doc["internalVersion"].get<std::string>() << ", major " << doc["major"]
         << ", minor " << doc["minor"] << ")\n"
         << "main window: " << doc["mainWindowTitle"].get<std::string>() << "\n"
         << "preferences: " << doc["preferencesFolder"].get<std::string>() << "\n"
         << "resources: " << doc["resourceFolder"].get<std::string>()
         << (haveLayouts ? "" : " (missing)");
    inOut.Emit(doc, text.str());
}

// ---- prefs

void RunPrefsPath(const Output& inOut)
{
    LibrarySession session;
    const nlohmann::json doc = {{"preferencesFolder", PrefsFolder()},
                                {"preferencesFile", PrefsFile()},
                                {"user", U8(Store()->GetCurrentUser())}};
    inOut.Emit(doc, "folder: " + PrefsFolder() + "\nfile: " + PrefsFile());
}

void RunPrefsList(const Output& inOut)
{
    LibrarySession session;
    PropList root;
    const PropList list = ReadFileList(root);
    const nlohmann::json values = PropListToJson(list);
    std::ostringstream text;
    if (list.IsEmpty())
        text << "(" << PrefsFile() << " holds no preferences yet; the defaults apply)";
    for (const auto& [key, typed] : values.items())
        text << key << " (" << typed["type"].get<std::string>() << ") = " << JsonValueToText(typed)
             << "\n";
    inOut.Emit({{"file", PrefsFile()}, {"preferences", values}}, text.str());
}

void RunPrefsGet(const Output& inOut, const std::string& inKey)
{
    LibrarySession session;
    PropList root;
    const PropList fileList = ReadFileList(root);
    std::optional<nlohmann::json> typed = ValueToJson(fileList, inKey);
    bool fromFile = typed.has_value();
    if (!typed)
    {
        // Not in the file: the store may still hold a default it filled in when loading.
        bool b;
        std::uint32_t u;
        double d;
        UTF16String s;
        if (Store()->GetPref(inKey, b))
            typed = nlohmann::json{{"type", "bool"}, {"value", b}};
        else if (Store()->GetPref(inKey, u))
            typed = nlohmann::json{{"type", "uint"}, {"value", u}};
        else if (Store()->GetPref(inKey, d))
            typed = nlohmann::json{{"type", "double"}, {"value", d}};
        else if (Store()->GetPref(inKey, s))
            typed = nlohmann::json{{"type", "string"}, {"value", U8(s)}};
    }
    if (!typed)
        Fail("no preference '" + inKey + "' in " + PrefsFile());
    nlohmann::json doc = *typed;
    doc["key"] = inKey;
    doc["source"] = fromFile ? "file" : "default";
    inOut.Emit(doc, JsonValueToText(*typed));
}

void RunPrefsSet(const Output& inOut, const std::string& inKey, const std::string& inType,
                 const std::string& inValue)
{
    LibrarySession session;
    AssertCollector reports;
    bool stored = false;
    PropList expected;
    if (inType == "bool")
    {
        bool v = false;
        ParseBool(inValue, v);
        stored = Store()->SetPref(inKey, v);
        expected.SetValue(inKey, v);
    }
    else if (inType == "uint")
    {
        std::uint32_t v = 0;
        ParseDecimalUInt(inValue, v);
        stored = Store()->SetPref(inKey, v);
        expected.SetValue(inKey, v);
    }
    else if (inType == "double")
    {
        double v = 0;
        ParseDouble(inValue, v);
        stored = Store()->SetPref(inKey, v);
        expected.SetValue(inKey, v);
    }
    else
    {
        const UTF16String v = U16(inValue);
        stored = Store()->SetPref(inKey, v);
        expected.SetValue(inKey, v);
    }
    if (!stored)
        Fail("'" + inKey +
             "' cannot hold that value in a preference file (text with control "
             "characters cannot be stored)");
    Store()->SaveCurrentPrefs();

    // The store absorbs write errors; reading the file back is how the tool knows.
    PropList root;
    const PropList onDisk = ReadFileList(root);
    if (ValueToJson(onDisk, inKey) != ValueToJson(expected, inKey))
        Fail("the new value of '" + inKey + "' did not reach the disk (" + PrefsFile() + ")");
    nlohmann::json doc = *ValueToJson(expected, inKey);
    doc["key"] = inKey;
    doc["file"] = PrefsFile();
    inOut.Emit(doc, inKey + " = " + JsonValueToText(doc) + " (saved to " + PrefsFile() + ")");
}

void RunPrefsReset(const Output& inOut, bool inConfirmed)
{
    LibrarySession session;
    const std::string folder = PrefsFolder();
    if (!inConfirmed)
        Fail("this deletes " + folder +
             " with everything in it (every user's preferences and "
             "the encoding logs); run 'orvo-foundation prefs reset --yes' to do it");
    AssertCollector reports;
    if (Store()->ClearPreferences() != 0 || !reports.Empty())
        Fail("the preferences folder " + folder + " was not deleted");
    if (vyrcore::filesupport::Dir(U16(folder)).Exists())
        Fail("the preferences folder " + folder + " could not be deleted completely");
    inOut.Emit({{"deleted", folder}}, "deleted " + folder);
}

// ---- user

void RunUserGet(const Output& inOut)
{
    LibrarySession session;
    UTF16String user, lastLogin;
    Store()->GetCurrentUser(user, lastLogin);
    user = Store()->GetCurrentUser();
    inOut.Emit({{"user", U8(user)}, {"lastLogin", U8(lastLogin)}},
               user.empty()
                   ? "(no user)"
                   : U8(user) + (lastLogin.empty() ? "" : " (last login " + U8(lastLogin) + ")"));
}

void RunUserSet(const Output& inOut, const std::string& inName, const std::string& inLastLogin)
{
    // The store drops a text its settings file cannot carry, and the user with it: such a text
    // is turned away before anything is loaded or saved.
    PropList probe;
    for (const auto& [what, text] : {std::pair{"NAME", &inName}, {"LAST_LOGIN", &inLastLogin}})
        if (!probe.SetValue("probe", U16(*text)))
            Fail(std::string(what) + " cannot be saved in the settings file (text with control "
                                     "characters cannot be stored)");
    LibrarySession session;
    AssertCollector reports;
    Store()->SetCurrentUser(U16(inName), U16(inLastLogin));
    // The settings file is written with errors absorbed; read it back to know.
    PropList settings;
    const UTF16String path =
        vyrcore::filesupport::File(fdn::CPreferences::GetSystemPrefsDir(), u"OrvoNuvoprefs")
            .FullPath();
    UTF16String onDisk;
    try
    {
        vyrcore::proplist::utils::LoadPropList(path, settings, true);
        if (const PropList* data = settings.GetSubList("NuvoDataListKey"))
            data->GetValue("CurrentNuvoUserKey", onDisk);
    }
    catch (const vyrcore::filesupport::filesystem_exception&)
    {
    }
    if (onDisk != U16(inName))
        Fail("the current user could not be saved to " + U8(path));
    inOut.Emit({{"user", inName}, {"lastLogin", inLastLogin}, {"preferencesFile", PrefsFile()}},
               "current user: " + (inName.empty() ? std::string("(none)") : inName));
}

// ---- log

void RunLogPath(const Output& inOut)
{
    fdn::LogFile* log = Log();
    const std::string logPath = U8(log->GetLogFilePath());
    const std::string errorPath = U8(log->GetErrorLogFilePath());
    inOut.Emit({{"log", logPath}, {"errorLog", errorPath}},
               "log: " + logPath + "\nerror log: " + errorPath);
}

void RunLogShow(const Output& inOut, bool inErrorLog)
{
    fdn::LogFile* log = Log();
    const std::string path = U8(inErrorLog ? log->GetErrorLogFilePath() : log->GetLogFilePath());
    const std::string text = DecodeLog(path);
    if (inOut.json)
        inOut.Emit({{"path", path}, {"text", text}}, "");
    else
        std::cout << text << (text.empty() || text.back() == '\n' ? "" : "\n");
}

void RunLogWrite(const Output& inOut, const std::string& inText, bool inTimestamp,
                 std::optional<std::int64_t> inTime, std::uint32_t inWhere)
{
    fdn::LogFile* log = Log();
    AssertCollector reports;
    log->WriteToLog(U16(inText), inTimestamp, inWhere, inTime.value_or(0));
    if (!reports.Empty())
        Fail("the entry could not be written to every log file asked for");
    inOut.Emit({{"written", inText}, {"where", inWhere}}, "");
}

void RunLogBlock(const Output& inOut, LogBlock inBlock, std::uint32_t inWhere)
{
    fdn::LogFile* log = Log();
    AssertCollector reports;
    const auto where = static_cast<fdn::WriteWhereOptions>(inWhere);
    switch (inBlock)
    {
    case LogBlock::kHeader:
        log->WriteHeader(where);
        break;
    case LogBlock::kFooter:
        log->WriteFooter(where);
        break;
    case LogBlock::kSeparator:
        log->AddNewLineSeperator(inWhere);
        break;
    }
    if (!reports.Empty())
        Fail("the block could not be written to every log file asked for");
    inOut.Emit({{"where", inWhere}}, "");
}

void RunLogClear(const Output& inOut, bool inErrorLog)
{
    fdn::LogFile* log = Log();
    AssertCollector reports;
    if (inErrorLog)
        log->ClearErrorLog();
    else
        log->ClearLog();
    const std::string path = U8(inErrorLog ? log->GetErrorLogFilePath() : log->GetLogFilePath());
    if (!reports.Empty())
        Fail("the log file " + path + " could not be cleared");
    inOut.Emit({{"cleared", path}}, "cleared " + path);
}

// ---- names

void RunName(const Output& inOut, const NameOptions& inOptions)
{
    LibrarySession session;
    namespace un = fdn::AppUtils::PathUtils::UniqueName;
    for (const auto& path : inOptions.reserve)
        un::AddName(U16(path));
    std::vector<UTF16String> otherExts, otherPaths;
    for (const auto& e : inOptions.otherExts)
        otherExts.push_back(U16(e));
    for (const auto& p : inOptions.otherPaths)
        otherPaths.push_back(U16(p));
    AssertCollector reports;
    const UTF16String path =
        un::GenerateAutomaticFileName(U16(inOptions.source), U16(inOptions.ext), otherExts,
                                      U16(inOptions.folder), U16(inOptions.title), otherPaths);
    un::ClearNamesSet();
    if (path.empty())
        Fail("no free output name could be found for " + inOptions.source);
    inOut.Emit({{"path", U8(path)}}, U8(path));
}

void RunPresetName(const Output& inOut, const std::string& inPath, const std::string& inPreset,
                   bool inNoExtension, bool inIngest)
{
    LibrarySession session;
    const Jobhub::IPresetRef preset = inIngest ? Jobhub::CreateIngestPreset(U16(inPreset), {})
                                               : Jobhub::CreatePreset(U16(inPreset));
    AssertCollector reports;
    const UTF16String path = fdn::AppUtils::AppendPresetNameUtils::AppendPresetNameIfNecessary(
        U16(inPath), !inNoExtension, preset);
    inOut.Emit({{"path", U8(path)}}, U8(path));
}

void RunBaseName(const Output& inOut, const std::string& inPath, const std::string& inPreset)
{
    const UTF16String path =
        fdn::AppUtils::AppendPresetNameUtils::GetBaseOutputFilePath(U16(inPath), U16(inPreset));
    inOut.Emit({{"path", U8(path)}}, U8(path));
}

// ---- strings

void RunCount(const Output& inOut, std::uint32_t inN, const std::string& inSingular,
              const std::string& inPlural, bool inFormatSingular)
{
    const std::string text = U8(fdn::AppUtils::StringUtils::GetStringForN(
        inN, U16(inSingular), U16(inPlural), inFormatSingular));
    inOut.Emit({{"text", text}}, text);
}

void RunSummary(const Output& inOut, const std::vector<std::string>& inItems)
{
    std::vector<UTF16String> items;
    for (const auto& item : inItems)
        items.push_back(U16(item));
    const std::string text = U8(fdn::AppUtils::StringUtils::GetSummaryString(items));
    inOut.Emit({{"text", text}}, text);
}
} // namespace orvotool
