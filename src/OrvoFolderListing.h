// The folder listing of GenerateAutomaticFileName: the parts that every numbered name of an
// output shares, and, for a folder crowded with numbered outputs, one read of its listing that
// tells which numbers are taken without a test per number. Kept apart from the search
// (OrvoUniqueNameSearch.h), which asks it only "is this number known to be taken".
#pragma once

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "Tarn/PathUtils.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/paths.h"
#include "vyrcore/string.h"

namespace Orvo::foundation::AppUtils::PathUtils::UniqueName::detail
{
using vyrcore::UTF16String;

// What the numbered names of a path share: the path numbered with N is mFolder + mTitle + "_"
// + N + mExtension. Splitting once serves every number tried.
struct NumberingParts
{
    UTF16String mFolder;    // the full folder part, with its trailing separator
    UTF16String mTitle;     // the file title
    UTF16String mExtension; // the extension part, with its dot; may be empty
};

inline NumberingParts SplitForNumbering(const UTF16String& inPath)
{
    return {Tarn::PathUtils::GetFullDirectoryPart(inPath), Tarn::PathUtils::GetFilePart(inPath),
            Tarn::PathUtils::GetExtensionPart(inPath)};
}

// The full folder part, the title, "_", the number in decimal, then the extension.
inline UTF16String MakeNumberedFilename(const NumberingParts& inParts, std::uint32_t inNumber)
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
} // namespace Orvo::foundation::AppUtils::PathUtils::UniqueName::detail
