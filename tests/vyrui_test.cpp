// The UI toolkit stand-in: off-screen surfaces and Pictors, themes and resource managers.
#include <climits>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrui/pictor.h"
#include "vyrui/resourcemanager.h"
#include "vyrui/testing/vyrui.h"
#include "vyrui/theme.h"

namespace
{
namespace fs = std::filesystem;
using orvo::test::AssertCapture;
using orvo::test::U16;
using orvo::test::WriteFileBytes;
using vyrui::pictor::ColorRGBA;

// One row of the parameterised test below: a size in points, a scale, and the pixel size expected
// back. The test branches on pixelsWide alone, so a row that expects no surface must set that
// field to 0, whatever pixelsHigh holds.
struct SurfaceCase
{
    const char* name;
    int width, height, scale;
    int pixelsWide, pixelsHigh; // 0: no surface
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SurfaceCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SurfaceCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class MemorySupplierSizes : public testing::TestWithParam<SurfaceCase>
{
};

TEST_P(MemorySupplierSizes, MakesSurfacesOfPointsTimesScaleOrNone)
{
    vyrui::pictor::MemorySupplier supplier;
    // The caller owns the surface it gets, hence the unique_ptr. It is declared after the
    // supplier, so the surface is destroyed first.
    std::unique_ptr<vyrui::pictor::SurfaceInterface> surface(
        supplier.NewOffscreenSurface(GetParam().width, GetParam().height, GetParam().scale));
    if (GetParam().pixelsWide == 0)
    {
        EXPECT_EQ(nullptr, surface);
        // The checks below dereference the surface, so a row without one has to end here.
        return;
    }
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(GetParam().pixelsWide, surface->GetWidth());
    EXPECT_EQ(GetParam().pixelsHigh, surface->GetHeight());
}

// Scaled asks for 2 by 3 points at scale 2 and expects 4 by 6 pixels. TooManyPixels comes to
// 100,000,000 pixels, which still fits an int, so that row tests a size limit and not an overflow.
// In the last row even the pixel count would not fit in 64 bits, so the limit has to be checked
// without first computing a wrapped product. The lambda turns the name field into the test's
// suffix, so names must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemorySupplierSizes,
    testing::Values(SurfaceCase{"OnePixel", 1, 1, 1, 1, 1}, SurfaceCase{"Scaled", 2, 3, 2, 4, 6},
                    SurfaceCase{"ZeroWidth", 0, 1, 1, 0, 0},
                    SurfaceCase{"NegativeHeight", 1, -1, 1, 0, 0},
                    SurfaceCase{"ZeroScale", 1, 1, 0, 0, 0},
                    SurfaceCase{"TooManyPixels", 10000, 10000, 1, 0, 0},
                    SurfaceCase{"ProductWouldOverflow", INT_MAX, INT_MAX, INT_MAX, 0, 0}),
    [](const testing::TestParamInfo<SurfaceCase>& inInfo)
    { return std::string(inInfo.param.name); });

TEST(Pictor, DrawsOnItsSurfaceAndMustGoBeforeIt)
{
    vyrui::pictor::MemorySupplier supplier;
    // Raw pointers are used here because the order of deletion is what the test controls: the
    // Pictor first, then the surface it is bound to.
    auto* surface = supplier.NewOffscreenSurface(2, 2, 1);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(ColorRGBA{}, surface->GetPixel(1, 1));
    auto* pictor = new vyrui::pictor::Pictor(&supplier, surface);
    pictor->Clear({1, 2, 3, 4});
    EXPECT_EQ((ColorRGBA{1, 2, 3, 4}), surface->GetPixel(1, 1));
    // The surface is 2 pixels wide, so x runs from 0 to 1. Reading at x = 2 yields the default
    // colour, not the colour just used for clearing.
    EXPECT_EQ(ColorRGBA{}, surface->GetPixel(2, 0)); // outside
    EXPECT_EQ(1, surface->BoundPictorCount());

    // Starts counting before the deletions, so the zero below covers the whole teardown in its
    // proper order.
    AssertCapture reports;
    delete pictor;
    EXPECT_EQ(0, surface->BoundPictorCount());
    delete surface;
    EXPECT_EQ(0u, reports.Count());
    EXPECT_EQ(0, vyrui::testing::LivePictorCount());
    EXPECT_EQ(0, vyrui::testing::LiveSurfaceCount());
}

// Holds the Pictor that the next test leaves alive. The volatile makes the compiler keep the store
// although nothing reads the pointer afterwards.
vyrui::pictor::Pictor* volatile sLeftBound = nullptr;

TEST(Pictor, SurfaceDeletedUnderABoundPictorIsReported)
{
    vyrui::pictor::MemorySupplier supplier;
    auto* surface = supplier.NewOffscreenSurface(1, 1, 1);
    // Never destroyed (destroying it would touch the deleted surface); a global keeps it
    // reachable, so leak checkers do not count it.
    sLeftBound = new vyrui::pictor::Pictor(&supplier, surface);
    // Capturing starts once the Pictor is bound, so the single report counted below comes from
    // deleting the surface.
    AssertCapture reports;
    delete surface;
    EXPECT_EQ(1u, reports.Count());
}

TEST(Themes, ShippedThemesDefineTheDividerColour)
{
    // This test sets no theme folder, unlike the ThemeData tests, so it reads the themes from
    // wherever the toolkit currently looks.
    AssertCapture reports;
    const auto dark = vyrui::ui::Theme::GetTheme("Dark", false);
    const auto light = vyrui::ui::Theme::GetTheme("Light", false);
    EXPECT_EQ(vyrui::ui::ImmutableString("Dark"), vyrui::ui::GetDefaultThemeName());
    // HasColor has to be asked as well, because GetColor also answers for an id the theme lacks,
    // with a default colour and no report.
    EXPECT_TRUE(dark->HasColor(4000000));
    EXPECT_TRUE(light->HasColor(4000000));
    EXPECT_EQ(255, dark->GetColor(4000000).alpha);
    EXPECT_NE(dark->GetColor(4000000), light->GetColor(4000000));
    EXPECT_EQ(dark, vyrui::ui::Theme::GetTheme("Dark", false)); // kept once read
    EXPECT_EQ(0u, reports.Count());
}

class ThemeData : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = orvo::test::MakeTempDir("themes");
        // Several tests load a theme named Test with reloading off, so they depend on no theme of
        // that name being kept from an earlier folder.
        vyrui::testing::SetThemeFolder(U16(mFolder.string()));
    }
    void Write(const std::string& inName, const std::string& inXML)
    {
        WriteFileBytes(mFolder / (inName + ".theme"), inXML);
    }
    fs::path mFolder;
};

// Hexadecimal 3D0901 is 4000001, one above the decimal id in the first entry, so the two spellings
// must land on neighbouring ids. Six colour digits imply an alpha of 0xFF, while eight carry the
// alpha in the last two, here 0x80.
TEST_F(ThemeData, ReadsDecimalAndHexIdsWithOpaqueOrTranslucentColours)
{
    Write("Test", R"(<theme name="Test">
  <color id="4000000" rgba="#102030"/>
  <color id="0x3D0901" rgba="#A0B0C080"/>
</theme>)");
    AssertCapture reports;
    const auto theme = vyrui::ui::Theme::GetTheme("Test", false);
    EXPECT_EQ((ColorRGBA{0x10, 0x20, 0x30, 0xFF}), theme->GetColor(4000000));
    EXPECT_EQ((ColorRGBA{0xA0, 0xB0, 0xC0, 0x80}), theme->GetColor(4000001));
    EXPECT_FALSE(theme->HasColor(4000002));
    EXPECT_EQ(ColorRGBA{}, theme->GetColor(4000002));
    EXPECT_EQ(0u, reports.Count());
}

// Five entries are bad in different ways: digits that are not hexadecimal, a missing hash sign, an
// id that is no number, five colour digits, and an id too large for 64 bits. Each costs one
// report, and reading goes on, so the valid entry after them still arrives.
TEST_F(ThemeData, MalformedEntriesAreReportedAndSkipped)
{
    Write("Test", R"(<theme>
  <color id="1" rgba="#GG0000"/>
  <color id="2" rgba="102030"/>
  <color id="x3" rgba="#102030"/>
  <color id="4" rgba="#10203"/>
  <color id="99999999999999999999999" rgba="#102030"/>
  <color id="5" rgba="#010203"/>
</theme>)");
    AssertCapture reports;
    const auto theme = vyrui::ui::Theme::GetTheme("Test", false);
    EXPECT_EQ(5u, reports.Count());
    EXPECT_EQ((ColorRGBA{1, 2, 3, 255}), theme->GetColor(5));
    // Id 3 is in the list to show that "x3" is not read as 3. The oversized id cannot be written
    // as an unsigned long, so the report count alone covers it.
    for (unsigned long id : {1ul, 2ul, 3ul, 4ul})
        EXPECT_FALSE(theme->HasColor(id)) << id;
}

TEST_F(ThemeData, NameWithoutUsableDataGivesAnEmptyThemeAndAReport)
{
    Write("Broken", "<theme><color");
    fs::create_directories(mFolder / "sub");
    // This file is well formed and defines colour 1, so the HasColor check would fail for
    // "sub/Evil" if a name could lead into a subfolder.
    WriteFileBytes(mFolder / "sub" / "Evil.theme",
                   R"(<theme><color id="1" rgba="#FFFFFF"/></theme>)");
    for (const char* name : {"Missing", "Broken", "../themes/Evil", "sub/Evil", ".hidden"})
    {
        // Created inside the loop so that the count starts from zero for each name.
        AssertCapture reports;
        const auto theme = vyrui::ui::Theme::GetTheme(name, false);
        // A failed load still hands back a theme object, so callers may use the result without a
        // null check.
        ASSERT_NE(nullptr, theme) << name;
        EXPECT_FALSE(theme->HasColor(1)) << name;
        EXPECT_EQ(1u, reports.Count()) << name;
    }
}

TEST_F(ThemeData, ReloadReplacesTheKeptThemeAndEarlierHandlesKeepTheirColours)
{
    Write("Test", R"(<theme><color id="1" rgba="#010101"/></theme>)");
    const auto before = vyrui::ui::Theme::GetTheme("Test", false);
    Write("Test", R"(<theme><color id="1" rgba="#020202"/></theme>)");
    // The file has changed, but with reloading off the kept theme is returned and the file is not
    // read again.
    EXPECT_EQ(before, vyrui::ui::Theme::GetTheme("Test", false));

    // Passing true reads the file anew and makes the result the kept theme. The object behind the
    // earlier handle is not modified, so code still holding it sees colour 1 as 1, 1, 1.
    const auto after = vyrui::ui::Theme::GetTheme("Test", true);
    EXPECT_EQ((ColorRGBA{2, 2, 2, 255}), after->GetColor(1));
    EXPECT_EQ((ColorRGBA{1, 1, 1, 255}), before->GetColor(1));
    EXPECT_EQ(after, vyrui::ui::Theme::GetTheme("Test", false));
}

// Builds a temporary resource root with the two subfolders the tests fill. Each test passes that
// root to its own OS_ResourceManager, so nothing global has to be redirected.
class ResourceFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = orvo::test::MakeTempDir("resources");
        fs::create_directories(mFolder / "layouts");
        fs::create_directories(mFolder / "strings");
    }
    void WriteLayout(const std::string& inName, const std::string& inXML)
    {
        WriteFileBytes(mFolder / "layouts" / (inName + ".xml"), inXML);
    }
    fs::path mFolder;
};

TEST_F(ResourceFolder, LoadsALayoutWithItsControlsInOrder)
{
    WriteLayout("Dialog", R"(<layout name="Dialog" width="300" height="80">
  <control id="UI_Text" kind="UI_StaticText" x="10"/>
  <control id="UI_OK" kind="UI_TextButton" text="OK"/>
</layout>)");
    vyrui::utility::OS_ResourceManager manager(U16(mFolder.string()));
    vyrui::utility::Layout layout;
    AssertCapture reports;
    ASSERT_TRUE(manager.LoadLayout("Dialog", layout));
    EXPECT_EQ("Dialog", layout.name);
    EXPECT_EQ("300", layout.attributes.at("width"));
    // Must be an ASSERT, as the lines below index into the vector.
    ASSERT_EQ(2u, layout.controls.size());
    EXPECT_EQ("UI_Text", layout.controls[0].id);
    EXPECT_EQ("UI_TextButton", layout.controls[1].kind);
    EXPECT_EQ("10", layout.controls[0].attributes.at("x"));
    // The id has its own field and is left out of the attribute map, so code that walks the
    // attributes will not meet it there.
    EXPECT_EQ(0u, layout.controls[0].attributes.count("id"));
    // FindControl returns a pointer into the layout's own vector, so it is valid only while that
    // vector stays unchanged.
    EXPECT_EQ(&layout.controls[1], layout.FindControl("UI_OK"));
    EXPECT_EQ(nullptr, layout.FindControl("UI_Cancel"));
    EXPECT_EQ(0u, reports.Count());
}

TEST_F(ResourceFolder, UnusableLayoutsAreReportedAndLeaveTheResultAlone)
{
    WriteLayout("NotXML", "<layout><control");
    WriteLayout("NoLayout", "<dialog/>");
    WriteLayout("NoKind", R"(<layout><control id="A"/></layout>)");
    WriteLayout("NoId", R"(<layout><control kind="UI_TextButton"/></layout>)");
    WriteLayout("TwiceOneId",
                R"(<layout><control id="A" kind="K"/><control id="A" kind="K"/></layout>)");
    fs::create_directories(mFolder / "layouts" / "sub");
    // This file and the next one exist, so loading "sub/Inner" or "../Outside" cannot fail merely
    // because there is nothing to read.
    WriteFileBytes(mFolder / "layouts" / "sub" / "Inner.xml", "<layout/>");
    WriteFileBytes(mFolder / "Outside.xml", "<layout/>");

    vyrui::utility::OS_ResourceManager manager(U16(mFolder.string()));
    for (const char* name : {"Missing", "NotXML", "NoLayout", "NoKind", "NoId", "TwiceOneId",
                             "sub/Inner", "../Outside", "", ".."})
    {
        vyrui::utility::Layout layout;
        // A marker that shows whether a failed load wrote to the caller's layout.
        layout.name = "untouched";
        AssertCapture reports;
        EXPECT_FALSE(manager.LoadLayout(name, layout)) << name;
        EXPECT_EQ("untouched", layout.name) << name;
        EXPECT_EQ(1u, reports.Count()) << name;
    }
}

TEST(ResourceManager, WithoutABundleFindsNothingAndSaysSo)
{
    // The cast selects the constructor that takes a bundle over the one that takes a folder path.
    vyrui::utility::OS_ResourceManager manager(static_cast<vyrcore::bundle::BundleRef>(nullptr));
    EXPECT_EQ(u"", manager.GetResourceFolder());
    vyrui::utility::Layout layout;
    AssertCapture reports;
    EXPECT_FALSE(manager.LoadLayout("Dialog", layout));
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(u"Default", manager.LoadString("$$$/Test/Key=Default"));
}

// The text after the first equals sign of a key is its default, so "Default = text" keeps its own
// equals sign. A key without one comes back whole. For "fr" there is no strings file, and the
// lookup goes straight on to English.
TEST_F(ResourceFolder, StringsFollowTheLanguageThenEnglishThenTheDefault)
{
    WriteFileBytes(mFolder / "strings" / "en.strings",
                   "$$$/Test/Both=Both in English\n$$$/Test/EnglishOnly=English only\n");
    WriteFileBytes(mFolder / "strings" / "de.strings", "$$$/Test/Both=Beides auf Deutsch\n");
    vyrui::utility::OS_ResourceManager manager(U16(mFolder.string()));

    struct Case
    {
        const char* language;
        const char* key;
        const char16_t* expected;
    };
    for (const Case& c : {Case{"en", "$$$/Test/Both=x", u"Both in English"},
                          Case{"de", "$$$/Test/Both=x", u"Beides auf Deutsch"},
                          Case{"de", "$$$/Test/EnglishOnly=x", u"English only"},
                          Case{"fr", "$$$/Test/Both=x", u"Both in English"},
                          Case{"de", "$$$/Test/Unknown=Default = text", u"Default = text"},
                          Case{"de", "$$$/Test/NoDefault", u"$$$/Test/NoDefault"}})
    {
        // The language changes after the manager was built, so LoadString has to follow the
        // current setting and not one remembered from construction.
        vyrcore::config::Localizer::Get().SetLanguage(c.language);
        EXPECT_EQ(c.expected, manager.LoadString(c.key)) << c.language << " " << c.key;
    }
}
} // namespace
