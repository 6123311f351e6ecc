// Application utilities: output file names, reserved names, preset names in paths, display
// strings and the shared drawing surface.
#include "AppUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Kord/Kord.h"
#include "OrvoUniqueNameSearch.h"
#include "Preferences.h"
#include "PreferencesSync.h"
#include "Tarn/PathUtils.h"
#include "hubra/app.h"
#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/fileutils.h"
#include "vyrcore/paths.h"
#include "vyrcore/string.h"
#include "vyrcore/usagelogger.h"
#include "vyrcore/utility.h"
#include "vyrui/pictor.h"
#include "vyrui/theme.h"
#include "vyrworkspace/workspace.h"

// ==== Output file names and reserved names ====
namespace Orvo::foundation::AppUtils::PathUtils
{
namespace
{
constexpr char16_t kIllegalReplacement = u'-';

// Every reserved output path, lower-cased, once per reservation. Ordered by code units.
std::multiset<UTF16String> sNamesSet;

// What the numbered names of a path share: the path numbered with N is mFolder + mTitle + "_"
// + N + mExtension. Splitting once serves every number tried.
struct NumberingParts
{
    UTF16String mFolder;    // the full folder part, with its trailing separator
    UTF16String mTitle;     // the file title
    UTF16String mExtension; // the extension part, with its dot; may be empty
};

NumberingParts SplitForNumbering(const UTF16String& inPath)
{
    return {Tarn::PathUtils::GetFullDirectoryPart(inPath), Tarn::PathUtils::GetFilePart(inPath),
            Tarn::PathUtils::GetExtensionPart(inPath)};
}

// The full folder part, the title, "_", the number in decimal, then the extension.
UTF16String MakeNumberedFilename(const NumberingParts& inParts, std::uint32_t inNumber)
{
    UTF16String numbered;
    numbered.reserve(inParts.mFolder.size() + inParts.mTitle.size() + 11 +
                     inParts.mExtension.size());
    numbered += inParts.mFolder;
    numbered += inParts.mTitle;
    numbered += u'_';
    numbered += vyrcore::string::DecimalString(inNumber);
    numbered += inParts.mExtension;
    return numbered;
}

// The numbers in a folder's listing of the names numbered from some paths, read with readdir
// alone (no stat per entry). A name the listing holds exists, so a search may skip it. A name
// missing from it may still exist: it may have appeared since, or the file system may find it
// under another form than the listed one (a folder that folds letter case).
class FolderListing
{
public:
    // Reads inFolder (a full folder part) for the numbered names of each of inFamilies, which
    // all lie in it. False, with nothing known, when the folder cannot be read or a name has no
    // system form (and so no file on disk).
    bool Read(const UTF16String& inFolder, const std::vector<const NumberingParts*>& inFamilies)
    {
        const std::optional<std::string> folder = vyrcore::paths::SystemPath(inFolder);
        if (!folder || folder->empty())
            return false;
        std::vector<Family> families;
        for (const NumberingParts* parts : inFamilies)
        {
            const std::optional<std::string> head =
                vyrcore::paths::SystemPath(parts->mTitle + u'_');
            const std::optional<std::string> tail = vyrcore::paths::SystemPath(parts->mExtension);
            if (!head || !tail)
                return false;
            families.push_back({*head, *tail});
        }

        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder->c_str()), &closedir);
        if (!dir)
            return false;
        std::vector<std::uint32_t> numbers;
        for (;;)
        {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr)
                break;
            const std::string_view name(entry->d_name);
            for (const Family& family : families)
            {
                if (const std::optional<std::uint32_t> number = NumberIn(family, name))
                    numbers.push_back(*number);
            }
        }
        if (errno != 0)
            return false;

        // A search that gets past twice as many numbers as the listing holds has found most of
        // them taken in other ways; larger numbers are simply not claimed, which keeps this
        // table small whatever numbers the names carry.
        const std::size_t limit = 2 * numbers.size() + 64;
        mHeld.assign(limit + 1, false);
        for (const std::uint32_t number : numbers)
        {
            if (number <= limit)
                mHeld[number] = true;
        }
        return true;
    }

    // Whether the listing holds one of the paths numbered with inNumber.
    bool Holds(std::uint32_t inNumber) const { return inNumber < mHeld.size() && mHeld[inNumber]; }

private:
    struct Family
    {
        std::string mHead; // the title and "_"
        std::string mTail; // the extension part
    };

    // N when inName is the family's head, N as it is written (decimal, no leading zero), then
    // its tail.
    static std::optional<std::uint32_t> NumberIn(const Family& inFamily, std::string_view inName)
    {
        if (inName.size() <= inFamily.mHead.size() + inFamily.mTail.size() ||
            !inName.starts_with(inFamily.mHead) || !inName.ends_with(inFamily.mTail))
            return std::nullopt;
        const std::string_view digits = inName.substr(
            inFamily.mHead.size(), inName.size() - inFamily.mHead.size() - inFamily.mTail.size());
        std::uint32_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.front() == '0' || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return number;
    }

    std::vector<bool> mHeld;
};

// When reading the output folder's listing pays, and what it says. The first numbers are only
// probed, so a folder with few numbered outputs costs what a probe per number costs. Past
// them, the folder's size as its file system reports it (on the common Linux file systems
// about proportional to its number of entries) estimates what one read of the listing costs;
// the search goes on probing until its probes have cost about a seventh of that, then reads
// the listing once. A folder crowded with unrelated files thus keeps the probes, and one crowded
// with numbered outputs costs about one read.
//
// A folder whose file system folds letter case (found when the base name numbered with 1,
// in other letter case, exists) is never read: its listing cannot say what the disk test
// would find, so the search goes on probing. Any failure to read the listing does the same.
class ListingShortcut
{
public:
    ListingShortcut(const NumberingParts& inBase, const std::vector<NumberingParts>& inRelated)
        : mBase(inBase), mRelated(inRelated)
    {
    }

    // True when the listing holds the base path, or a related path of its folder, numbered
    // with inNumber.
    bool KnownTaken(std::uint32_t inNumber)
    {
        if (inNumber <= kProbedFirst || mState == State::kProbeOnly)
            return false;
        if (mState == State::kProbing)
        {
            if (!mProbeBudget)
                mProbeBudget = ProbeBudget();
            if (inNumber - 1 < *mProbeBudget)
                return false;
            mState = FoldsCase() || !ReadListing() ? State::kProbeOnly : State::kListed;
            if (mState == State::kProbeOnly)
                return false;
        }
        return mListing.Holds(inNumber);
    }

private:
    // Numbers probed before the folder is looked at.
    static constexpr std::uint32_t kProbedFirst = 32;
    // Bytes of a folder's reported size that a read of its listing gets through in the time
    // of one probe (measured on ext4; see the naming benchmark).
    static constexpr double kFolderBytesPerProbe = 110;
    // The share of the estimated cost of a read that is spent probing before it.
    static constexpr double kProbeShare = 0.15;

    enum class State
    {
        kProbing,
        kListed,
        kProbeOnly
    };

    // How many numbers to probe before reading; past kProbedFirst when the folder is large.
    std::uint32_t ProbeBudget() const
    {
        const std::optional<std::string> folder = vyrcore::paths::SystemPath(mBase.mFolder);
        struct stat st;
        if (!folder || stat(folder->c_str(), &st) != 0)
            return std::numeric_limits<std::uint32_t>::max();
        const double probes = kProbeShare * static_cast<double>(st.st_size) / kFolderBytesPerProbe;
        return probes >= std::numeric_limits<std::uint32_t>::max()
                   ? std::numeric_limits<std::uint32_t>::max()
                   : std::max(kProbedFirst, static_cast<std::uint32_t>(probes));
    }

    // Reads the listing for the base path and the related paths of its folder.
    bool ReadListing()
    {
        std::vector<const NumberingParts*> families{&mBase};
        for (const NumberingParts& related : mRelated)
        {
            if (related.mFolder == mBase.mFolder)
                families.push_back(&related);
        }
        return mListing.Read(mBase.mFolder, families);
    }

    bool FoldsCase() const
    {
        UTF16String name = MakeNumberedFilename(mBase, 1).substr(mBase.mFolder.size());
        bool flipped = false;
        for (char16_t& unit : name)
        {
            if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'))
            {
                unit ^= 0x20;
                flipped = true;
            }
        }
        if (!flipped)
            return false;
        try
        {
            return Tarn::PathUtils::ExistsOnDisk(mBase.mFolder + name, false);
        }
        catch (const vyrcore::filesupport::file_exception&)
        {
            return true; // unknown: keep to the probes
        }
    }

    const NumberingParts& mBase;
    const std::vector<NumberingParts>& mRelated;
    State mState = State::kProbing;
    std::optional<std::uint32_t> mProbeBudget;
    FolderListing mListing;
};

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

// ==== Count and summary strings ====
namespace Orvo::foundation::AppUtils::StringUtils
{
namespace
{
// The one place where a count enters a text: its decimal digits replace "@0" in inTemplate.
UTF16String SubstituteCount(const UTF16String& inTemplate, std::uint32_t inCount)
{
    return vyrcore::string::ReplaceInString(inTemplate, vyrcore::string::DecimalString(inCount));
}

struct SummaryEntry
{
    std::uint32_t count = 1;
    UTF16String text;
};
} // namespace

UTF16String GetStringForN(std::uint32_t inN, const UTF16String& inSingular,
                          const UTF16String& inPlural, bool inFormatSingular)
{
    if (inN == 1)
        return inFormatSingular ? SubstituteCount(inSingular, inN) : inSingular;
    return SubstituteCount(inPlural, inN);
}

UTF16String GetSummaryString(std::vector<UTF16String> inItems)
{
    // A plain list in order of first occurrence; the number of distinct items shown to a user
    // is small, so a linear search beats keeping an index beside it.
    std::vector<SummaryEntry> entries;
    for (UTF16String& item : inItems)
    {
        auto found = entries.begin();
        while (found != entries.end() && found->text != item)
            ++found;
        if (found != entries.end())
            ++found->count;
        else
            entries.push_back({1, std::move(item)});
    }

    UTF16String result;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (i != 0)
            result += u", ";
        result += entries[i].text;
        if (entries[i].count >= 2)
            result += SubstituteCount(u"(@0)", entries[i].count);
    }
    return result;
}
} // namespace Orvo::foundation::AppUtils::StringUtils

// ==== Ingest preset descriptions ====
namespace Orvo::foundation::IngestUIUtils
{
const char* const kZIngest_FormatName = "$$$/Orvo/Foundation/Ingest/FormatName=Ingest";
const char* const kZIngest_FormatPlusEncodeParen =
    "$$$/Orvo/Foundation/Ingest/FormatPlusEncodeParen= (@0)";
const char* const kZIngest_FormatPlusPresetParen =
    "$$$/Orvo/Foundation/Ingest/FormatPlusPresetParen= (@0)";
const char* const kZIngest_CopyTo = "$$$/Orvo/Foundation/Ingest/CopyTo=Copy to ";
const char* const kZIngest_TranscodeTo = "$$$/Orvo/Foundation/Ingest/TranscodeTo=Transcode to ";
const char* const kZIngest_Metadata = "$$$/Orvo/Foundation/Ingest/Metadata=Metadata: ";
const char* const kZIngest_Rename = "$$$/Orvo/Foundation/Ingest/Rename=Rename: ";
const char* const kZIngest_CommaSpaceDelimiter =
    "$$$/Orvo/Foundation/Ingest/CommaSpaceDelimiter=, ";
const char* const kZIngest_NoPresetSelected = "$$$/Orvo/Foundation/Ingest/NoPresetSelected=<None>";
const char* const kZIngest_MD5Comparison =
    "$$$/Orvo/Foundation/Ingest/MD5Comparison=MD5 comparison";
const char* const kZIngest_FileSizeComparison =
    "$$$/Orvo/Foundation/Ingest/FileSizeComparison=File size comparison";
const char* const kZIngest_ContentsComparison =
    "$$$/Orvo/Foundation/Ingest/ContentsComparison=Bit-by-bit comparison";

namespace
{
UTF16String Localized(const char* inKey)
{
    return vyrcore::config::Localizer::Get().Localize(inKey);
}

UTF16String LineFeed()
{
    return vyrcore::string::AsciiToUTF16("\n", 1);
}

// What the tooltip shows for a metadata or rename preset: its file name, or the localised
// "<None>" when no preset is chosen.
UTF16String PresetFileLabel(const UTF16String& inPath)
{
    if (inPath.empty())
        return Localized(kZIngest_NoPresetSelected);
    return vyrcore::filesupport::File(inPath, vyrcore::filesupport::kStorageDefault).GetName();
}

// The precondition of both functions. Each function reports it at its own assertion site, so
// that silencing one report leaves the other in place.
constexpr const char* kRequiresIngestCondition = "inPreset && inPreset->GetIngestPreset()";
constexpr const char* kRequiresIngestMessage = "Requires Ingest Preset\n";

bool IsIngestPreset(const Jobhub::IPresetRef& inPreset)
{
    return inPreset && inPreset->GetIngestPreset();
}
} // namespace

UTF16String MakeIngestFormatString(const Jobhub::IPresetRef& inPreset)
{
    const bool isIngest = IsIngestPreset(inPreset);
    VYR_ASSERT_TEXT(isIngest, kRequiresIngestCondition, kRequiresIngestMessage);
    if (!isIngest)
        return {};

    UTF16String result = Localized(kZIngest_FormatName);
    if (!inPreset->HasIngestTranscode())
        return result;
    const UTF16String paren = Localized(kZIngest_FormatPlusEncodeParen);
    const Jobhub::IngestPresetSettings settings = inPreset->GetIngestPresetSettings();
    result += vyrcore::string::ReplaceInString(paren, settings.transcodeFormatName);
    return result;
}

UTF16String MakeIngestToolTip(const Jobhub::IPresetRef& inPreset)
{
    const bool isIngest = IsIngestPreset(inPreset);
    VYR_ASSERT_TEXT(isIngest, kRequiresIngestCondition, kRequiresIngestMessage);
    if (!isIngest)
        return {};

    const Jobhub::IngestPresetSettings settings = inPreset->GetIngestPresetSettings();
    UTF16String result;
    if (settings.copyEnabled)
    {
        result += Localized(kZIngest_CopyTo);
        result += settings.copyDestination;
    }
    if (settings.transcodeEnabled)
    {
        if (settings.copyEnabled)
            result += LineFeed();
        result += Localized(kZIngest_TranscodeTo);
        result += settings.transcodeDestination;
        result += LineFeed();
        result += settings.transcodeFormatName;
        result += vyrcore::string::ReplaceInString(Localized(kZIngest_FormatPlusPresetParen),
                                                   settings.transcodePresetName);
    }
    // Metadata and rename share the last line, so it is opened by whichever comes first.
    if (settings.metadataEnabled)
    {
        result += LineFeed();
        result += Localized(kZIngest_Metadata);
        result += PresetFileLabel(settings.metadataPresetPath);
    }
    if (settings.renameEnabled)
    {
        result += settings.metadataEnabled ? Localized(kZIngest_CommaSpaceDelimiter) : LineFeed();
        result += Localized(kZIngest_Rename);
        result += PresetFileLabel(settings.renamePresetPath);
    }
    return result;
}
} // namespace Orvo::foundation::IngestUIUtils

// ==== Shared drawing surface ====
namespace Orvo::foundation::AppUtils::SharedUIUtils
{
namespace
{
// The divider colour's identifier in the toolkit's themes.
constexpr vyrui::ui::Theme::ColorID kOrvoDividerColorID = 0x3D0900; // 4000000

// Declared in this order so that, at exit, the Pictor holder goes first: the Pictor refers to
// the surface.
vyrcore::utility::deprecated_auto_ptr<vyrui::pictor::SurfaceInterface> sSharedSurface;
vyrcore::utility::deprecated_auto_ptr<vyrui::pictor::Pictor> sSharedPictor;

// The main window's drawing supplier. Each link of the chain is checked: the shared Pictor may
// be asked for before the application has made its workspace or main window.
vyrui::pictor::SupplierInterface* FindDrawSupplier()
{
    hubra::app::App* app = hubra::app::App::GetApp();
    VYR_ASSERT(app);
    if (app == nullptr)
        return nullptr;
    vyrworkspace::workspace::Workspace* workspace = app->GetWorkspace();
    VYR_ASSERT(workspace);
    if (workspace == nullptr)
        return nullptr;
    vyrworkspace::workspace::OS_TopLevelWindow* mainWindow = workspace->GetMainTopLevelWindow();
    VYR_ASSERT(mainWindow);
    if (mainWindow == nullptr)
        return nullptr;
    vyrui::pictor::SupplierInterface* drawSupplier = mainWindow->GetDrawSupplier();
    VYR_ASSERT(drawSupplier);
    return drawSupplier;
}
} // namespace

vyrui::pictor::Pictor* GetSharedPictor()
{
    if (sSharedPictor.get() == nullptr)
    {
        if (vyrui::pictor::SupplierInterface* drawSupplier = FindDrawSupplier())
        {
            sSharedSurface.reset(drawSupplier->NewOffscreenSurface(1, 1, 1));
            VYR_ASSERT(sSharedSurface.get());
            if (sSharedSurface.get() != nullptr)
                sSharedPictor.reset(new vyrui::pictor::Pictor(drawSupplier, sSharedSurface.get()));
        }
    }
    VYR_ASSERT(sSharedPictor.get());
    return sSharedPictor.get();
}

void ReleaseSharedPictor()
{
    // The Pictor refers to the surface, so it goes first.
    sSharedPictor.reset();
    sSharedSurface.reset();
}

vyrui::pictor::ColorRGBA GetOrvoDividerColor()
{
    const vyrui::ui::ThemeRef theme =
        vyrui::ui::Theme::GetTheme(vyrui::ui::GetDefaultThemeName(), false);
    return theme->GetColor(kOrvoDividerColorID);
}
} // namespace Orvo::foundation::AppUtils::SharedUIUtils

// ==== User preset and template folders; imported projects ====

namespace Orvo::foundation::AppUtils
{
namespace
{
using vyrcore::filesupport::Dir;

const UTF16String kExportTemplatesFolderName(u"Export Templates");
const UTF16String kPreservationRulesFolderName(u"Preservation Rules");
// The host application type for which a failure to make the presets folder reaches the caller.
const int kApplicationTypeRaisingFolderErrors = 8;

const char* const kUsageComponent = "VYR";
const char* const kImportedProjectEvent = "add_source";
const char* const kImportedProjectSourceField = "source";

// The folder inName in the preferences folder; a folder with an empty path (which Exists
// denies and Create refuses) while the preferences folder is unknown.
Dir PrefsSubFolder(const UTF16String& inName)
{
    const Dir prefsDir = CPreferences::GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return Dir();
    return Dir(prefsDir, inName);
}
} // namespace

Dir GetUserPresetDir(bool inSkipUserFolder)
{
    if (!inSkipUserFolder)
    {
        // GetCurrentUser answers only with a plain folder name, so this stays inside the
        // preferences folder.
        const UTF16String user = CPreferences::GetInstance()->GetCurrentUser();
        const Dir userDir = user.empty() ? Dir() : PrefsSubFolder(user);
        if (!userDir.IsEmpty())
        {
            const Dir userPresets(userDir, CPreferences::GetPresetsSubFolderName());
            if (userPresets.Exists())
                return userPresets;
        }
    }

    const Dir presets = PrefsSubFolder(CPreferences::GetPresetsSubFolderName());
    if (!presets.Exists())
    {
        if (Kord::GetApplicationType() == kApplicationTypeRaisingFolderErrors)
        {
            presets.Create();
        }
        else
        {
            try
            {
                presets.Create();
            }
            catch (const vyrcore::filesupport::dir_exception&)
            {
                VYR_ASSERT_FAIL("false", "the presets folder could not be made");
            }
        }
    }
    return presets;
}

Dir GetXMPTemplateFolderDir(bool inExportTemplates)
{
    const Dir folder = PrefsSubFolder(inExportTemplates ? kExportTemplatesFolderName
                                                        : kPreservationRulesFolderName);
    if (!folder.Exists())
        folder.Create();
    return folder;
}

bool LogImportedProjectDocID(const UTF8String& inDocID, const UTF8String& inSource)
{
    const std::shared_ptr<vyrcore::config::UsageLogger> logger =
        vyrcore::config::UsageLogger::Get();
    if (!logger)
        return false;
    // The event is sent when its handle goes, at the end of this block, with its field.
    {
        const vyrcore::config::UsageEventRef event =
            logger->CreateEvent(kUsageComponent, nullptr, kImportedProjectEvent, inDocID);
        event->AddField(kImportedProjectSourceField, inSource);
    }
    return true;
}
} // namespace Orvo::foundation::AppUtils
