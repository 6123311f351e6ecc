// Output file names: the choice of an output's folder and name (GenerateAutomaticFileName and
// its look-only form), the set of reserved names, and the preset's name in output paths. The
// number search is OrvoUniqueNameSearch.h, the folder listing it may use OrvoFolderListing.h.
#include "AppUtilsOutputNames.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "OrvoFolderListing.h"
#include "OrvoUniqueNameSearch.h"
#include "Preferences.h"
#include "Tarn/PathUtils.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/fileutils.h"
#include "vyrcore/paths.h"
#include "vyrcore/string.h"
#include "vyrcore/utility.h"

namespace Orvo::foundation::AppUtils::PathUtils
{
namespace
{
using UniqueName::detail::ListingShortcut;
using UniqueName::detail::MakeNumberedFilename;
using UniqueName::detail::NumberingParts;
using UniqueName::detail::SplitForNumbering;

constexpr char16_t kIllegalReplacement = u'-';

// Every reserved output path, lower-cased, once per reservation. Ordered by code units.
std::multiset<UTF16String> sNamesSet;

// The output title with the characters a file name may not hold replaced. "." and ".." would
// name a folder rather than a file, so they are replaced as a whole.
UTF16String CleanTitle(UTF16String inTitle)
{
    vyrcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(inTitle, kIllegalReplacement);
    if (inTitle == u"." || inTitle == u"..")
        std::fill(inTitle.begin(), inTitle.end(), kIllegalReplacement);
    return inTitle;
}

bool GetBoolPref(const UTF8String& inKey)
{
    bool value = false;
    CPreferences::GetInstance()->GetPref(inKey, value);
    return value;
}

// Whether inName is in use: reserved, occupied on disk (a dangling link included), or one of
// the related paths, given lower-cased.
bool NameTaken(const UTF16String& inName, const std::vector<UTF16String>& inLowerRelated)
{
    // Lower-casing is the costly part of a test: it is done only when a comparison needs it.
    std::optional<UTF16String> lower;
    const auto lowered = [&]() -> const UTF16String&
    {
        if (!lower)
            lower = vyrcore::string::ToLowerCase(inName);
        return *lower;
    };
    if (!sNamesSet.empty() && sNamesSet.contains(lowered()))
        return true;
    if (Tarn::PathUtils::ExistsOnDisk(inName, false))
        return true;
    return !inLowerRelated.empty() && std::find(inLowerRelated.begin(), inLowerRelated.end(),
                                                lowered()) != inLowerRelated.end();
}

// Whether Dir::Create would make inFolder, which does not exist, without trying: the nearest
// entry on its way up that exists (a symbolic link is followed there) must be a folder that
// this process may make folders in. Anything else there (a file, a dangling link, no access)
// makes Create fail.
bool WouldMakeFolder(const vyrcore::filesupport::Dir& inFolder)
{
    const std::optional<std::string> path = vyrcore::paths::SystemPath(inFolder.FullPath());
    if (!path || path->empty())
        return false;
    std::string existing = *path;
    struct stat st;
    while (!existing.empty() && lstat(existing.c_str(), &st) != 0)
        existing = vyrcore::paths::ParentOf(existing);
    // A relative path that nothing of exists starts in the working folder.
    const char* const nearest = existing.empty() ? "." : existing.c_str();
    return stat(nearest, &st) == 0 && S_ISDIR(st.st_mode) && access(nearest, W_OK | X_OK) == 0;
}
} // namespace

namespace UniqueName
{
OutputFolderChoice ChooseAutomaticOutputFolder(const UTF16String& inSourcePath,
                                               const UTF16String& inOutputFolder, bool inLookOnly)
{
    using vyrcore::filesupport::Dir;
    OutputFolderChoice choice;
    if (!inOutputFolder.empty())
    {
        choice.folder = Dir(inOutputFolder, vyrcore::filesupport::kStorageDefault);
        choice.from = OutputFolderChoice::From::kGiven;
        return choice;
    }

    if (GetBoolPref(kPrefKey_UseOutputFilePath))
        CPreferences::GetInstance()->GetPref(kPrefKey_OutputFilePath, choice.preferredFolder);

    choice.folder =
        vyrcore::filesupport::File(inSourcePath, vyrcore::filesupport::kStorageDefault).Parent();
    choice.from = OutputFolderChoice::From::kSource;
    if (choice.preferredFolder.empty())
        return choice;

    const Dir preferred(choice.preferredFolder, vyrcore::filesupport::kStorageDefault);
    if (preferred.Exists())
    {
        choice.folder = preferred;
        choice.from = OutputFolderChoice::From::kPreferred;
        return choice;
    }
    if (inLookOnly)
    {
        if (!WouldMakeFolder(preferred))
            return choice;
    }
    else
    {
        try
        {
            // Create raises when it cannot make the folder; what it returns does not matter.
            preferred.Create();
        }
        catch (const vyrcore::filesupport::filesystem_exception&)
        {
            // The source's folder stays the output folder.
            return choice;
        }
    }
    choice.folder = preferred;
    choice.from = OutputFolderChoice::From::kPreferred;
    choice.madePreferredFolder = true;
    return choice;
}

bool IsOutputNameTaken(const UTF16String& inName, const std::vector<UTF16String>& inRelatedPaths)
{
    std::vector<UTF16String> lowerRelated;
    lowerRelated.reserve(inRelatedPaths.size());
    for (const UTF16String& path : inRelatedPaths)
        lowerRelated.push_back(vyrcore::string::ToLowerCase(path));
    return NameTaken(inName, lowerRelated);
}
} // namespace UniqueName

namespace
{
// GenerateAutomaticFileName, making the preferred folder or, with inLookOnly, only telling
// the name it would give once the folder is made.
UTF16String GenerateName(const UTF16String& inSourcePath, const UTF16String& inExtension,
                         const std::vector<UTF16String>& inOtherExtensions,
                         const UTF16String& inOutputFolder, const UTF16String& inOutputTitle,
                         const std::vector<UTF16String>& inOtherPaths, bool inLookOnly)
{
    const vyrcore::filesupport::File source(inSourcePath, vyrcore::filesupport::kStorageDefault);
    UTF16String extension = inExtension;
    if (!extension.empty() && extension.front() != u'.')
        extension.insert(extension.begin(), u'.');

    const vyrcore::filesupport::Dir folder =
        UniqueName::ChooseAutomaticOutputFolder(inSourcePath, inOutputFolder, inLookOnly).folder;
    const UTF16String title = CleanTitle(inOutputTitle.empty() ? source.GetTitle() : inOutputTitle);


    const UTF16String folderPath = Tarn::PathUtils::AddTrailingSlash(folder.FullPath());
    const UTF16String drive = Tarn::PathUtils::GetDrivePart(folderPath);
    const UTF16String directory = Tarn::PathUtils::GetDirectoryPart(folderPath);
    const UTF16String base = Tarn::PathUtils::MakeFullPath(drive, directory, title, extension);

    std::vector<UTF16String> related = inOtherPaths;
    for (const UTF16String& other : inOtherExtensions)
    {
        if (other != extension)
            related.push_back(Tarn::PathUtils::MakeFullPath(drive, directory, title, other));
    }

    if (!GetBoolPref(kPrefKey_IncrementOutputFilePath))
        return base;

    std::vector<UTF16String> lowerRelated;
    std::vector<NumberingParts> relatedParts;
    lowerRelated.reserve(related.size());
    relatedParts.reserve(related.size());
    for (const UTF16String& path : related)
    {
        lowerRelated.push_back(vyrcore::string::ToLowerCase(path));
        relatedParts.push_back(SplitForNumbering(path));
    }
    const NumberingParts baseParts = SplitForNumbering(base);
    ListingShortcut shortcut(baseParts, relatedParts);

    const auto isTaken = [&](const UTF16String& inName) { return NameTaken(inName, lowerRelated); };
    const auto numberBlocked = [&](std::uint32_t inNumber)
    {
        return std::any_of(relatedParts.begin(), relatedParts.end(),
                           [&](const NumberingParts& inParts) {
                               return Tarn::PathUtils::ExistsOnDisk(
                                   MakeNumberedFilename(inParts, inNumber), false);
                           });
    };
    const auto numbered = [&](std::uint32_t inNumber)
    { return MakeNumberedFilename(baseParts, inNumber); };
    const auto knownTaken = [&](std::uint32_t inNumber) { return shortcut.KnownTaken(inNumber); };

    return UniqueName::detail::SearchFreeName<std::uint32_t>(base, isTaken, numberBlocked,
                                                             numbered, knownTaken);
}
} // namespace

namespace UniqueName
{
UTF16String GenerateAutomaticFileName(const UTF16String& inSourcePath,
                                      const UTF16String& inExtension,
                                      const std::vector<UTF16String>& inOtherExtensions,
                                      const UTF16String& inOutputFolder,
                                      const UTF16String& inOutputTitle,
                                      const std::vector<UTF16String>& inOtherPaths)
{
    return GenerateName(inSourcePath, inExtension, inOtherExtensions, inOutputFolder,
                        inOutputTitle, inOtherPaths, false);
}

UTF16String GenerateAutomaticFileNameLookOnly(const UTF16String& inSourcePath,
                                              const UTF16String& inExtension,
                                              const std::vector<UTF16String>& inOtherExtensions,
                                              const UTF16String& inOutputFolder,
                                              const UTF16String& inOutputTitle,
                                              const std::vector<UTF16String>& inOtherPaths)
{
    return GenerateName(inSourcePath, inExtension, inOtherExtensions, inOutputFolder,
                        inOutputTitle, inOtherPaths, true);
}

void AddName(const UTF16String& inName)
{
    if (inName.empty())
        return;
    sNamesSet.insert(vyrcore::string::ToLowerCase(inName));
}

void DeleteName(const UTF16String& inName)
{
    if (inName.empty())
        return;
    const auto found = sNamesSet.find(vyrcore::string::ToLowerCase(inName));
    if (found != sNamesSet.end())
        sNamesSet.erase(found);
}

void ClearNamesSet()
{
    sNamesSet.clear();
}
} // namespace UniqueName
} // namespace Orvo::foundation::AppUtils::PathUtils

// ==== Preset name in output paths ====
namespace Orvo::foundation::AppUtils::AppendPresetNameUtils
{
UTF16String GetAppendPresetNameSeparator()
{
    return vyrcore::string::AsciiToUTF16("_");
}

UTF16String AppendPresetNameIfNecessary(const UTF16String& inPath, const bool inHasExtension,
                                        Jobhub::IPresetRef inPreset)
{
    UTF16String resultFileName = inPath;
    bool append = false;
    if (inPreset && !inPreset->GetIngestPreset())
        CPreferences::GetInstance()->GetPref(kPrefKey_AppendPresetNameToFilename, append);
    if (!append)
        return resultFileName;

    UTF16String presetName = inPreset->GetPresetName(true);
    vyrcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(presetName,
                                                                  PathUtils::kIllegalReplacement);
    if (inPath.empty() || presetName.empty())
        return inPath;

    const vyrcore::filesupport::File file(inPath, vyrcore::filesupport::kStorageDefault);
    const UTF16String ext = inHasExtension ? file.GetExtension(false) : UTF16String();
    if (!ext.empty())
    {
        // The extension is cut off by its length, which only fits a path longer than it and
        // kept in the form the file layer gives it back. Any other path keeps its name.
        VYR_ASSERT_TEXT(resultFileName.length() > ext.length(),
                        "resultFileName.length() > ext.length()", "");
        if (resultFileName.length() <= ext.length())
            return inPath;
        const UTF16String fullPath = file.FullPath();
        VYR_ASSERT_TEXT(fullPath == inPath, "file.FullPath() == inPath",
                        "the output path is not in the form the file layer keeps");
        if (fullPath != inPath)
            return inPath;
        resultFileName = fullPath.substr(0, inPath.length() - ext.length());
    }
    resultFileName += GetAppendPresetNameSeparator();
    resultFileName += presetName;
    resultFileName += ext;
    return resultFileName;
}

UTF16String GetBaseOutputFilePath(const UTF16String& inPath, const UTF16String& inPresetName)
{
    const UTF16String drive = Tarn::PathUtils::GetDrivePart(inPath);
    const UTF16String directory = Tarn::PathUtils::GetDirectoryPart(inPath);
    UTF16String title = Tarn::PathUtils::GetFilePart(inPath);

    // Only the title is searched: a folder may carry the same text, and cutting there would
    // give a path in another folder. An empty name would match every "_".
    if (!inPresetName.empty())
    {
        UTF16String suffix = GetAppendPresetNameSeparator() + inPresetName;
        vyrcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(
            suffix, PathUtils::kIllegalReplacement);
        const auto found = title.rfind(suffix);
        if (found != UTF16String::npos)
            title.erase(found);
    }
    return Tarn::PathUtils::MakeFullPath(drive, directory, title, UTF16String());
}
} // namespace Orvo::foundation::AppUtils::AppendPresetNameUtils

