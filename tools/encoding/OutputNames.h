// How the queue names its outputs. An encoding, a planned run (dry run) and a single name asked
// for all go through an OutputNamer, so that a prediction is exactly what an encoding would
// write.
#pragma once

#include <string>
#include <vector>

#include "AppUtils.h"
#include "Escape.h"
#include "vyrcore/Types.h"

namespace orvo::encoding
{
using vyrcore::UTF16String;

struct OutputRequest
{
    UTF16String source; // absolute
    UTF16String ext;    // without or with its dot; empty for none
    UTF16String folder; // empty for the library's choice
    UTF16String title;  // empty for the source's title
    std::vector<UTF16String> otherExts;
    std::vector<UTF16String> otherPaths;
    Jobhub::IPresetRef preset;
};

// A name handed out, and the title from which a next one is numbered: the request's own, or
// the output's title when the preset's name was added to it.
struct PlannedOutput
{
    UTF16String path;
    UTF16String title;
};

// Needs the preference store. Names it hands out stay reserved (AddName) until Release.
class OutputNamer
{
public:
    // With inLookOnly no folder is ever made: a preferred output folder that does not exist yet
    // is planned as the library would make it, without making it.
    explicit OutputNamer(bool inLookOnly);
    ~OutputNamer();
    OutputNamer(const OutputNamer&) = delete;
    OutputNamer& operator=(const OutputNamer&) = delete;

    // The path the queue writes for inRequest, reserved: the library's choice
    // (GenerateAutomaticFileName) with the preset's name added when the preferences ask for it.
    // When the name with the preset's name is in use already, the next free one by the same
    // numbering. Empty, with outError, when there is none or the disk could not be asked.
    PlannedOutput Choose(const OutputRequest& inRequest, std::string& outError);
    // The next name, reserved, after ioPlanned turned out to be taken meanwhile (by another
    // process): the same numbering, with the preset's name only where Choose added it. False,
    // with outError, when there is none.
    bool Next(const OutputRequest& inRequest, PlannedOutput& ioPlanned, std::string& outError);
    // Gives back the reservations of every name handed out, but for one of inKept when given.
    void ReleaseAll(const UTF16String& inKept = {});

    // Whether numbering is on ("IncrementOutputFilePath"); off, names are the user's to replace.
    bool Numbering() const { return mNumbering; }
    // Why the preferred output folder ("OutputFilePath" while "UseOutputFilePath" is on) is a
    // poor one, or "" when it is fine or not in use. The library's choice stands either way.
    std::string PreferredFolderWarning() const;

private:
    UTF16String Generate(const OutputRequest& inRequest, const UTF16String& inTitle,
                         std::string& outError);
    UTF16String Reserve(const UTF16String& inName);

    bool mLookOnly;
    bool mNumbering = true;
    UTF16String mPreferredFolder; // empty when not in use
    std::vector<UTF16String> mReserved;
};

// inPath made absolute, without "." parts ("..", which may pass through a link, is kept).
std::string AbsolutePath(const std::string& inPath);

} // namespace orvo::encoding
