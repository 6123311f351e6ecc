// Tests of the preference store: where its files lie in a test's home, small property-list
// files to put there, and the fixture that gives each case a store of its own.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HT/testing/HT.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/proplist.h"

namespace orvo::test
{
// The preferences folder of a store whose company name is "Corvane".
inline std::filesystem::path PrefsDir()
{
    return TestHome() / "Documents" / "Corvane" / "Orvo Encoder" / "15.0";
}

// "OrvoPrefs.xml" of inUser, or of no user.
inline std::filesystem::path PrefsFile(const std::string& inUser = "")
{
    return inUser.empty() ? PrefsDir() / "OrvoPrefs.xml" : PrefsDir() / inUser / "OrvoPrefs.xml";
}

// A property-list document whose root dict holds inRootBody.
inline std::string Plist(const std::string& inRootBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           inRootBody + "</dict></plist>\n";
}

// A preference file whose "Orvo" list holds inOrvoBody.
inline std::string OrvoFile(const std::string& inOrvoBody)
{
    return Plist("<key>Orvo</key><dict>" + inOrvoBody + "</dict>");
}

// Writes inBytes to inPath, making the folders on the way.
inline void WriteFile(const std::filesystem::path& inPath, const std::string& inBytes)
{
    std::filesystem::create_directories(inPath.parent_path());
    WriteFileBytes(inPath, inBytes);
}

// Cloud-account settings that name inUser the current user.
inline void WriteNuvoUser(const std::string& inUser)
{
    WriteFile(PrefsDir() / "OrvoNuvoprefs",
              Plist("<key>NuvoDataListKey</key><dict><key>CurrentNuvoUserKey</key><string>" +
                    inUser + "</string></dict>"));
}

inline vyrcore::proplist::PropList ReadList(const std::filesystem::path& inPath)
{
    vyrcore::proplist::PropList list;
    vyrcore::proplist::utils::LoadPropList(U16(inPath.string()), list, true);
    return list;
}

// The "Orvo" list of a preference file; empty when it has none.
inline vyrcore::proplist::PropList ReadOrvo(const std::filesystem::path& inPath)
{
    const vyrcore::proplist::PropList root = ReadList(inPath);
    const vyrcore::proplist::PropList* orvo = root.GetSubList("Orvo");
    return orvo != nullptr ? *orvo : vyrcore::proplist::PropList();
}

inline Orvo::foundation::CPreferences& Prefs()
{
    return *Orvo::foundation::CPreferences::GetInstance();
}

// The company "Corvane" (so that the preferences folder is PrefsDir()) and a fresh back-end
// for each case; the store is destroyed, saving what changed, after it.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vyrcore::config::SetCompanyName(u"Corvane");
        HT::testing::Reset();
    }
    void TearDown() override { Orvo::foundation::CPreferences::Terminate(); }
};
} // namespace orvo::test
