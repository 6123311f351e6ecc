// Process-wide configuration of the client application, and localisation.
//
// The setters store what the application hands over at start-up; the getters return what was
// stored (empty until set, except where noted). Values the application cannot set itself
// (beta state, suite version, application name) come from the platform; tests change them
// through vyrcore/testing/config.h. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::config
{
void SetClientName(const UTF16String& inName);
UTF16String GetClientName();
void SetClientVersion(const UTF16String& inVersion);
UTF16String GetClientVersion();
void SetClientInternalVersion(const UTF16String& inVersion);
UTF16String GetClientInternalVersion();
void SetCompanyName(const UTF16String& inName);
UTF16String GetCompanyName();
void SetClientBuildNumber(const UTF16String& inNumber);
UTF16String GetClientBuildNumber();
void SetClientPatchNumber(const UTF16String& inNumber);
UTF16String GetClientPatchNumber();
// The folder that filesupport::Dir::PrefDir() names from now on.
void SetClientPrefsDir(const UTF16String& inPath);
UTF16String GetClientPrefsDir();

// The name of the running application as the platform knows it ("Orvo Encoder" unless the
// platform says otherwise).
UTF16String GetApplicationName();
// True for a beta (prime) build of the platform. False unless the platform says otherwise.
bool IsBetaPrime();
// The suite version. Display form: "15.0"; with inIncludePatch "15.0.0"; with
// inIncludeBuild the build label in parentheses is appended ("15.0.0 (1)").
UTF16String GetSuiteClientVersion(bool inIncludePatch, bool inIncludeBuild);
// The bare number form used for folder names: "15.0".
UTF16String GetSuiteClientVersion_NumberOnly();

// The localiser. Translations live in string files inside the resource folders registered
// with RegisterResourceFolder: <folder>/strings/<language>.strings. The format of a string
// file (UTF-8):
//   # a comment line          (also blank lines are ignored)
//   $$$/Path/Key=Translated text
// The key is everything before the first '='; the value is everything after it, kept exactly
// (leading and trailing blanks included), with the escapes \n (line feed), \t (tab) and \\ .
// Files are read when first needed and again after SetLanguage or a new registration.
class Localizer
{
public:
    static Localizer& Get();

    // inKey has the form "$$$/Path/Key=Default text". Returns the translation of the key in
    // the current language; else the English ("en") translation; else the default text after
    // the first '='; a key without '=' yields itself.
    UTF16String Localize(std::string_view inKey);

    // A language code such as "en" or "de". The default is "en".
    void SetLanguage(const std::string& inLanguage);
    std::string GetLanguage();

    void RegisterResourceFolder(const UTF16String& inFolder);

private:
    // The one instance has no members: its tables and their lock live in the implementation.
    Localizer() = default;
};

// The core library's error: raised where a caller cannot go on (a dialog whose layout lacks a
// control it needs, ...). It carries a level (1: the operation cannot be done) and a localised
// text; what() is the text in UTF-8.
class Error : public std::runtime_error
{
public:
    Error(int inLevel, const UTF16String& inText);
    int GetLevel() const { return mLevel; }
    const UTF16String& GetText() const { return mText; }

private:
    int mLevel;
    UTF16String mText;
};

// Raises Error with inLevel and the localised text of inKey ("$$$/Path/Key=Default text").
[[noreturn]] void ThrowError(int inLevel, std::string_view inKey);

// Reads one string file. Raises filesupport::file_exception when it cannot be read; a line
// without '=' is skipped. Later duplicates of a key win.
std::map<std::string, UTF16String, std::less<>> LoadStringsFile(const UTF16String& inPath);
} // namespace vyrcore::config

namespace vyrcore::versioninfo
{
struct VersionInfo
{
    std::uint32_t major = 15;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 1;
    UTF8String label = "release";
};

// The version record of the core library.
VersionInfo GetAppVersionInfo();
std::uint32_t GetMajorVersion();
std::uint32_t GetMinorVersion();
std::uint32_t GetPatchVersion();
} // namespace vyrcore::versioninfo

#pragma GCC visibility pop
