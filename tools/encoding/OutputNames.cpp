// OutputNamer: the queue's names, from the library's naming with the preset's name added;
// and the path and text forms the queue's results are given in.
#include "OutputNames.h"

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "Preferences.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace orvo::encoding
{
namespace fdn = Orvo::foundation;
namespace un = Orvo::foundation::AppUtils::PathUtils::UniqueName;
namespace ap = Orvo::foundation::AppUtils::AppendPresetNameUtils;

namespace
{
std::string U8(const UTF16String& inText)
{
    return vyrcore::string::UTF16ToUTF8(inText);
}

bool Exists(const std::string& inPath)
{
    struct stat info;
    return lstat(inPath.c_str(), &info) == 0;
}

// The nearest path on the way up from inPath (itself included) where something exists; ""
// when there is none.
std::string ExistingAncestor(std::string inPath)
{
    while (!inPath.empty() && !Exists(inPath))
    {
        const auto slash = inPath.find_last_of('/');
        inPath = slash == std::string::npos ? std::string() : inPath.substr(0, slash);
        if (inPath.empty() && slash == 0)
            inPath = "/";
    }
    return inPath;
}

bool IsFolder(const std::string& inPath)
{
    struct stat info;
    return stat(inPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

UTF16String TitleOf(const UTF16String& inPath, bool inHasExtension)
{
    const vyrcore::filesupport::File file(inPath);
    return inHasExtension ? file.GetTitle() : file.GetName();
}
} // namespace

OutputNamer::OutputNamer(bool inLookOnly) : mLookOnly(inLookOnly)
{
    const fdn::CPreferences* store = fdn::CPreferences::GetInstance();
    store->GetPref(fdn::kPrefKey_IncrementOutputFilePath, mNumbering);
    bool usePreferred = false;
    store->GetPref(fdn::kPrefKey_UseOutputFilePath, usePreferred);
    if (usePreferred)
        store->GetPref(fdn::kPrefKey_OutputFilePath, mPreferredFolder);
}

OutputNamer::~OutputNamer()
{
    ReleaseAll();
}

std::string OutputNamer::PreferredFolderWarning() const
{
    if (mPreferredFolder.empty())
        return {};
    const std::string folder = U8(mPreferredFolder);
    if (folder[0] != '/')
        return "the preferred output folder '" + folder +
               "' is not an absolute path (\"~\" is not expanded): it is taken inside the "
               "current folder";
    // Whether the library takes the preferred folder does not depend on the source, which
    // only names the folder used instead.
    const un::OutputFolderChoice choice =
        un::ChooseAutomaticOutputFolder(mPreferredFolder, {}, true);
    // The rest explains the library's choice: where on the way up the folder stops.
    const std::string ancestor = ExistingAncestor(folder);
    if (choice.from != un::OutputFolderChoice::From::kPreferred)
        return "the preferred output folder " + folder + " cannot be made (" + ancestor +
               (IsFolder(ancestor) ? " does not let this user make folders in it"
                                   : " is not a folder") +
               "): the outputs go next to their sources";
    if (!choice.madePreferredFolder)
        return {};
    const auto slash = folder.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    if (ancestor != parent)
        return "the preferred output folder " + folder + " is missing and so is its parent " +
               parent + " (a drive that is not there?): it is made with every missing folder";
    return {};
}

UTF16String OutputNamer::Generate(const OutputRequest& inRequest, const UTF16String& inTitle,
                                  std::string& outError)
{
    try
    {
        // The look-only form gives the same name without making the preferred folder.
        const auto generate =
            mLookOnly ? un::GenerateAutomaticFileNameLookOnly : un::GenerateAutomaticFileName;
        UTF16String path = generate(inRequest.source, inRequest.ext, inRequest.otherExts,
                                    inRequest.folder, inTitle, inRequest.otherPaths);
        if (path.empty())
            outError = "no free output name";
        return path;
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        outError = std::string("cannot choose an output name: ") + e.what();
        return {};
    }
}

UTF16String OutputNamer::Reserve(const UTF16String& inName)
{
    un::AddName(inName);
    mReserved.push_back(inName);
    return inName;
}

PlannedOutput OutputNamer::Choose(const OutputRequest& inRequest, std::string& outError)
{
    const UTF16String chosen = Generate(inRequest, inRequest.title, outError);
    if (chosen.empty())
        return {};
    const bool hasExtension = !inRequest.ext.empty();
    PlannedOutput planned{ap::AppendPresetNameIfNecessary(chosen, hasExtension, inRequest.preset),
                          inRequest.title};
    if (planned.path == chosen)
        return {Reserve(chosen), inRequest.title};
    // The library tested the name without the preset's; the one with it is tested here, and
    // numbered the same way when it is in use.
    Reserve(chosen);
    planned.title = TitleOf(planned.path, hasExtension);
    if (!mNumbering || !un::IsOutputNameTaken(planned.path, inRequest.otherPaths))
        Reserve(planned.path);
    else if (!Next(inRequest, planned, outError))
        return {};
    return planned;
}

bool OutputNamer::Next(const OutputRequest& inRequest, PlannedOutput& ioPlanned,
                       std::string& outError)
{
    Reserve(ioPlanned.path);
    const UTF16String next = Generate(inRequest, ioPlanned.title, outError);
    if (next.empty())
        return false;
    ioPlanned.path = Reserve(next);
    return true;
}

void OutputNamer::ReleaseAll(const UTF16String& inKept)
{
    for (const auto& name : mReserved)
        un::DeleteName(name);
    mReserved.clear();
    if (!inKept.empty())
        Reserve(inKept);
}

std::string AbsolutePath(const std::string& inPath)
{
    std::filesystem::path result;
    for (const auto& part : std::filesystem::absolute(inPath))
        if (part != "." && !part.empty())
            result /= part;
    return result.string();
}

} // namespace orvo::encoding
