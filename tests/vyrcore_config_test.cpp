// The core library's configuration and localiser.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/testing/config.h"

using namespace vyrcore;
using orvo::test::U16;
namespace fs = std::filesystem;

TEST(VyrcoreConfig, GettersReturnWhatTheSettersStored)
{
    // The six values all differ, so a getter that reads another setter's field is caught; "15.0.0"
    // and "15.0" tell the two versions apart.
    config::SetClientName(u"Orvo Encoder (Beta)");
    config::SetClientVersion(u"15.0.0");
    config::SetClientInternalVersion(u"15.0");
    config::SetCompanyName(u"Corvane");
    config::SetClientBuildNumber(u"VYR_BUILD_NUMBER");
    config::SetClientPatchNumber(u"0");
    EXPECT_EQ(config::GetClientName(), u"Orvo Encoder (Beta)");
    EXPECT_EQ(config::GetClientVersion(), u"15.0.0");
    EXPECT_EQ(config::GetClientInternalVersion(), u"15.0");
    EXPECT_EQ(config::GetCompanyName(), u"Corvane");
    EXPECT_EQ(config::GetClientBuildNumber(), u"VYR_BUILD_NUMBER");
    EXPECT_EQ(config::GetClientPatchNumber(), u"0");
}

TEST(VyrcoreConfig, PlatformValuesAndTheirTestControls)
{
    // The checks down to the first setter call hold the values that apply while no test control
    // has been used.
    EXPECT_FALSE(config::IsBetaPrime());
    EXPECT_EQ(config::GetApplicationName(), u"Orvo Encoder");
    EXPECT_EQ(config::GetSuiteClientVersion(false, false), u"15.0");
    EXPECT_EQ(config::GetSuiteClientVersion(true, true), u"15.0.0 (1)");
    EXPECT_EQ(config::GetSuiteClientVersion_NumberOnly(), u"15.0");
    vyrcore::testing::SetBetaPrime(true);
    vyrcore::testing::SetSuiteClientVersion(u"2027", u"27.0");
    vyrcore::testing::SetAppVersionInfo({15, 1, 0, 7, "beta"});
    EXPECT_TRUE(config::IsBetaPrime());
    EXPECT_EQ(config::GetSuiteClientVersion(false, false), u"2027");
    EXPECT_EQ(config::GetSuiteClientVersion_NumberOnly(), u"27.0");
    // The count is taken after the setters, so only the two calls below can move it. Each of them
    // fetches the version info again; a cached answer would leave the difference below 2.
    const auto fetches = vyrcore::testing::AppVersionInfoFetchCount();
    EXPECT_EQ(versioninfo::GetMinorVersion(), 1u);
    EXPECT_EQ(versioninfo::GetAppVersionInfo().build, 7u);
    EXPECT_EQ(vyrcore::testing::AppVersionInfoFetchCount(), fetches + 2);
}

namespace
{
// Writes one strings/<language>.strings file for each map entry and returns the folder above
// "strings", which is what the localiser is given. The content is written as bytes, so a byte
// order mark and CR LF line ends reach the parser unchanged.
fs::path MakeStrings(const std::map<std::string, std::string>& inFiles)
{
    const fs::path folder = orvo::test::MakeTempDir("res");
    fs::create_directories(folder / "strings");
    for (const auto& [language, content] : inFiles)
        orvo::test::WriteFileBytes(folder / "strings" / (language + ".strings"), content);
    return folder;
}
} // namespace

TEST(VyrcoreConfig, LocalizerUsesLanguageThenEnglishThenDefault)
{
    auto& localizer = config::Localizer::Get();
    EXPECT_EQ(localizer.GetLanguage(), "en");
    // A key has the form "$$$/path=default". With no resource folder registered the default is
    // returned, trailing space included; a text without '=' is returned whole.
    EXPECT_EQ(localizer.Localize("$$$/Orvo/foundation/LogHeader=Log File Created: "),
              u"Log File Created: ");
    EXPECT_EQ(localizer.Localize("no-equals"), u"no-equals");
    EXPECT_EQ(localizer.Localize("$$$/A=x=y"), u"x=y"); // only the first '=' separates

    // The German file gathers the parser's edge cases: a byte order mark before the first key, a
    // CR LF line end, an empty line, a line without '=', and padding that must be kept. In the
    // file itself, \t and \n are two characters each and become a tab and a line feed, while \\n
    // becomes a backslash followed by n.
    const fs::path folder = MakeStrings({
        {"en", "# English\n$$$/T/Only=English only\n$$$/T/Both=Both (en)\n"},
        {"de", "\xEF\xBB\xBF$$$/T/Both=Beide \\t(de)\\n\r\n\n$$$/T/Spaces=  padded  \n"
               "broken line\n$$$/T/Esc=a\\\\n\n"},
    });
    localizer.RegisterResourceFolder(U16(folder.string()));
    localizer.RegisterResourceFolder(U16(folder.string())); // twice is harmless
    EXPECT_EQ(localizer.Localize("$$$/T/Both=Default"), u"Both (en)");
    localizer.SetLanguage("de");
    EXPECT_EQ(localizer.Localize("$$$/T/Both=Default"), u"Beide \t(de)\n");
    // The German file has no such key, so the English text is used before the default in the key
    // is considered.
    EXPECT_EQ(localizer.Localize("$$$/T/Only=Default"), u"English only");
    EXPECT_EQ(localizer.Localize("$$$/T/Missing=Default text"), u"Default text");
    EXPECT_EQ(localizer.Localize("$$$/T/Spaces=x"), u"  padded  ");
    EXPECT_EQ(localizer.Localize("$$$/T/Esc=x"), u"a\\n");
}

TEST(VyrcoreConfig, StringsFileThatCannotBeReadRaises)
{
    // A missing file is an error when it is loaded directly, and not an empty table.
    EXPECT_THROW(config::LoadStringsFile(u"/no/such/en.strings"), filesupport::file_exception);
}
