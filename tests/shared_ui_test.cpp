// The shared drawing surface and the divider colour.
#include <unistd.h>

#include <cstdlib>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppUtils.h"
#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "TestSupport.h"
#include "hubra/app.h"
#include "hubra/testing/app.h"
#include "vyrui/testing/vyrui.h"
#include "vyrui/theme.h"
#include "vyrworkspace/testing/workspace.h"

namespace
{
using namespace Orvo::foundation::AppUtils::SharedUIUtils;
using orvo::test::AssertCapture;
using Strings = std::vector<std::string>;

// Follows app, workspace and main window with no null check, so call it only while all three are
// in place. The mend step of NoMainWindow goes through the workspace instead, because the window
// cannot be reached this way until it has run.
vyrworkspace::workspace::OS_TopLevelWindow& MainWindow()
{
    return *hubra::app::App::GetApp()->GetWorkspace()->GetMainTopLevelWindow();
}

// A supplier that cannot make surfaces (out of memory, say).
class NoSurfaceSupplier final : public vyrui::pictor::SupplierInterface
{
public:
    vyrui::pictor::SurfaceInterface* NewOffscreenSurface(int, int, int) override { return nullptr; }
};

// Equal pointers from two calls show that the first Pictor is kept. The live counts of 1 add that
// no spare Pictor or surface was made along the way.
TEST(SharedPictor, IsMadeOnceOnAOnePixelSurfaceOfTheMainWindowsSupplier)
{
    AssertCapture reports;
    vyrui::pictor::Pictor* pictor = GetSharedPictor();
    ASSERT_NE(nullptr, pictor);
    EXPECT_EQ(pictor, GetSharedPictor());
    EXPECT_EQ(MainWindow().GetDrawSupplier(), pictor->GetSupplier());
    ASSERT_NE(nullptr, pictor->GetSurface());
    EXPECT_EQ(1, pictor->GetSurface()->GetWidth());
    EXPECT_EQ(1, pictor->GetSurface()->GetHeight());
    EXPECT_EQ(1, vyrui::testing::LivePictorCount());
    EXPECT_EQ(1, vyrui::testing::LiveSurfaceCount());
    EXPECT_EQ(0u, reports.Count());
}

TEST(SharedPictor, ReleaseDeletesPictorThenSurfaceAndTheNextCallMakesAFreshPair)
{
    AssertCapture reports;
    ASSERT_NE(nullptr, GetSharedPictor());

    ReleaseSharedPictor();
    // A surface deleted while its Pictor was still bound would have been reported.
    EXPECT_EQ(0u, reports.Count());
    EXPECT_EQ(0, vyrui::testing::LivePictorCount());
    EXPECT_EQ(0, vyrui::testing::LiveSurfaceCount());

    vyrui::pictor::Pictor* fresh = GetSharedPictor();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1, vyrui::testing::LivePictorCount());
    EXPECT_EQ(1, vyrui::testing::LiveSurfaceCount());
    // The fresh Pictor draws on its own live surface.
    fresh->Clear({10, 20, 30, 255});
    EXPECT_EQ((vyrui::pictor::ColorRGBA{10, 20, 30, 255}), fresh->GetSurface()->GetPixel(0, 0));

    // The second release in a row finds nothing held and must be harmless, with no report and no
    // count below 0.
    ReleaseSharedPictor();
    ReleaseSharedPictor();
    EXPECT_EQ(0, vyrui::testing::LivePictorCount());
    EXPECT_EQ(0u, reports.Count());
}

// The first release may still free a pair left by an earlier test in the process; the second is
// sure to find none. The last line shows that an empty release does not block a later creation.
TEST(SharedPictor, ReleaseWithNothingHeldDoesNothing)
{
    AssertCapture reports;
    ReleaseSharedPictor();
    ReleaseSharedPictor();
    EXPECT_EQ(0u, reports.Count());
    EXPECT_NE(nullptr, GetSharedPictor());
}

// One broken link on the way to the shared Pictor. The steps are plain function pointers, so their
// lambdas capture nothing and can only change state reachable from globals.
struct MissingCase
{
    const char* name;
    void (*breakIt)();
    void (*mendIt)();
    // The failed conditions in the order they are reported. The whole list is compared, so an
    // extra, absent or swapped report fails the test.
    Strings reports;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const MissingCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

// Has static storage so that the captureless lambdas below can name it and the window's pointer to
// it stays valid after they return.
NoSurfaceSupplier sNoSurfaceSupplier;

// Ordered along the chain: app, workspace, window, supplier, surface. Each case expects two
// reports, the first link found missing and then the null Pictor. With no application, for
// example, "app" is reported but "workspace" is not, so the walk must stop at the first gap.
const MissingCase kMissingCases[] = {
    {"NoApplication", [] { hubra::testing::SetAppMissing(true); },
     [] { hubra::testing::SetAppMissing(false); }, Strings{"app", "sSharedPictor.get()"}},
    {"NoWorkspace", [] { hubra::testing::SetWorkspaceMissing(true); },
     [] { hubra::testing::SetWorkspaceMissing(false); },
     Strings{"workspace", "sSharedPictor.get()"}},
    {"NoMainWindow",
     []
     {
         vyrworkspace::testing::SetMainTopLevelWindowMissing(
             *hubra::app::App::GetApp()->GetWorkspace(), true);
     },
     []
     {
         vyrworkspace::testing::SetMainTopLevelWindowMissing(
             *hubra::app::App::GetApp()->GetWorkspace(), false);
     },
     Strings{"mainWindow", "sSharedPictor.get()"}},
    {"NoSupplier", [] { vyrworkspace::testing::SetDrawSupplier(MainWindow(), nullptr); },
     [] { vyrworkspace::testing::RestoreDrawSupplier(MainWindow()); },
     Strings{"drawSupplier", "sSharedPictor.get()"}},
    {"NoSurface", [] { vyrworkspace::testing::SetDrawSupplier(MainWindow(), &sNoSurfaceSupplier); },
     [] { vyrworkspace::testing::RestoreDrawSupplier(MainWindow()); },
     Strings{"sSharedSurface.get()", "sSharedPictor.get()"}},
};

class SharedPictorMissing : public testing::TestWithParam<MissingCase>
{
};

// Expects to start with no pair held, as the null result and the live counts of 0 depend on it.
TEST_P(SharedPictorMissing, IsNullWithItsReportsAndTheNextCallTriesAgain)
{
    // Runs before the capture is set up, so the list compared below holds just what
    // GetSharedPictor reports.
    GetParam().breakIt();
    AssertCapture reports;

    EXPECT_EQ(nullptr, GetSharedPictor());
    EXPECT_EQ(GetParam().reports, reports.Conditions());
    for (const auto& report : reports.Reports())
        EXPECT_EQ("", report.message);
    // A failure must leave no half-made pair. In the NoSurface case this means that no Pictor
    // stays alive without its surface.
    EXPECT_EQ(0, vyrui::testing::LivePictorCount());
    EXPECT_EQ(0, vyrui::testing::LiveSurfaceCount());

    // Still missing: reported again, not cached as a failure or a success.
    reports.Clear();
    EXPECT_EQ(nullptr, GetSharedPictor());
    EXPECT_EQ(GetParam().reports, reports.Conditions());

    // The checks above are EXPECT, not ASSERT, so a failed one still lets the test get here.
    // Returning early would leave the link broken for the tests that follow.
    GetParam().mendIt();
    reports.Clear();
    EXPECT_NE(nullptr, GetSharedPictor());
    EXPECT_EQ(0u, reports.Count());
}

// The case name becomes the end of the test's name, as in
// Links/SharedPictorMissing.IsNullWithItsReportsAndTheNextCallTriesAgain/NoSurface. GoogleTest
// needs these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Links, SharedPictorMissing, testing::ValuesIn(kMissingCases),
                         [](const testing::TestParamInfo<MissingCase>& inInfo)
                         { return std::string(inInfo.param.name); });

// Initialize and Terminate are counted: after two of the first, one Terminate must leave the
// Pictor alive and the second must release it with its surface.
TEST(SharedPictor, LastTerminateReleasesIt)
{
    Orvo::foundation::InitVYRCore();
    Orvo::foundation::Initialize();
    Orvo::foundation::Initialize();
    ASSERT_NE(nullptr, GetSharedPictor());

    Orvo::foundation::Terminate();
    EXPECT_EQ(1, vyrui::testing::LivePictorCount());

    Orvo::foundation::Terminate();
    EXPECT_EQ(0, vyrui::testing::LivePictorCount());
    EXPECT_EQ(0, vyrui::testing::LiveSurfaceCount());
}

// A surface that ends the process with status 3 when it is deleted under a bound Pictor. It
// checks for itself, without the assertion service, whose state may already be gone at exit.
class ExitCheckingSurface final : public vyrui::pictor::SurfaceInterface
{
public:
    ~ExitCheckingSurface() override
    {
        // _exit ends the process at once with status 3. Calling std::exit here would be undefined,
        // since this destructor may itself be running inside std::exit.
        if (BoundPictorCount() != 0)
            _exit(3);
    }
    int GetWidth() const override { return 1; }
    int GetHeight() const override { return 1; }
    void Fill(const vyrui::pictor::ColorRGBA&) override {}
    vyrui::pictor::ColorRGBA GetPixel(int, int) const override { return {}; }
};

class ExitCheckingSupplier final : public vyrui::pictor::SupplierInterface
{
public:
    vyrui::pictor::SurfaceInterface* NewOffscreenSurface(int, int, int) override
    {
        return new ExitCheckingSurface;
    }
};

// EXPECT_EXIT runs the block in a child process, so neither the supplier nor the held pair reaches
// the other tests. Status 4 means that no Pictor was made, 3 that the surface went first, and 0
// that the exit passed without either.
TEST(SharedPictor, StillHeldAtExitIsDeletedBeforeItsSurface)
{
    EXPECT_EXIT(
        {
            // Never deleted: the window uses it until the very end.
            vyrworkspace::testing::SetDrawSupplier(MainWindow(), new ExitCheckingSupplier);
            if (GetSharedPictor() == nullptr)
                _exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DividerColor, IsColor4000000OfTheDefaultTheme)
{
    const vyrui::ui::ThemeRef theme =
        vyrui::ui::Theme::GetTheme(vyrui::ui::GetDefaultThemeName(), false);
    // Checked first, so that the comparison is never made for a colour the theme lacks.
    ASSERT_TRUE(theme->HasColor(4000000));
    EXPECT_EQ(theme->GetColor(4000000), GetOrvoDividerColor());
}

TEST(DividerColor, FollowsAChangeOfTheDefaultTheme)
{
    AssertCapture reports;
    const vyrui::pictor::ColorRGBA before = GetOrvoDividerColor();
    // Picks a theme that differs from the current default: "Light" gives "Dark", and any other
    // default gives "Light".
    const vyrui::ui::ImmutableString other =
        vyrui::ui::GetDefaultThemeName() == vyrui::ui::ImmutableString("Light") ? "Dark" : "Light";
    const vyrui::pictor::ColorRGBA expected =
        vyrui::ui::Theme::GetTheme(other, false)->GetColor(4000000);
    // If both themes had the same divider colour, a value remembered from the first call would
    // pass the last comparison unnoticed.
    ASSERT_NE(before, expected);

    vyrui::testing::SetDefaultThemeName(other);
    EXPECT_EQ(expected, GetOrvoDividerColor());
    EXPECT_EQ(0u, reports.Count());
}
} // namespace
