// Preferences shared with the host back-end: caption import kept in step with the back-end's
// property, the current project path handed to it, and whether metadata export is off.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "HT/HT.h"
#include "HT/testing/HT.h"
#include "Preferences.h"
#include "PrefsSupport.h"
#include "TestSupport.h"
#include "vyrcore/classref.h"
#include "vyrcore/config.h"
#include "vyrcore/testing/messaging.h"

using namespace Orvo::foundation;
using orvo::test::AssertCapture;
using orvo::test::Prefs;
using orvo::test::PrefsFile;
using orvo::test::ReadOrvo;
namespace fs = std::filesystem;

namespace
{
// Checks that the preference store and the host back-end stay in step, looking at both sides after
// each step. A test sets up the back-end through HT::testing, calls CPreferences, then compares
// the back-end's property with the store's key or the saved file. Reading the caption preference
// can itself write to the back-end, so the order of reads matters. Where an interface is taken
// away, the tests expect an exception together with a captured assertion.
constexpr HT::PropertyKey kCaptions = HT::kPrefsCaptioningEnableScanningOnImport;

class HostLinkedPrefsTest : public orvo::test::StoreTest
{
};
} // namespace

// ---- Metadata export

TEST_F(HostLinkedPrefsTest, MetadataExportIsOffExactlyWhenBothLowBitsAreClear)
{
    struct Case
    {
        std::uint32_t options;
        bool disabled;
    };
    // The answer depends on options & 3 alone. 10 is binary 1010 and has bit 1 set, so export
    // stays on; 12 is 1100 with both low bits clear, so it is off. The values 8, 4 and 0xFFFFFFFC
    // tell this rule from a plain comparison with 0.
    const Case kCases[] = {
        {10, false}, {0, true}, {1, false}, {2, false},         {3, false},
        {8, true},   {4, true}, {12, true}, {0xFFFFFFFC, true}, {0xFFFFFFFF, false},
    };
    for (const Case& c : kCases)
    {
        Prefs().SetPref(kPrefKey_XMPExportOptions, c.options);
        EXPECT_EQ(CPreferences::IsXMPExportDisabled(), c.disabled) << c.options;
    }
}

TEST_F(HostLinkedPrefsTest, MetadataExportFallsBackToTheDefaultForAValueItCannotRead)
{
    // Stored by a caller as another type; a negative integer is no unsigned value either.
    const std::vector<std::pair<const char*, bool (*)()>> kCases = {
        {"text", [] { return Prefs().SetPref(kPrefKey_XMPExportOptions, UTF16String(u"0")); }},
        {"negative", [] { return Prefs().SetPref(kPrefKey_XMPExportOptions, std::int32_t(-4)); }},
        {"real", [] { return Prefs().SetPref(kPrefKey_XMPExportOptions, 0.0); }},
    };
    for (const auto& [name, store] : kCases)
    {
        ASSERT_TRUE(store()) << name;
        // Converting any of these values would switch export off: "0" and 0.0 become 0, and -4 has
        // the bits 0xFFFFFFFC. An answer of false therefore shows that the default was used.
        EXPECT_FALSE(CPreferences::IsXMPExportDisabled()) << name;
    }
}

TEST_F(HostLinkedPrefsTest, MetadataExportMakesTheStoreWhenThereIsNone)
{
    // A file that switches export off is honoured by the first call, which loads the store.
    orvo::test::WriteFile(PrefsFile(),
                          orvo::test::OrvoFile("<key>XMPExportOptions</key><integer>8</integer>"));
    // 8 has both low bits clear, and the default would answer false, so true can only come from
    // the file. The file has to be written before anything loads the store.
    EXPECT_TRUE(CPreferences::IsXMPExportDisabled());
}

// ---- Caption import

TEST_F(HostLinkedPrefsTest, UntilSetCaptionsAreOnAndTheBackEndIsToldOnEveryCall)
{
    EXPECT_TRUE(Prefs().GetIncludeCaptionsOnImport());
    EXPECT_EQ(HT::testing::GetProperty(kCaptions), true);

    // The first read has already set the property to true. It is put back to false so that a write
    // by the second read can be seen.
    HT::testing::SetProperty(kCaptions, false); // changed elsewhere in the back-end
    EXPECT_TRUE(Prefs().GetIncludeCaptionsOnImport());
    EXPECT_EQ(HT::testing::GetProperty(kCaptions), true) << "the second call wrote no value";
    bool stored = false;
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_IncludeCaptionsOnImport, stored))
        << "the store's key stays missing";
}

TEST_F(HostLinkedPrefsTest, OnceSetTheStoreAnswersAndTheBackEndIsLeftAlone)
{
    Prefs().SetIncludeCaptionsOnImport(false);
    EXPECT_EQ(HT::testing::GetProperty(kCaptions), false);

    // The back-end now holds the opposite of the store, so the two checks below show both whose
    // value is returned and that the read writes nothing.
    HT::testing::SetProperty(kCaptions, true);
    EXPECT_FALSE(Prefs().GetIncludeCaptionsOnImport());
    EXPECT_EQ(HT::testing::GetProperty(kCaptions), true);

    // Shutting down saves the store, so the file can be checked only after this call. inFile
    // starts as true, so the false expected below must have been read from the file.
    CPreferences::Terminate();
    bool inFile = true;
    EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("IncludeCaptionsOnImport", inFile));
    EXPECT_FALSE(inFile);
    HT::testing::SetHasPropertiesInterface(false); // the store's value needs no back-end
    EXPECT_FALSE(Prefs().GetIncludeCaptionsOnImport());
}

TEST_F(HostLinkedPrefsTest, AReadOnlyPropertyIsLeftAndWarnsWhileTheStoreTakesTheValue)
{
    // The property starts with the opposite of the value set below, so an overwrite in spite of
    // the read-only mark would show.
    HT::testing::SetProperty(kCaptions, false);
    HT::testing::SetPropertyReadOnly(kCaptions, true);
    Prefs().SetIncludeCaptionsOnImport(true);

    EXPECT_EQ(HT::testing::GetProperty(kCaptions), false);
    const auto messages = vyrcore::testing::DrainUIThreadMessages();
    // A fatal check, because messages[0] is used next. It also proves that the refused write warns
    // once, not repeatedly.
    ASSERT_EQ(messages.size(), 1u);
    const auto* warning =
        dynamic_cast<const HT::OverrideReadOnlyPropertyWarningMessage*>(messages[0].get());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->GetPropertyKey(), kCaptions);
    bool stored = false;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_IncludeCaptionsOnImport, stored));
    EXPECT_TRUE(stored);
    EXPECT_TRUE(Prefs().GetIncludeCaptionsOnImport());
}

TEST_F(HostLinkedPrefsTest, ABackEndWithoutPropertiesRaisesAndTheStoreStaysAsItWas)
{
    HT::testing::SetHasPropertiesInterface(false);
    AssertCapture capture;
    // With no key in the store, even a read has to reach the back-end, and so it raises just as
    // the setter does.
    EXPECT_THROW(Prefs().GetIncludeCaptionsOnImport(), vyrcore::classref::NullInterfaceException);
    EXPECT_THROW(Prefs().SetIncludeCaptionsOnImport(false),
                 vyrcore::classref::NullInterfaceException);
    // One entry for each of the two calls above; both fail on the same null interface check.
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mIPtr != NULL", "mIPtr != NULL"}));
    bool stored = true;
    // The setter must tell the back-end before it stores. In the other order the exception would
    // leave a value in the store that the back-end never received.
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_IncludeCaptionsOnImport, stored))
        << "stored although the back-end was not told";
}

TEST_F(HostLinkedPrefsTest, AfterClearPreferencesTheReadsAnswerAsForTheDefaults)
{
    vyrcore::config::SetClientPrefsDir(CPreferences::GetSystemPrefsDir().FullPath());
    Prefs().SetIncludeCaptionsOnImport(false);
    // Both values set here are the opposite of the defaults, so the answers after clearing cannot
    // be left over from them.
    Prefs().SetPref(kPrefKey_XMPExportOptions, std::uint32_t(0));
    ASSERT_EQ(Prefs().ClearPreferences(), 0);
    // Set after the clearing, so that the true expected below must have been written by the
    // caption read.
    HT::testing::SetProperty(kCaptions, false);

    AssertCapture capture;
    EXPECT_TRUE(Prefs().GetIncludeCaptionsOnImport());
    EXPECT_EQ(HT::testing::GetProperty(kCaptions), true);
    EXPECT_FALSE(CPreferences::IsXMPExportDisabled());
    // The two reads still answer, but leave two reports between them that the property list is
    // gone. The capture starts after ClearPreferences, so it holds only what the reads report.
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mOrvoPropList", "mOrvoPropList"}));
}

// ---- The current project

TEST_F(HostLinkedPrefsTest, TheProjectPathReachesTheBackEndAndIsNotStored)
{
    // The umlaut and the en dash would not survive a conversion to plain ASCII on the way to the
    // back-end.
    CPreferences::SetCurrentProjectPath(u"/Users/ann/Projekte/S\u00fcd \u2013 Schnitt.prproj");
    EXPECT_EQ(HT::testing::GetCurrentProjectPath(),
              u"/Users/ann/Projekte/S\u00fcd \u2013 Schnitt.prproj");
    // An empty path is passed on like any other and replaces the earlier one.
    CPreferences::SetCurrentProjectPath(u"");
    EXPECT_EQ(HT::testing::GetCurrentProjectPath(), u"");
    CPreferences::Terminate();
    // Terminate would have saved a changed store, so the absence of a file shows that the path
    // never entered it.
    EXPECT_FALSE(fs::exists(PrefsFile())) << "the store changed";
}

TEST_F(HostLinkedPrefsTest, ABackEndWithoutPreferencesRaisesForTheProjectPath)
{
    // Gives the back-end a known path first, so that the last check can tell a refused call from
    // one that cleared or replaced the path.
    CPreferences::SetCurrentProjectPath(u"/p/one.prproj");
    HT::testing::SetHasPreferencesInterface(false);
    AssertCapture capture;
    EXPECT_THROW(CPreferences::SetCurrentProjectPath(u"/p/two.prproj"),
                 vyrcore::classref::NullInterfaceException);
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mIPtr != NULL"}));
    EXPECT_EQ(HT::testing::GetCurrentProjectPath(), u"/p/one.prproj");
}
