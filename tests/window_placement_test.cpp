// Window placement: the three window rectangles and the main window's layout in the "Orvo"
// list, their defaults, what a partly stored rectangle yields, and their way through the
// preference file and a restart.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "HT/testing/HT.h"
#include "Preferences.h"
#include "PrefsSupport.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrworkspace/testing/workspace.h"

using namespace Orvo::foundation;
using orvo::test::OrvoFile;
using orvo::test::Prefs;
using orvo::test::PrefsDir;
using orvo::test::PrefsFile;
using orvo::test::ReadOrvo;
using orvo::test::WriteFile;
namespace fs = std::filesystem;
namespace workspace = vyrworkspace::workspace;

namespace
{
// The defaulted comparison checks the four edges one by one and requires no order between them, so
// inverted rectangles can be compared as well.
struct Rect
{
    int left, top, right, bottom;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Lets GoogleTest print the edges when a comparison fails. It is found by argument-dependent
// lookup, so it belongs in the namespace of Rect.
std::ostream& operator<<(std::ostream& ioStream, const Rect& inRect)
{
    return ioStream << "{" << inRect.left << ", " << inRect.top << ", " << inRect.right << ", "
                    << inRect.bottom << "}";
}

// One of the three windows, by its accessors and its sub-list.
struct Window
{
    const char* subList;
    // Getter and setter both take left, top, right, bottom in that order. The getter writes
    // through its references, which lets one table of cases drive all three windows.
    bool (CPreferences::*get)(int&, int&, int&, int&);
    bool (CPreferences::*set)(int, int, int, int);
};

const Window kMain{"WindowPos", &CPreferences::GetWindowPos, &CPreferences::SetWindowPos};
const Window kSettings{"SettingsWindowPos", &CPreferences::GetSettingsWindowPos,
                       &CPreferences::SetSettingsWindowPos};
const Window kMetadata{"MetadataWindowPos", &CPreferences::GetMetadataWindowPos,
                       &CPreferences::SetMetadataWindowPos};

// What the getter yields when it starts from the caller's values inStart.
struct Got
{
    // The getter's return value, kept apart from the rectangle because the edges may have been
    // filled with defaults even when this is false.
    bool found;
    Rect rect;
};

// The default start of -7 on each edge marks what the getter left alone: an edge that is still -7
// afterwards received neither a stored value nor a default.
Got Get(const Window& inWindow, Rect inStart = {-7, -7, -7, -7})
{
    Rect r = inStart;
    // The parentheses around the member access are required, since a call binds more tightly than
    // the pointer-to-member operator.
    const bool found = (Prefs().*inWindow.get)(r.left, r.top, r.right, r.bottom);
    return {found, r};
}

bool Set(const Window& inWindow, const Rect& inRect)
{
    return (Prefs().*inWindow.set)(inRect.left, inRect.top, inRect.right, inRect.bottom);
}

// The rectangle stored in the file's sub-list inSubList; -1 for a missing entry.
Rect RectInFile(const std::string& inSubList)
{
    // Reads the file and not the running preferences, so the tests end CPreferences before calling
    // this. The list must also outlive the sub-list pointer taken from it.
    const vyrcore::proplist::PropList orvo = ReadOrvo(PrefsFile());
    const vyrcore::proplist::PropList* rect = orvo.GetSubList(inSubList);
    Rect r{-1, -1, -1, -1};
    if (rect != nullptr)
    {
        rect->GetValue("Left", r.left);
        rect->GetValue("Top", r.top);
        rect->GetValue("Right", r.right);
        rect->GetValue("Bottom", r.bottom);
    }
    return r;
}

std::vector<workspace::Panel> SomePanels()
{
    // Mixes shown and hidden panels, a zero size and names with spaces, so a round trip covers
    // more than the simplest layout.
    return {{"Queue", 420, true}, {"Media Browser", 0, false}, {"Preset Browser", 310, true}};
}

class WindowPlacementTest : public orvo::test::StoreTest
{
};
} // namespace

TEST_F(WindowPlacementTest, AFreshStoreYieldsTheDefaultsOrTheCallersValues)
{
    struct Case
    {
        const Window& window;
        Rect expected;
    };
    // The main and settings windows have built-in defaults. The metadata window has none, so its
    // getter leaves the caller's values as they were. In all three cases the result is false,
    // which means that nothing was stored and not that the rectangle is unusable.
    const Case kCases[] = {
        {kMain, {100, 100, 909, 735}},
        {kSettings, {0, 0, 1151, 686}},
        {kMetadata, {-7, -7, -7, -7}},
    };
    for (const Case& c : kCases)
    {
        const Got got = Get(c.window);
        EXPECT_FALSE(got.found) << c.window.subList;
        EXPECT_EQ(got.rect, c.expected) << c.window.subList;
    }
    // Ending the store gives it the chance to write, so a missing file afterwards shows that
    // reading defaults did not store them.
    CPreferences::Terminate();
    EXPECT_FALSE(fs::exists(PrefsFile())) << "a getter changed the store";
}

TEST_F(WindowPlacementTest, RectanglesAreStoredAsGivenAndComeBackAfterARestart)
{
    struct Case
    {
        const Window& window;
        Rect rect;
    };
    // The setters do not order, clamp or reject edges: negative positions, right before left and
    // the extremes of int must come back exactly as given.
    const Case kCases[] = {
        {kMain, {10, 20, 30, 40}},
        {kSettings, {-1920, -50, -1100, 600}}, // a screen left of the main one
        {kMetadata, {500, 400, 100, 90}},      // right and bottom before left and top
        {kMain, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}},
    };
    for (const Case& c : kCases)
    {
        ASSERT_TRUE(Set(c.window, c.rect)) << c.window.subList;
        const Got now = Get(c.window);
        EXPECT_TRUE(now.found);
        EXPECT_EQ(now.rect, c.rect) << c.window.subList;

        // After this, the rectangle is checked twice: directly in the file, and through a getter
        // that has to start from the file again.
        CPreferences::Terminate();
        EXPECT_EQ(RectInFile(c.window.subList), c.rect) << c.window.subList;
        const Got later = Get(c.window);
        EXPECT_TRUE(later.found);
        EXPECT_EQ(later.rect, c.rect) << c.window.subList;
    }
    // The windows do not share their sub-lists.
    EXPECT_EQ(Get(kSettings).rect, (Rect{-1920, -50, -1100, 600}));
    EXPECT_EQ(Get(kMetadata).rect, (Rect{500, 400, 100, 90}));
}

TEST_F(WindowPlacementTest, APartlyStoredRectangleFillsOnlyWhatItHolds)
{
    struct Case
    {
        const char* name;
        const Window& window;
        std::string subListBody; // the sub-list's entries in the file; null: no dict at all
        bool found;
        Rect expected;
    };
    // Each stored edge replaces its default and the others keep theirs, so OnlyLeft turns 100,
    // 100, 909, 735 into 5, 100, 909, 735. An existing sub-list counts as found even when it is
    // empty. A value of the wrong type is passed over, and so is one that does not fit: 4294967296
    // is 2 to the 32nd and would become 0 if cut to 32 bits, but the default 1151 stays.
    const Case kCases[] = {
        {"OnlyLeft", kMain, "<key>Left</key><integer>5</integer>", true, {5, 100, 909, 735}},
        {"OnlyBottom", kSettings, "<key>Bottom</key><integer>-3</integer>", true, {0, 0, 1151, -3}},
        {"OnlyTopNoDefaults",
         kMetadata,
         "<key>Top</key><integer>8</integer>",
         true,
         {-7, 8, -7, -7}},
        {"Empty", kMain, "", true, {100, 100, 909, 735}},
        {"MistypedRight",
         kMain,
         "<key>Left</key><integer>1</integer><key>Right</key><string>9</string>",
         true,
         {1, 100, 909, 735}},
        {"BeyondThirtyTwoBits",
         kSettings,
         "<key>Right</key><integer>4294967296</integer>",
         true,
         {0, 0, 1151, 686}},
    };
    for (const Case& c : kCases)
    {
        // Must come before the write, so that the next Get reads the new file and not values kept
        // from the previous case.
        CPreferences::Terminate();
        WriteFile(PrefsFile(), OrvoFile(std::string("<key>") + c.window.subList + "</key><dict>" +
                                        c.subListBody + "</dict>"));
        const Got got = Get(c.window);
        EXPECT_EQ(got.found, c.found) << c.name;
        EXPECT_EQ(got.rect, c.expected) << c.name;
    }
}

// A string under the sub-list's key is treated like a missing sub-list: the result is false and
// the defaults apply. The setter must then put a real sub-list in its place, or the edges would
// have nowhere to go.
TEST_F(WindowPlacementTest, AValueInPlaceOfTheSubListIsNoRectangleAndASetterReplacesIt)
{
    WriteFile(PrefsFile(), OrvoFile("<key>WindowPos</key><string>100,100</string>"));
    const Got before = Get(kMain);
    EXPECT_FALSE(before.found);
    EXPECT_EQ(before.rect, (Rect{100, 100, 909, 735}));

    ASSERT_TRUE(Set(kMain, {1, 2, 3, 4}));
    CPreferences::Terminate();
    EXPECT_EQ(RectInFile("WindowPos"), (Rect{1, 2, 3, 4}));
}

TEST_F(WindowPlacementTest, MainWindowStateIsNotAskedForWhileNothingIsStored)
{
    workspace::OS_TopLevelWindow window;
    ASSERT_TRUE(window.SetPanels(SomePanels()));
    EXPECT_FALSE(Prefs().GetMainWindowState(window));
    // With nothing stored, the getter returns false without calling the window's restore function
    // at all, so the window keeps its panels.
    EXPECT_EQ(vyrworkspace::testing::RestoreWindowStateDataCount(), 0u);
    EXPECT_EQ(window.GetPanels(), SomePanels());
    CPreferences::Terminate();
    EXPECT_FALSE(fs::exists(PrefsFile())) << "the getter changed the store";
}

TEST_F(WindowPlacementTest, MainWindowStateSurvivesASaveAndARestart)
{
    {
        // The inner block destroys this window before anything is restored, so the later checks
        // depend on the stored state alone.
        workspace::OS_TopLevelWindow window;
        ASSERT_TRUE(window.SetPanels(SomePanels()));
        window.SetMaximized(true);
        EXPECT_TRUE(Prefs().SetMainWindowState(window));
        EXPECT_EQ(vyrworkspace::testing::SaveWindowStateDataCount(), 1u);
    }
    CPreferences::Terminate();
    const vyrcore::proplist::PropList orvo = ReadOrvo(PrefsFile());
    // Looks into the file itself, which separates a state that was never saved from one that is
    // saved but not restored.
    ASSERT_NE(orvo.GetSubList("MainWindowState"), nullptr) << "not in the saved file";

    workspace::OS_TopLevelWindow restored;
    EXPECT_TRUE(Prefs().GetMainWindowState(restored));
    EXPECT_EQ(restored.GetPanels(), SomePanels());
    EXPECT_TRUE(restored.IsMaximized());

    // A later, smaller layout replaces the stored one whole.
    ASSERT_TRUE(restored.SetPanels({{"Queue", 90, false}}));
    restored.SetMaximized(false);
    EXPECT_TRUE(Prefs().SetMainWindowState(restored));
    CPreferences::Terminate();
    // A new window, so its single panel must come from the store. Three panels were stored before,
    // and none of the extra ones may survive the second save.
    workspace::OS_TopLevelWindow again;
    EXPECT_TRUE(Prefs().GetMainWindowState(again));
    EXPECT_EQ(again.GetPanels(), (std::vector<workspace::Panel>{{"Queue", 90, false}}));
    EXPECT_FALSE(again.IsMaximized());
}

// The stored state promises two panels but holds one. Here the window is asked, as the count of 1
// shows, and its refusal becomes the getter's result. The stored Maximized flag is true, yet the
// window stays as it was.
TEST_F(WindowPlacementTest, AStoredStateTheWindowCannotUseGivesTheWindowsAnswer)
{
    WriteFile(PrefsFile(),
              OrvoFile("<key>MainWindowState</key><dict><key>Version</key><integer>1</integer>"
                       "<key>Maximized</key><true/><key>PanelCount</key><integer>2</integer>"
                       "<key>Panel 0</key><dict><key>Name</key><string>Queue</string>"
                       "<key>Size</key><integer>3</integer><key>Shown</key><true/></dict>"
                       "</dict>"));
    workspace::OS_TopLevelWindow window;
    ASSERT_TRUE(window.SetPanels(SomePanels()));
    EXPECT_FALSE(Prefs().GetMainWindowState(window)) << "the second panel is missing";
    EXPECT_EQ(vyrworkspace::testing::RestoreWindowStateDataCount(), 1u);
    EXPECT_EQ(window.GetPanels(), SomePanels());
    EXPECT_FALSE(window.IsMaximized());
}

TEST_F(WindowPlacementTest, AfterClearPreferencesTheSettersMakeANewOrvoListThatIsSaved)
{
    vyrcore::config::SetClientPrefsDir(CPreferences::GetSystemPrefsDir().FullPath());
    ASSERT_TRUE(Set(kMain, {1, 1, 2, 2}));
    // Saves once, so that ClearPreferences has a stored rectangle to discard.
    Prefs().SaveCurrentPrefs();
    ASSERT_EQ(Prefs().ClearPreferences(), 0);
    ASSERT_FALSE(fs::exists(PrefsDir()));

    // Reading finds no list and makes none.
    const Got cleared = Get(kMain);
    EXPECT_FALSE(cleared.found);
    EXPECT_EQ(cleared.rect, (Rect{100, 100, 909, 735}));
    workspace::OS_TopLevelWindow window;
    EXPECT_FALSE(Prefs().GetMainWindowState(window));
    // An explicit save after the two getters: had either of them created a list, this would write
    // it out and bring the folder back.
    Prefs().SaveCurrentPrefs();
    EXPECT_FALSE(fs::exists(PrefsDir())) << "a getter brought the list back";

    // With no list left, the first setter has to create one, and the window state set below must
    // join that same list.
    EXPECT_TRUE(Set(kMetadata, {3, 4, 5, 6}));
    ASSERT_TRUE(window.SetPanels(SomePanels()));
    EXPECT_TRUE(Prefs().SetMainWindowState(window));
    EXPECT_EQ(Get(kMetadata).rect, (Rect{3, 4, 5, 6}));
    CPreferences::Terminate();

    const vyrcore::proplist::PropList orvo = ReadOrvo(PrefsFile());
    // WindowPos was set before the reset and must not reappear, so the comparison covers the
    // complete set of keys and not just the two expected ones.
    EXPECT_EQ(orvo.Keys(),
              (std::vector<vyrcore::UTF8String>{"MainWindowState", "MetadataWindowPos"}))
        << "only what was set after the reset";
    EXPECT_EQ(RectInFile("MetadataWindowPos"), (Rect{3, 4, 5, 6}));
}
