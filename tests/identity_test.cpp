// The application's identity: what InitVYRCore hands the core library, the version checks and
// the main window's title.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "OrvoVersion.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/testing/config.h"

namespace
{
using namespace Orvo::foundation;
using orvo::test::AssertCapture;
using orvo::test::U16;
using orvo::test::U8;
using vyrcore::debug::AssertAction;
using vyrcore::debug::AssertReport;

// Checks the identity the application gives the core library and how it reacts when that library's
// version differs from the one it was built for. Tests set the beta flag, version record or suite
// version through vyrcore::testing, start an AssertCapture, and only then call InitVYRCore or a
// query, so that reports from the call are caught. Some results outlast a test: a silenced check
// stays silent, and the window title is kept once computed. Those cases need a process in which
// the check or title has not been used yet.
vyrcore::versioninfo::VersionInfo Version(std::uint32_t inMajor, std::uint32_t inMinor,
                                          std::uint32_t inPatch)
{
    vyrcore::versioninfo::VersionInfo info;
    info.major = inMajor;
    info.minor = inMinor;
    info.patch = inPatch;
    return info;
}

// The text of line inLine of the file a report names (reports carry the compiler's path).
std::string SourceLine(const AssertReport& inReport)
{
    std::ifstream in(inReport.file);
    std::string line;
    // Line numbers count from 1, so inReport.line reads leave the wanted line in the string. A
    // file that cannot be opened yields an empty string, which makes the caller's search fail
    // rather than pass.
    for (int i = 0; i < inReport.line && std::getline(in, line); ++i)
    {
    }
    return line;
}

// Parameterised cases carry their own name, so that test names stay the same in every run.
template <class Case> std::string CaseName(const testing::TestParamInfo<Case>& inInfo)
{
    // GoogleTest accepts only unique names of letters, digits and underscores within a suite,
    // which limits what a case's name may hold.
    return inInfo.param.name;
}

struct ClientNameCase
{
    const char* name;
    bool beta;
    const char16_t* clientName;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
// Otherwise it would print the struct's raw bytes, including pointers that can change from run to
// run.
void PrintTo(const ClientNameCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class ClientName : public testing::TestWithParam<ClientNameCase>
{
};

TEST_P(ClientName, InitVYRCoreHandsTheCoreLibraryTheApplicationsIdentity)
{
    // Must come before InitVYRCore, which picks the client name from the beta flag at that moment.
    vyrcore::testing::SetBetaPrime(GetParam().beta);
    AssertCapture reports;

    InitVYRCore();

    EXPECT_EQ(0u, reports.Count());
    EXPECT_EQ(GetParam().clientName, vyrcore::config::GetClientName());
    EXPECT_EQ(u"15.0.0", vyrcore::config::GetClientVersion());
    // The internal version leaves out the patch number: 15.0, against 15.0.0 for the client
    // version.
    EXPECT_EQ(u"15.0", vyrcore::config::GetClientInternalVersion());
    EXPECT_EQ(u"Corvane", vyrcore::config::GetCompanyName());
    EXPECT_EQ(u"VYR_BUILD_NUMBER", vyrcore::config::GetClientBuildNumber());
    EXPECT_EQ(u"0", vyrcore::config::GetClientPatchNumber());
}

INSTANTIATE_TEST_SUITE_P(BetaAndRelease, ClientName,
                         testing::Values(ClientNameCase{"Release", false, u"Orvo Encoder"},
                                         ClientNameCase{"Beta", true, u"Orvo Encoder (Beta)"}),
                         CaseName<ClientNameCase>);

TEST(Identity, PreferencesFolderIsTheStoresFolderUnderTheCompanyFolder)
{
    InitVYRCore();

    const std::filesystem::path prefsDir = U8(vyrcore::config::GetClientPrefsDir());
    // An empty path would make the checks below meaningless, so the test stops here.
    ASSERT_FALSE(prefsDir.empty());
    EXPECT_TRUE(std::filesystem::is_directory(prefsDir));
    EXPECT_EQ(CPreferences::GetSystemPrefsDir().FullPath(), vyrcore::config::GetClientPrefsDir());
    EXPECT_EQ(vyrcore::filesupport::Dir::PrefDir().FullPath(),
              vyrcore::config::GetClientPrefsDir());
    // The company name reached the core library before the folder was computed.
    bool hasCompanyFolder = false;
    // Iterating a path yields whole components, so a folder that merely contains the company name
    // in a longer name does not count.
    for (const auto& part : prefsDir)
        hasCompanyFolder = hasCompanyFolder || part == "Corvane";
    EXPECT_TRUE(hasCompanyFolder) << prefsDir;
}

// One version that disagrees with the built one, together with the report expected for it.
struct MismatchCase
{
    const char* name;
    vyrcore::versioninfo::VersionInfo version;
    const char* condition;
    const char* message;
    const char* site; // what the reporting line of OrvoVersion.cpp holds
};

void PrintTo(const MismatchCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class VersionMismatch : public testing::TestWithParam<MismatchCase>
{
};

TEST_P(VersionMismatch, InitVYRCoreReportsExactlyTheFieldThatDiffersAndGoesOn)
{
    // The record differs from 15.0.0 in a single field, so a second report would mean that a check
    // compares the wrong field.
    vyrcore::testing::SetAppVersionInfo(GetParam().version);
    AssertCapture reports;

    InitVYRCore();

    // Fatal, because the first report is indexed next.
    ASSERT_EQ(1u, reports.Count());
    const AssertReport& report = reports.Reports()[0];
    EXPECT_EQ(GetParam().condition, report.condition);
    EXPECT_EQ(GetParam().message, report.message);
    // The report names its real site.
    EXPECT_TRUE(std::string(report.file).ends_with("src/OrvoVersion.cpp")) << report.file;
    // Looks up the reported line in the source itself, so a line number taken from inside a shared
    // helper instead of the field's own check would fail.
    EXPECT_NE(std::string::npos, SourceLine(report).find(GetParam().site))
        << report.file << ":" << report.line;
    // Set-up went on.
    EXPECT_EQ(u"Corvane", vyrcore::config::GetCompanyName());
    EXPECT_FALSE(vyrcore::config::GetClientPrefsDir().empty());
}

// Each expected condition and message is compared as exact text, including the final line break,
// so rewording a check means changing it here too.
INSTANTIATE_TEST_SUITE_P(
    Fields, VersionMismatch,
    testing::Values(MismatchCase{"Major", Version(16, 0, 0),
                                 "VYR_MAJOR_VERSION == vyrcore::versioninfo::GetMajorVersion()",
                                 "VYR_MAJOR_VERSION and vyrcore::versioninfo are not in sync!\n",
                                 "ORVO_CHECK_VYR_VERSION(major"},
                    MismatchCase{"Minor", Version(15, 1, 0),
                                 "VYR_MINOR_VERSION == vyrcore::versioninfo::GetMinorVersion()",
                                 "VYR_MINOR_VERSION and vyrcore::versioninfo are not in sync!\n",
                                 "ORVO_CHECK_VYR_VERSION(minor"},
                    MismatchCase{"Patch", Version(15, 0, 3),
                                 "VYR_PATCH_VERSION == vyrcore::versioninfo::GetPatchVersion()",
                                 "VYR_PATCH_VERSION and vyrcore::versioninfo are not in sync!\n",
                                 "ORVO_CHECK_VYR_VERSION(patch"}),
    CaseName<MismatchCase>);

TEST(Identity, VersionQueriesReportAMismatchAndStillAnswerTheBuiltVersion)
{
    // Both major and minor differ here, yet each query below must report its own field only. The
    // answers stay at the built 15 and 0, not the record's 14 and 2.
    vyrcore::testing::SetAppVersionInfo(Version(14, 2, 0));
    AssertCapture reports;

    EXPECT_EQ(15u, MajorVersion());
    ASSERT_EQ(1u, reports.Count());
    EXPECT_EQ("VYR_MAJOR_VERSION == vyrcore::versioninfo::GetMajorVersion()",
              reports.Reports()[0].condition);

    // Emptied so that the count and the first entry belong to the next query alone.
    reports.Clear();
    EXPECT_EQ(0u, MinorVersion());
    ASSERT_EQ(1u, reports.Count());
    EXPECT_EQ("VYR_MINOR_VERSION == vyrcore::versioninfo::GetMinorVersion()",
              reports.Reports()[0].condition);
    EXPECT_EQ("VYR_MINOR_VERSION and vyrcore::versioninfo are not in sync!\n",
              reports.Reports()[0].message);

    reports.Clear();
    // An unchanged fetch count proves that this query never looks at the record, which is stronger
    // than finding no report: a comparison that happened to match would be silent too.
    const std::size_t fetches = vyrcore::testing::AppVersionInfoFetchCount();
    EXPECT_EQ(0u, MinorVersionForPreferences());
    EXPECT_EQ(fetches, vyrcore::testing::AppVersionInfoFetchCount());
    EXPECT_EQ(0u, reports.Count());
}

TEST(Identity, MatchingCoreLibraryIsNotReported)
{
    AssertCapture reports;
    EXPECT_EQ(15u, MajorVersion());
    EXPECT_EQ(0u, MinorVersion());
    EXPECT_EQ(0u, reports.Count());
}

TEST(Identity, SilencedVersionCheckDoesNotFetchTheVersionRecord)
{
    // Only the minor field differs, so the major and patch checks pass and just the minor one can
    // be silenced.
    vyrcore::testing::SetAppVersionInfo(Version(15, 1, 0));
    {
        // The user silences the minor check the first time it is reported.
        AssertCapture reports(AssertAction::kIgnoreAlways);
        InitVYRCore();
        EXPECT_EQ(1u, reports.Count());
        EXPECT_EQ(0u, MinorVersion());
        EXPECT_EQ(2u, reports.Count()); // MinorVersion's check is a site of its own
    }
    // A new capture without the ignoring action. Silence from here on comes from the earlier
    // choice, which has to outlive the capture that made it.
    AssertCapture reports;
    std::size_t fetches = vyrcore::testing::AppVersionInfoFetchCount();
    InitVYRCore();
    // Only the major and patch checks still fetch the record.
    EXPECT_EQ(fetches + 2, vyrcore::testing::AppVersionInfoFetchCount());
    fetches = vyrcore::testing::AppVersionInfoFetchCount();
    EXPECT_EQ(0u, MinorVersion());
    // MinorVersion's own check was silenced by its report in the block above, so it too skips the
    // fetch while the answer stays 0.
    EXPECT_EQ(fetches, vyrcore::testing::AppVersionInfoFetchCount());
    EXPECT_EQ(0u, reports.Count());
}

// The inputs to the window title and the title expected from them.
struct WindowNameCase
{
    const char* name;
    bool beta;
    const char16_t* suiteVersion;       // display form
    const char16_t* suiteVersionNumber; // number only: never part of the title
    const char16_t* expected;
};

void PrintTo(const WindowNameCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class MainWindowName : public testing::TestWithParam<WindowNameCase>
{
};

TEST_P(MainWindowName, IsComputedOnceAndKept)
{
    vyrcore::testing::SetBetaPrime(GetParam().beta);
    vyrcore::testing::SetSuiteClientVersion(GetParam().suiteVersion, GetParam().suiteVersionNumber);

    // Held by reference, because the test below compares addresses as well as text.
    const UTF16String& first = GetMainWindowName();
    EXPECT_EQ(GetParam().expected, first);

    // Every input is changed, so a title computed again would differ: the release case would turn
    // into the beta title, and the beta case would pick up 16.2.
    vyrcore::testing::SetBetaPrime(!GetParam().beta);
    vyrcore::testing::SetSuiteClientVersion(u"16.2", u"16.2");
    const UTF16String& second = GetMainWindowName();
    // The same address shows that one stored object is returned, so references handed out earlier
    // keep their value.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(GetParam().expected, second);
}

// A release title ends with the suite's display version, 2025. A beta title ends with the beta
// mark instead and ignores the suite version, although the case supplies one.
INSTANTIATE_TEST_SUITE_P(
    BetaAndRelease, MainWindowName,
    testing::Values(WindowNameCase{"Release", false, u"2025", u"15.0", u"Orvo Encoder 2025"},
                    WindowNameCase{"Beta", true, u"2025", u"15.0", u"Orvo Encoder (Beta)"}),
    CaseName<WindowNameCase>);

} // namespace
