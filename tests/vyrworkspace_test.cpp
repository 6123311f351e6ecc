// The workspace stand-in's window layout: what a window accepts as its panels, the form in
// which it writes its layout into a property list, and which lists it refuses to restore from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vyrcore/proplist.h"
#include "vyrworkspace/workspace.h"

namespace
{
using vyrcore::proplist::PropList;
using vyrworkspace::workspace::OS_TopLevelWindow;
using vyrworkspace::workspace::Panel;
using vyrworkspace::workspace::TopLevelWindow;

// Pairs a shown panel that has a size with a hidden one of size 0, so both values of the flag and
// the smallest accepted size take part in the round trip.
const std::vector<Panel> kLayout = {{"Queue", 420, true}, {"Effects", 0, false}};

// The layout kLayout, maximised, as SaveWindowStateData writes it.
PropList SavedLayout()
{
    OS_TopLevelWindow window;
    EXPECT_TRUE(window.SetPanels(kLayout));
    // A new window is not maximised, so setting the flag lets the tests tell a restored value from
    // the default.
    window.SetMaximized(true);
    PropList state;
    OS_TopLevelWindow::SaveWindowStateData(window, state);
    return state;
}

// The names are numbered because duplicates are refused. With distinct names and valid sizes, the
// count is the one thing SetPanels can object to.
std::vector<Panel> ManyPanels(std::size_t inCount)
{
    std::vector<Panel> panels;
    for (std::size_t i = 0; i < inCount; ++i)
        panels.push_back({"Panel" + std::to_string(i), 1, true});
    return panels;
}
} // namespace

TEST(WindowLayout, IsWrittenInItsDocumentedFormAndRestoredWhole)
{
    const PropList state = SavedLayout();
    // The expected keys stand in byte order, where the space in "Panel 0" sorts before the C of
    // "PanelCount".
    EXPECT_EQ(state.Keys(), (std::vector<vyrcore::UTF8String>{"Maximized", "Panel 0", "Panel 1",
                                                              "PanelCount", "Version"}));
    std::int32_t number = 0;
    bool flag = false;
    vyrcore::UTF16String name;
    EXPECT_TRUE(state.GetValue("Version", number));
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(state.GetValue("PanelCount", number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(state.GetValue("Maximized", flag));
    EXPECT_TRUE(flag);
    // Panels are numbered from zero, so this is the second one, Effects.
    const PropList* second = state.GetSubList("Panel 1");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetValue("Name", name));
    EXPECT_EQ(name, u"Effects");
    // The flag is still true from the Maximized check, so the false expected next must have come
    // from the list.
    EXPECT_TRUE(second->GetValue("Shown", flag));
    EXPECT_FALSE(flag);

    TopLevelWindow restored;
    EXPECT_TRUE(OS_TopLevelWindow::RestoreWindowStateData(restored, state));
    EXPECT_EQ(restored.GetPanels(), kLayout);
    EXPECT_TRUE(restored.IsMaximized());
}

// Saving an empty window over a two-panel list has to drop both panel entries as well as the
// foreign key. If they stayed, the list would hold panels its count does not cover.
TEST(WindowLayout, SavingReplacesWhateverTheListHeld)
{
    PropList state = SavedLayout();
    state.SetValue("Leftover", true);
    OS_TopLevelWindow empty;
    OS_TopLevelWindow::SaveWindowStateData(empty, state);
    EXPECT_EQ(state.Keys(),
              (std::vector<vyrcore::UTF8String>{"Maximized", "PanelCount", "Version"}));
    TopLevelWindow restored;
    // Gives the window panels first, so that ending up empty proves a stored layout of zero panels
    // is valid and is applied.
    ASSERT_TRUE(restored.SetPanels(kLayout));
    EXPECT_TRUE(OS_TopLevelWindow::RestoreWindowStateData(restored, state));
    EXPECT_TRUE(restored.GetPanels().empty());
}

TEST(WindowLayout, AListWithoutAUsableLayoutIsRefusedAndTheWindowKeepsItsOwn)
{
    struct Case
    {
        const char* name;
        // The lambdas below capture nothing, which is what lets them convert to a plain function
        // pointer.
        void (*spoil)(PropList&);
    };
    // Each row breaks one thing in an otherwise valid list. MissingPanel, for example, raises the
    // count to 3 while only "Panel 0" and "Panel 1" exist, and MaximizedMistyped shows that an
    // integer 1 does not pass for a boolean.
    const Case kCases[] = {
        {"Empty", [](PropList& s) { s.Clear(); }},
        {"NoVersion", [](PropList& s) { s.Remove("Version"); }},
        {"OtherVersion", [](PropList& s) { s.SetValue("Version", std::int32_t(2)); }},
        {"MaximizedMistyped", [](PropList& s) { s.SetValue("Maximized", std::int32_t(1)); }},
        {"NoPanelCount", [](PropList& s) { s.Remove("PanelCount"); }},
        {"NegativePanelCount", [](PropList& s) { s.SetValue("PanelCount", std::int32_t(-1)); }},
        {"HugePanelCount", [](PropList& s) { s.SetValue("PanelCount", std::int32_t(1025)); }},
        {"MissingPanel", [](PropList& s) { s.SetValue("PanelCount", std::int32_t(3)); }},
        {"PanelIsNoList", [](PropList& s) { s.SetValue("Panel 1", true); }},
        {"PanelWithoutSize", [](PropList& s) { s.GetSubList("Panel 0")->Remove("Size"); }},
        {"NegativeSize",
         [](PropList& s) { s.GetSubList("Panel 0")->SetValue("Size", std::int32_t(-5)); }},
        {"SameNameTwice", [](PropList& s) { s.GetSubList("Panel 1")->SetValue("Name", u"Queue"); }},
        {"EmptyName", [](PropList& s) { s.GetSubList("Panel 1")->SetValue("Name", u""); }},
    };
    for (const Case& c : kCases)
    {
        // Built afresh for each case, so the damage does not add up.
        PropList state = SavedLayout();
        c.spoil(state);
        TopLevelWindow window;
        const std::vector<Panel> own = {{"Mine", 1, true}};
        ASSERT_TRUE(window.SetPanels(own));
        EXPECT_FALSE(OS_TopLevelWindow::RestoreWindowStateData(window, state)) << c.name;
        EXPECT_EQ(window.GetPanels(), own) << c.name;
        // The saved list says maximised, so a false here shows that the flag was not applied
        // before the list was refused. Restoring takes the whole layout or nothing.
        EXPECT_FALSE(window.IsMaximized()) << c.name;
    }
}

// SetPanels refuses the names, sizes and duplicates that restoring refuses too, which keeps a
// window from saving a layout it could not read back. In BadUTF8, the byte C3 opens a two-byte
// sequence whose second byte never comes.
TEST(WindowLayout, PanelsThatCouldNotBeRestoredAreRefusedUpFront)
{
    struct Case
    {
        const char* name;
        std::vector<Panel> panels;
    };
    const Case kCases[] = {
        {"EmptyName", {{"", 1, true}}},
        {"BadUTF8", {{"Qu\xC3", 1, true}}},
        {"ControlCharacter", {{"Que\x01ue", 1, true}}},
        {"SameNameTwice", {{"A", 1, true}, {"A", 2, false}}},
        {"NegativeSize", {{"A", -1, true}}},
        {"TooMany", ManyPanels(TopLevelWindow::kMaxPanels + 1)},
    };
    for (const Case& c : kCases)
    {
        TopLevelWindow window;
        ASSERT_TRUE(window.SetPanels(kLayout));
        EXPECT_FALSE(window.SetPanels(c.panels)) << c.name;
        EXPECT_EQ(window.GetPanels(), kLayout) << c.name;
    }
    TopLevelWindow window;
    EXPECT_TRUE(window.SetPanels({{"\u00c9diteur", 0, true}})) << "any letters";
    // Exactly kMaxPanels is accepted and the table above refuses one more, which pins the limit
    // from both sides.
    EXPECT_TRUE(window.SetPanels(ManyPanels(TopLevelWindow::kMaxPanels)));
}
