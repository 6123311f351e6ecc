// Bundles of the core library: a loaded object found from an address inside it, and its
// resource folder.
#include <dlfcn.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "vyrcore/bundle.h"
#include "vyrcore/config.h"

namespace
{
namespace fs = std::filesystem;
using orvo::test::AssertCapture;
using orvo::test::U16;
using orvo::test::U8;

const char kAnchor = 0; // an address inside this program

TEST(Bundle, RegistersTheObjectHoldingTheAddressWithItsResourceFolder)
{
    AssertCapture reports;
    vyrcore::bundle::BundleRef bundle = vyrcore::bundle::RegisterBundleContainingAddress(
        "test.program", &kAnchor, "../share/./TestProgram/");
    ASSERT_NE(nullptr, bundle);
    const fs::path program = fs::canonical("/proc/self/exe");
    EXPECT_EQ("test.program", bundle->GetIdentifier());
    EXPECT_EQ(program, U8(bundle->GetExecutablePath()));
    EXPECT_EQ((program.parent_path().parent_path() / "share" / "TestProgram").string(),
              U8(bundle->GetResourceFolder()));
    EXPECT_EQ(bundle, vyrcore::bundle::GetBundleWithIdentifier("test.program"));
    EXPECT_EQ(nullptr, vyrcore::bundle::GetBundleWithIdentifier("test.unknown"));

    // Registering again from the same object gives the same bundle, silently.
    EXPECT_EQ(bundle, vyrcore::bundle::RegisterBundleContainingAddress("test.program", &kAnchor,
                                                                       "elsewhere"));
    EXPECT_EQ(0u, reports.Count());
}

TEST(Bundle, SecondRegistrationFromAnotherObjectIsReportedAndTheFirstKept)
{
    vyrcore::bundle::BundleRef first =
        vyrcore::bundle::RegisterBundleContainingAddress("test.program", &kAnchor, "res");
    AssertCapture reports;
    // An address inside the core library's own file.
    const void* inCoreLibrary =
        reinterpret_cast<const void*>(&vyrcore::bundle::GetBundleWithIdentifier);
    Dl_info info{};
    ASSERT_NE(0, dladdr(inCoreLibrary, &info));
    ASSERT_NE(fs::canonical("/proc/self/exe"), fs::canonical(info.dli_fname));

    EXPECT_EQ(first, vyrcore::bundle::RegisterBundleContainingAddress("test.program", inCoreLibrary,
                                                                      "res"));
    EXPECT_EQ(1u, reports.Count());
}

TEST(Bundle, AddressOutsideEveryObjectGivesNoBundle)
{
    AssertCapture reports;
    EXPECT_EQ(nullptr, vyrcore::bundle::RegisterBundleContainingAddress("test.none", nullptr, "r"));
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(nullptr, vyrcore::bundle::GetBundleWithIdentifier("test.none"));
}

TEST(Bundle, RegistrationMakesTheLocaliserFindTheBundlesStrings)
{
    const fs::path resources = orvo::test::MakeTempDir("bundle");
    fs::create_directories(resources / "strings");
    orvo::test::WriteFileBytes(resources / "strings" / "en.strings",
                               "$$$/Test/Bundle/Greeting=Hello from the bundle\n");
    const char* key = "$$$/Test/Bundle/Greeting=Default";
    ASSERT_EQ(u"Default", vyrcore::config::Localizer::Get().Localize(key));

    const fs::path relative =
        fs::relative(resources, fs::canonical("/proc/self/exe").parent_path());
    ASSERT_NE(nullptr, vyrcore::bundle::RegisterBundleContainingAddress("test.strings", &kAnchor,
                                                                        relative.string()));
    EXPECT_EQ(u"Hello from the bundle", vyrcore::config::Localizer::Get().Localize(key));
}

TEST(Bundle, ToolkitRegistersItsOwnBundleWithItsThemeDataWhenLoaded)
{
    // This program uses nothing of the toolkit itself, so it loads it the way a plug-in would.
    ASSERT_NE(nullptr, dlopen(ORVO_TEST_BINARY_DIR "/lib/libOrvoAppFoundation-vyrui.so", RTLD_NOW))
        << dlerror();
    vyrcore::bundle::BundleRef toolkit =
        vyrcore::bundle::GetBundleWithIdentifier("com.corvane.vyrui");
    ASSERT_NE(nullptr, toolkit);
    EXPECT_TRUE(fs::path(U8(toolkit->GetExecutablePath())).filename().string().starts_with(
        "libOrvoAppFoundation-vyrui.so."));
    EXPECT_TRUE(fs::exists(fs::path(U8(toolkit->GetResourceFolder())) / "themes" / "Dark.theme"));
}
} // namespace
