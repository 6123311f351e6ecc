/*
 * Holds the process-wide settings of the client and the suite (names, versions, folders, beta
 * flag) and turns text keys into localized text. Two function-local statics carry the state,
 * ConfigState for the settings and LocalizerState for the translations, each with a mutex of its
 * own that guards its fields; getters return copies, so no caller keeps a reference into them.
 * String files are read lazily: a new language or folder merely clears a flag, and the next
 * Localize call fills the tables again. The versioninfo and detail functions at the end work on
 * the same ConfigState.
 */
#include "vyrcore/config.h"

#include "TestAccess.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace vyrcore::config
{
namespace
{
struct ConfigState
{
    std::mutex mutex;
    UTF16String clientName, clientVersion, clientInternalVersion, companyName, buildNumber,
        patchNumber, prefsDir;
    UTF16String applicationName = u"Orvo Encoder";
    UTF16String suiteDisplay = u"15.0";
    UTF16String suiteNumberOnly = u"15.0";
    UTF16String suitePatch = u"0";
    bool beta = false;
    versioninfo::VersionInfo version;
    // Counts calls of GetAppVersionInfo, including those made through GetMajorVersion and its
    // siblings; GetSuiteClientVersion reads version directly and is not counted.
    std::size_t versionFetches = 0;
};

// Built on first use, so it also works when called from the initialiser of a static object in
// another source file.
ConfigState& State()
{
    static ConfigState sState;
    return sState;
}

// inField selects the text to change, so one locked assignment serves the plain text setters. The
// mutex is not recursive: code that already holds it must touch the fields directly, since calling
// Set or Get there would lock it twice.
void Set(UTF16String ConfigState::*inField, const UTF16String& inValue)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.*inField = inValue;
}

// The copy is made while the lock is held, so a concurrent Set cannot change the text halfway
// through.
UTF16String Get(UTF16String ConfigState::*inField)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.*inField;
}

UTF16String Unescape(std::string_view inValue)
{
    std::string out;
    out.reserve(inValue.size());
    for (std::size_t i = 0; i < inValue.size(); ++i)
    {
        if (inValue[i] == '\\' && i + 1 < inValue.size())
        {
            const char next = inValue[i + 1];
            if (next == 'n' || next == 't' || next == '\\')
            {
                out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                // Steps over the escaped character as well: in \\n the first two characters give
                // one backslash, and the n that follows is then an ordinary letter, not part of a
                // newline escape.
                ++i;
                continue;
            }
        }
        out.push_back(inValue[i]);
    }
    return string::UTF8ToUTF16(out);
}
} // namespace

void SetClientName(const UTF16String& inName)
{
    Set(&ConfigState::clientName, inName);
}
UTF16String GetClientName()
{
    return Get(&ConfigState::clientName);
}
void SetClientVersion(const UTF16String& inVersion)
{
    Set(&ConfigState::clientVersion, inVersion);
}
UTF16String GetClientVersion()
{
    return Get(&ConfigState::clientVersion);
}
void SetClientInternalVersion(const UTF16String& inVersion)
{
    Set(&ConfigState::clientInternalVersion, inVersion);
}
UTF16String GetClientInternalVersion()
{
    return Get(&ConfigState::clientInternalVersion);
}
void SetCompanyName(const UTF16String& inName)
{
    Set(&ConfigState::companyName, inName);
}
UTF16String GetCompanyName()
{
    return Get(&ConfigState::companyName);
}
void SetClientBuildNumber(const UTF16String& inNumber)
{
    Set(&ConfigState::buildNumber, inNumber);
}
UTF16String GetClientBuildNumber()
{
    return Get(&ConfigState::buildNumber);
}
void SetClientPatchNumber(const UTF16String& inNumber)
{
    Set(&ConfigState::patchNumber, inNumber);
}
UTF16String GetClientPatchNumber()
{
    return Get(&ConfigState::patchNumber);
}
void SetClientPrefsDir(const UTF16String& inPath)
{
    Set(&ConfigState::prefsDir, inPath);
}
UTF16String GetClientPrefsDir()
{
    return Get(&ConfigState::prefsDir);
}
UTF16String GetApplicationName()
{
    return Get(&ConfigState::applicationName);
}

bool IsBetaPrime()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.beta;
}

// With display text 15.0, patch 0 and build 120, both flags give "15.0.0 (120)", and
// inIncludeBuild alone gives "15.0 (120)". The fields are read under a single lock, so the parts
// belong to the same moment.
UTF16String GetSuiteClientVersion(bool inIncludePatch, bool inIncludeBuild)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    UTF16String result = state.suiteDisplay;
    if (inIncludePatch)
        result += u'.' + state.suitePatch;
    if (inIncludeBuild)
        result += u" (" + string::DecimalString(state.version.build) + u")";
    return result;
}

UTF16String GetSuiteClientVersion_NumberOnly()
{
    return Get(&ConfigState::suiteNumberOnly);
}

// ---- Localizer

namespace
{
using StringTable = std::map<std::string, UTF16String, std::less<>>;

// The two tables match language and folders only while loaded is true; code that changes either of
// those must clear it.
struct LocalizerState
{
    std::mutex mutex;
    std::string language = "en";
    std::vector<UTF16String> folders;
    bool loaded = false;
    StringTable current;
    // Stays empty when the language is "en", because current then holds the English texts.
    StringTable english;
};

LocalizerState& Localization()
{
    static LocalizerState sState;
    return sState;
}

// Reads the string files of the current language, and of English, once after every change.
// ioState's lock is held.
void LoadIfNeeded(LocalizerState& ioState)
{
    if (ioState.loaded)
        return;
    ioState.current.clear();
    ioState.english.clear();
    auto loadInto = [&ioState](const std::string& inLanguage, StringTable& ioTable)
    {
        for (const auto& folder : ioState.folders)
        {
            // Folder /opt/app and language de give /opt/app/strings/de.strings.
            const filesupport::File file(folder + u"/strings/" + string::AsciiToUTF16(inLanguage) +
                                         u".strings");
            if (!file.Exists())
                continue;
            try
            {
                for (auto& [key, value] : LoadStringsFile(file.FullPath()))
                    ioTable.emplace(key, std::move(value)); // the first folder registered wins
            }
            catch (const filesupport::file_exception&)
            {
                // An unreadable strings file leaves its texts untranslated.
            }
        }
    };
    loadInto(ioState.language, ioState.current);
    if (ioState.language != "en")
        loadInto("en", ioState.english);
    // Set even when files were absent or unreadable, so they are not tried again until the
    // language or the folder list changes.
    ioState.loaded = true;
}
} // namespace

Localizer& Localizer::Get()
{
    static Localizer sLocalizer;
    return sLocalizer;
}

Error::Error(int inLevel, const UTF16String& inText)
    : std::runtime_error(string::UTF16ToUTF8(inText)), mLevel(inLevel), mText(inText)
{
}

void ThrowError(int inLevel, std::string_view inKey)
{
    throw Error(inLevel, Localizer::Get().Localize(inKey));
}

// Takes "key" or "key=default text" and looks up only the part before the first '=', in the
// current language and then in English. If neither has it, the default text is returned, or the
// key itself when there is no '='. Untranslated, "Save=Save file" gives "Save file".
UTF16String Localizer::Localize(std::string_view inKey)
{
    const auto equals = inKey.find('=');
    const std::string_view key = inKey.substr(0, equals);
    {
        LocalizerState& state = Localization();
        std::lock_guard lock(state.mutex);
        LoadIfNeeded(state);
        if (const auto it = state.current.find(key); it != state.current.end())
            return it->second;
        if (const auto it = state.english.find(key); it != state.english.end())
            return it->second;
    }
    if (equals == std::string_view::npos)
        return string::UTF8ToUTF16(inKey);
    return string::UTF8ToUTF16(inKey.substr(equals + 1));
}

void Localizer::SetLanguage(const std::string& inLanguage)
{
    LocalizerState& state = Localization();
    std::lock_guard lock(state.mutex);
    // Setting the same language again keeps the loaded tables and costs no file access.
    if (inLanguage != state.language)
    {
        state.language = inLanguage;
        state.loaded = false;
    }
}

std::string Localizer::GetLanguage()
{
    LocalizerState& state = Localization();
    std::lock_guard lock(state.mutex);
    return state.language;
}

// The order of registration is the order of precedence, and a folder registered twice keeps its
// first place. Paths are compared as plain text, so /a and /a/ count as two folders.
void Localizer::RegisterResourceFolder(const UTF16String& inFolder)
{
    LocalizerState& state = Localization();
    std::lock_guard lock(state.mutex);
    for (const auto& folder : state.folders)
        if (folder == inFolder)
            return;
    state.folders.push_back(inFolder);
    state.loaded = false;
}

// Splits each line at its first '=', so "a=b=c" gives key "a" and value "b=c", with blanks kept on
// both sides. Lines without '=' or with an empty key are skipped. A key repeated within one file
// takes its last value.
std::map<std::string, UTF16String, std::less<>> LoadStringsFile(const UTF16String& inPath)
{
    std::ifstream in(string::UTF16ToUTF8(inPath), std::ios::binary);
    if (!in)
        throw filesupport::file_exception(inPath, "cannot read strings file");
    std::map<std::string, UTF16String, std::less<>> result;
    std::string line;
    bool first = true;
    while (std::getline(in, line))
    {
        // A UTF-8 byte order mark has to go before the tests below, or it would become part of the
        // first key or hide a leading '#'.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        result.insert_or_assign(line.substr(0, equals),
                                Unescape(std::string_view(line).substr(equals + 1)));
    }
    return result;
}
} // namespace vyrcore::config

namespace vyrcore::versioninfo
{
VersionInfo GetAppVersionInfo()
{
    auto& state = config::State();
    std::lock_guard lock(state.mutex);
    ++state.versionFetches;
    return state.version;
}

// Each of these three getters takes its own copy of the version. To get numbers that belong
// together, call GetAppVersionInfo once, as SetAppVersionInfo may run between two calls.
std::uint32_t GetMajorVersion()
{
    return GetAppVersionInfo().major;
}
std::uint32_t GetMinorVersion()
{
    return GetAppVersionInfo().minor;
}
std::uint32_t GetPatchVersion()
{
    return GetAppVersionInfo().patch;
}
} // namespace vyrcore::versioninfo

namespace vyrcore::detail
{
void SetBetaPrime(bool inBeta)
{
    auto& state = config::State();
    std::lock_guard lock(state.mutex);
    state.beta = inBeta;
}

void SetApplicationName(const UTF16String& inName)
{
    config::Set(&config::ConfigState::applicationName, inName);
}

// Both texts change under one lock, so at no moment does the new display text stand beside the old
// number.
void SetSuiteClientVersion(const UTF16String& inDisplay, const UTF16String& inNumberOnly)
{
    auto& state = config::State();
    std::lock_guard lock(state.mutex);
    state.suiteDisplay = inDisplay;
    state.suiteNumberOnly = inNumberOnly;
}

void SetAppVersionInfo(const versioninfo::VersionInfo& inInfo)
{
    auto& state = config::State();
    std::lock_guard lock(state.mutex);
    state.version = inInfo;
}

std::size_t AppVersionInfoFetchCount()
{
    auto& state = config::State();
    std::lock_guard lock(state.mutex);
    return state.versionFetches;
}
} // namespace vyrcore::detail
