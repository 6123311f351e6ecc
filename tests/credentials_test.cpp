// Credentials of the preference store on a real Secret Service (a private gnome-keyring-daemon
// for each test process, tests/support/with-keyring.sh): values in the secure store, never in
// the preference file; older plain values moved out of the file only once the store holds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "KeyringSupport.h"
#include "PrefsSupport.h"
#include "vyrcore/securestore.h"

using namespace Orvo::foundation;
using orvo::test::AssertCapture;
using orvo::test::KeyringEntries;
using orvo::test::Prefs;
using orvo::test::PrefsDir;
using orvo::test::PrefsFile;
using orvo::test::ReadFileBytes;
using orvo::test::U16;
namespace fs = std::filesystem;
namespace proplist = vyrcore::proplist;
namespace securestore = vyrcore::securestore;

namespace
{
const UTF8String kToken("CloudToken");
const UTF16String kOlderValue(u"older-t\u00F6ken-\U0001F511");

// The file names in the preferences folder.
std::set<std::string> PrefsFolderNames()
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(PrefsDir()))
        names.insert(entry.path().filename().string());
    return names;
}

// What the secure store holds for the current user (none: empty) and inName.
securestore::Answer StoredValue(const UTF16String& inUser, const UTF8String& inName,
                                UTF16String& outValue)
{
    return securestore::GetSecureStore().Lookup({kCredentialServiceName, inUser, inName}, outValue);
}

// The text under inName in the "Orvo" list of the preference file, if any.
bool FileHolds(const UTF8String& inName, UTF16String& outValue)
{
    return orvo::test::ReadOrvo(PrefsFile()).GetValue(inName, outValue);
}

class Credentials : public orvo::test::StoreTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orvo::test::InPrivateKeyring());
        StoreTest::SetUp();
    }

    // Leaves a preference file as an earlier version wrote it: what this store writes, plus
    // kOlderValue as a text under kToken in the "Orvo" list. Returns the bytes of the file
    // without the credential, which is what a save that moved the value out must write.
    std::string WriteOlderPrefsFile()
    {
        Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Out"));
        Prefs().SaveCurrentPrefs();
        const std::string withoutCredential = ReadFileBytes(PrefsFile());
        proplist::PropList root = orvo::test::ReadList(PrefsFile());
        root.GetOrCreateSubList(kOrvoPrefsListKey)->SetValue(kToken, kOlderValue);
        proplist::utils::SavePropList(U16(PrefsFile().string()), root);
        CPreferences::Terminate();
        return withoutCredential;
    }
};

// No report may carry a value.
void ExpectNoReportHolds(const AssertCapture& inCapture, const UTF16String& inSecret)
{
    const std::string secret = orvo::test::U8(inSecret);
    for (const auto& report : inCapture.Reports())
        EXPECT_EQ(report.message.find(secret), std::string::npos) << report.message;
}
} // namespace

// ---- Moving a value of an earlier version

struct MoveCase
{
    const char* name;
    bool getFirst;        // GetCredential before the save, or the save alone
    bool storeHoldsNewer; // the secure store already has an entry, which wins
};

void PrintTo(const MoveCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class CredentialsMove : public Credentials, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(CredentialsMove, OlderValueMovesIntoTheSecureStoreAndLeavesTheFile)
{
    const MoveCase& c = GetParam();
    const std::string expectedBytes = WriteOlderPrefsFile();
    const UTF16String expectedValue = c.storeHoldsNewer ? u"newer" : kOlderValue;
    if (c.storeHoldsNewer)
    {
        ASSERT_EQ(securestore::GetSecureStore().Store({kCredentialServiceName, u"", kToken},
                                                      u"newer", u"label"),
                  securestore::Answer::kDone);
    }

    AssertCapture capture;
    Prefs().DeclareCredentialName(kToken);
    if (c.getFirst)
    {
        UTF16String value;
        ASSERT_TRUE(Prefs().GetCredential(kToken, value));
        EXPECT_EQ(value, expectedValue);
    }
    Prefs().SaveCurrentPrefs();

    UTF16String stored;
    ASSERT_EQ(StoredValue(u"", kToken, stored), securestore::Answer::kDone);
    EXPECT_EQ(stored, expectedValue);
    EXPECT_EQ(ReadFileBytes(PrefsFile()), expectedBytes);
    EXPECT_EQ(PrefsFolderNames(), std::set<std::string>{"OrvoPrefs.xml"});
    EXPECT_EQ(capture.Count(), 0u);

    const auto entries = KeyringEntries(kCredentialServiceName);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, c.storeHoldsNewer ? "label" : "Orvo Encoder: CloudToken");
    EXPECT_EQ(entries[0].attributes.at("user"), "");
    EXPECT_EQ(entries[0].attributes.at("credential"), "CloudToken");
}

INSTANTIATE_TEST_SUITE_P(Ways, CredentialsMove,
                         ::testing::Values(MoveCase{"ByGetCredential", true, false},
                                           MoveCase{"BySave", false, false},
                                           MoveCase{"BySaveWithEntryStored", false, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(Credentials, NameDeclaredTwiceMovesTheValueOnce)
{
    const std::string expectedBytes = WriteOlderPrefsFile();
    AssertCapture capture;
    Prefs().DeclareCredentialName(kToken);
    Prefs().DeclareCredentialName(kToken);
    Prefs().SaveCurrentPrefs();
    EXPECT_EQ(ReadFileBytes(PrefsFile()), expectedBytes);
    const auto entries = KeyringEntries(kCredentialServiceName);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].secret, orvo::test::U8(kOlderValue));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(Credentials, UndeclaredNameStaysInTheFile)
{
    WriteOlderPrefsFile();
    Prefs().DeclareCredentialName("OtherToken");
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Other"));
    Prefs().SaveCurrentPrefs();
    UTF16String inFile;
    EXPECT_TRUE(FileHolds(kToken, inFile));
    EXPECT_EQ(inFile, kOlderValue);
    EXPECT_TRUE(KeyringEntries(kCredentialServiceName).empty());
}

TEST_F(Credentials, ReadOnlyStoreMovesNothing)
{
    WriteOlderPrefsFile();
    const std::string before = ReadFileBytes(PrefsFile());
    CPreferences::SetReadOnly(true);
    Prefs().DeclareCredentialName(kToken);
    Prefs().SaveCurrentPrefs();
    CPreferences::Terminate();
    CPreferences::SetReadOnly(false);
    EXPECT_EQ(ReadFileBytes(PrefsFile()), before);
    EXPECT_TRUE(KeyringEntries(kCredentialServiceName).empty());
}

// One process moves credentials out of the preference file (each save removes one entry)
// while another adds keys of its own to it, each saving after every step: the file ends with
// both processes' changes.
TEST_F(Credentials, MovingValuesOutWhileAnotherProcessAddsKeysKeepsBoth)
{
    constexpr int kSteps = 50;
    const auto name = [](const char* inStem, int inStep) { return inStem + std::to_string(inStep); };
    proplist::PropList older;
    for (int step = 0; step < kSteps; ++step)
        older.GetOrCreateSubList(kOrvoPrefsListKey)
            ->SetValue(name("Secret", step), U16("s" + std::to_string(step)));
    fs::create_directories(PrefsDir());
    proplist::utils::SavePropList(U16(PrefsFile().string()), older);

    orvo::test::StartGate gate;
    const pid_t adder = orvo::test::StartChild(
        [&]
        {
            gate.Wait();
            for (int step = 0; step < kSteps; ++step)
            {
                Prefs().SetPref(name("New", step), UTF16String(u"n"));
                Prefs().SaveCurrentPrefs();
            }
            CPreferences::Terminate();
            return 0;
        });
    const pid_t mover = orvo::test::StartChild(
        [&]
        {
            gate.Wait();
            for (int step = 0; step < kSteps; ++step)
            {
                Prefs().DeclareCredentialName(name("Secret", step));
                Prefs().SaveCurrentPrefs();
            }
            CPreferences::Terminate();
            return 0;
        });
    gate.Open();
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(adder)), 0);
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(mover)), 0);

    UTF16String value;
    for (int step = 0; step < kSteps; ++step)
    {
        EXPECT_TRUE(FileHolds(name("New", step), value)) << step;
        EXPECT_FALSE(FileHolds(name("Secret", step), value)) << step;
    }
    ASSERT_EQ(StoredValue(u"", name("Secret", kSteps - 1), value), securestore::Answer::kDone);
    EXPECT_EQ(value, U16("s" + std::to_string(kSteps - 1)));
}

// ---- Setting and getting

TEST_F(Credentials, SetThenGetComesFromTheSecureStoreAlone)
{
    Prefs().DeclareCredentialName(kToken);
    ASSERT_TRUE(Prefs().SetCredential(kToken, u"fr\u00E9sh-\U0001F600"));
    // Nothing was saved, so there is no preference file the value could have come from.
    ASSERT_FALSE(fs::exists(PrefsFile()));
    UTF16String value = u"unchanged";
    ASSERT_TRUE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, u"fr\u00E9sh-\U0001F600");
    EXPECT_FALSE(fs::exists(PrefsFile()));

    // A save writes no copy of it.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Out"));
    CPreferences::Terminate();
    EXPECT_EQ(ReadFileBytes(PrefsFile()).find("fr\xC3\xA9sh"), std::string::npos);
}

TEST_F(Credentials, MissingCredentialIsFalseAndLeavesTheValue)
{
    AssertCapture capture;
    UTF16String value = u"unchanged";
    EXPECT_FALSE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, u"unchanged");
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(Credentials, ValueWithoutExactFormIsRefusedAndKeptNowhere)
{
    AssertCapture capture;
    const UTF16String unpaired = UTF16String(u"half ") + char16_t(0xD83D);
    EXPECT_FALSE(Prefs().SetCredential(kToken, unpaired));
    EXPECT_EQ(capture.Count(), 1u);
    UTF16String value = u"unchanged";
    EXPECT_FALSE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, u"unchanged");
    EXPECT_TRUE(KeyringEntries(kCredentialServiceName).empty());
}

TEST_F(Credentials, ChangeOfUserSwitchesTheEntries)
{
    Prefs().SetCurrentUser(u"alice@example.com", u"2026-12-30");
    ASSERT_TRUE(Prefs().SetCredential(kToken, u"alice's"));
    Prefs().SetCurrentUser(u"bob@example.com", u"2026-12-31");
    UTF16String value = u"unchanged";
    EXPECT_FALSE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, u"unchanged");
    ASSERT_TRUE(Prefs().SetCredential(kToken, u"bob's"));

    Prefs().SetCurrentUser(u"alice@example.com", u"2027-01-01");
    ASSERT_TRUE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, u"alice's");
    Prefs().SetCurrentUser(u"", u"");
    EXPECT_FALSE(Prefs().GetCredential(kToken, value));

    std::set<std::string> users;
    for (const auto& entry : KeyringEntries(kCredentialServiceName))
        users.insert(entry.attributes.at("user") + "=" + entry.secret + " " + entry.label);
    EXPECT_EQ(users, (std::set<std::string>{
                         "alice@example.com=alice's Orvo Encoder: CloudToken (alice@example.com)",
                         "bob@example.com=bob's Orvo Encoder: CloudToken (bob@example.com)"}));
}

// ---- A secure store that cannot be used

struct UnusableCase
{
    const char* name;
    void (*makeUnusable)();
};

void PrintTo(const UnusableCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class CredentialsUnusableStore : public Credentials,
                                 public ::testing::WithParamInterface<UnusableCase>
{
};

TEST_P(CredentialsUnusableStore, LosesNothing)
{
    WriteOlderPrefsFile();
    GetParam().makeUnusable();
    AssertCapture capture;
    Prefs().DeclareCredentialName(kToken);
    UTF16String value;
    EXPECT_TRUE(Prefs().GetCredential(kToken, value));
    EXPECT_EQ(value, kOlderValue);
    // Changes, so that each save below does write the file.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Changed"));
    Prefs().SaveCurrentPrefs();
    CPreferences::Terminate();
    Prefs().DeclareCredentialName(kToken);
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Again"));
    CPreferences::Terminate();

    UTF16String inFile;
    ASSERT_TRUE(FileHolds(kToken, inFile));
    EXPECT_EQ(inFile, kOlderValue);
    EXPECT_NE(ReadFileBytes(PrefsFile()).find("/Volumes/Again"), std::string::npos);
    // Each save that could not move the value says so, naming the credential.
    std::size_t notMoved = 0;
    for (const auto& report : capture.Reports())
    {
        if (report.condition == std::string(kCredentialNotMovedCondition))
        {
            ++notMoved;
            EXPECT_NE(report.message.find(kToken), std::string::npos) << report.message;
        }
        else
            EXPECT_EQ(report.condition, "secure store available");
    }
    EXPECT_GE(notMoved, 2u);
    ExpectNoReportHolds(capture, kOlderValue);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CredentialsUnusableStore,
    ::testing::Values(UnusableCase{"Locked", [] { orvo::test::LockKeyring(); }},
                      // Before the first call: the process never reached its bus.
                      UnusableCase{"NoSessionBus",
                                   [] {
                                       setenv("DBUS_SESSION_BUS_ADDRESS",
                                              "unix:path=/nonexistent/orvo-test-bus", 1);
                                   }}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(Credentials, SetOnUnusableStoreFailsAndKeepsTheOlderValue)
{
    WriteOlderPrefsFile();
    orvo::test::LockKeyring();
    AssertCapture capture;
    EXPECT_FALSE(Prefs().SetCredential(kToken, u"replacement"));
    // A change, so that the save writes the file.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Volumes/Changed"));
    Prefs().SaveCurrentPrefs();
    UTF16String inFile;
    ASSERT_TRUE(FileHolds(kToken, inFile)) << "the refused new value must not cost the older one";
    EXPECT_EQ(inFile, kOlderValue);
    EXPECT_NE(ReadFileBytes(PrefsFile()).find("/Volumes/Changed"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(PrefsFile()).find("replacement"), std::string::npos);
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Reports()[0].condition, "secure store available");
    ExpectNoReportHolds(capture, u"replacement");
}
