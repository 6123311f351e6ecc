// orvo-foundation name, preset-name and base-name: the rules that name output files.
#include "AppUtils.h"
#include "Commands.h"
#include "OutputNames.h"
#include "Tool.h"

namespace orvotool
{
namespace un = Orvo::foundation::AppUtils::PathUtils::UniqueName;
namespace ap = Orvo::foundation::AppUtils::AppendPresetNameUtils;
using orvo::encoding::AbsolutePath;
using orvo::encoding::OutputNamer;
using orvo::encoding::PlannedOutput;

namespace
{
// The parser fills this, the check reads it and RunName uses it. The initial values stand when an
// option is left out, so a bare SOURCE is named as mp4 with the preset Web.
struct NameOptions
{
    std::string source;
    std::string ext = "mp4";
    std::string preset = "Web";
    std::vector<std::string> otherExts;
    std::string folder;
    // Empty here means that --title was not given, since the check turns away a blank title that
    // was.
    std::string title;
    std::vector<std::string> otherPaths;
    std::vector<std::string> reserve;
};

// Shared by preset-name and base-name. base-name registers neither flag and RunBaseName reads
// neither, so they matter to RunPresetName alone.
struct PresetNameOptions
{
    std::string path;
    std::string preset;
    bool noExtension = false;
    bool ingest = false;
};

std::vector<UTF16String> U16All(const std::vector<std::string>& inTexts)
{
    std::vector<UTF16String> texts;
    for (const auto& text : inTexts)
        texts.push_back(U16(text));
    return texts;
}

// What the queue would write for the source: the same namer, in a look that touches nothing.
void RunName(const Output& inOut, const NameOptions& inOptions)
{
    // Held to the end of the function, so the reservations, the choice and the clearing all happen
    // within one look.
    LibraryLook look;
    // Reserved names must be in the set before Choose runs, or the choice would be made without
    // them.
    for (const auto& path : inOptions.reserve)
        un::AddName(U16(path));
    OutputNamer namer(true);
    std::string error;
    // The fields are filled by position, and several neighbours are strings of the same type, so
    // swapping two would still compile. Only the source is made absolute here: "clip.mov" is
    // resolved first, while the folder and the related paths go in as typed.
    const PlannedOutput planned =
        namer.Choose({U16(AbsolutePath(inOptions.source)), U16(inOptions.ext),
                      U16(inOptions.folder), U16(inOptions.title), U16All(inOptions.otherExts),
                      U16All(inOptions.otherPaths), Jobhub::CreatePreset(U16(inOptions.preset))},
                     error);
    // The set lives outside this function and outlasts the namer. It is cleared before the test
    // below because Fail does not come back, which would leave the reservations behind.
    un::ClearNamesSet();
    // An empty path is the sign of failure; the error text only supplies the reason.
    if (planned.path.empty())
        Fail("no output name for " + inOptions.source + ": " + error);
    inOut.Emit({{"path", U8(planned.path)}}, U8(planned.path));
}

void RunPresetName(const Output& inOut, const PresetNameOptions& inOptions)
{
    // Opened before the preset is made and the name added, because whether the name is added
    // depends on the preferences. When they do not ask for it, the path keeps its form.
    LibrarySession session;
    const Jobhub::IPresetRef preset = inOptions.ingest
                                          ? Jobhub::CreateIngestPreset(U16(inOptions.preset), {})
                                          : Jobhub::CreatePreset(U16(inOptions.preset));
    // The flag is turned round: without --no-extension the call gets true and treats the path as
    // having an extension, with it false and the name goes at the very end.
    const UTF16String path =
        ap::AppendPresetNameIfNecessary(U16(inOptions.path), !inOptions.noExtension, preset);
    inOut.Emit({{"path", U8(path)}}, U8(path));
}

// Works on the two texts alone, so unlike RunPresetName it opens no session and builds no preset.
void RunBaseName(const Output& inOut, const PresetNameOptions& inOptions)
{
    const UTF16String path = ap::GetBaseOutputFilePath(U16(inOptions.path), U16(inOptions.preset));
    inOut.Emit({{"path", U8(path)}}, U8(path));
}
} // namespace

void AddNameCommands(Cli& ioCli)
{
    // Shared ownership is needed because the options are bound by reference and the callbacks run
    // after this function has returned; the copies they capture keep the struct alive.
    auto name = std::make_shared<NameOptions>();
    CLI::App* nameCommand = ioCli.AddCommand(
        ioCli.Root(), "name", "The output path the queue would write for SOURCE (touches nothing)",
        "  orvo-foundation name /media/clip.mov --ext mp4\n"
        "  orvo-foundation name clip.mov --ext mp4 --folder /media/out\n");
    nameCommand->add_option("SOURCE", name->source, "Source file path")->required();
    nameCommand->add_option("--ext", name->ext, "Extension of the output format")
        ->capture_default_str();
    nameCommand->add_option("--preset", name->preset, "Name of the encoding preset")
        ->capture_default_str();
    nameCommand->add_option("--other-ext", name->otherExts, "Extension of a related output");
    nameCommand->add_option("--folder", name->folder, "Output folder");
    // The option is kept so that the check can count its uses: the text alone cannot tell an empty
    // --title from none.
    CLI::Option* title = nameCommand->add_option("--title", name->title, "Output title");
    nameCommand->add_option("--other-path", name->otherPaths, "A related output path");
    nameCommand->add_option("--reserve", name->reserve, "A path reserved by this application");
    ioCli.OnRun(
        nameCommand,
        [name, title]
        {
            CheckUTF8("SOURCE", name->source);
            CheckNotBlank("SOURCE", name->source);
            CheckUTF8("--ext", name->ext);
            CheckUTF8("--preset", name->preset);
            CheckExtension("--ext", name->ext);
            for (const auto& other : name->otherExts)
                CheckExtension("--other-ext", other);
            if (title->count() > 0)
                CheckNotBlank("--title", name->title);
            CheckUTF8("--other-ext", name->otherExts);
            CheckUTF8("--folder", name->folder);
            CheckUTF8("--title", name->title);
            CheckUTF8("--other-path", name->otherPaths);
            CheckUTF8("--reserve", name->reserve);
        },
        [name](const Output& inOut) { RunName(inOut, *name); });

    auto presetName = std::make_shared<PresetNameOptions>();
    // Captures the shared struct, so the same check serves both commands below.
    const auto checkPresetName = [presetName]
    {
        CheckUTF8("PATH", presetName->path);
        CheckUTF8("--preset", presetName->preset);
    };
    CLI::App* presetCommand =
        ioCli.AddCommand(ioCli.Root(), "preset-name",
                         "PATH with the preset's name added (when the preferences "
                         "ask for it)",
                         "  orvo-foundation preset-name /out/clip.mp4 --preset Web\n");
    presetCommand->add_option("PATH", presetName->path, "Output path")->required();
    presetCommand->add_option("--preset", presetName->preset, "Preset name")->required();
    presetCommand->add_flag("--no-extension", presetName->noExtension,
                            "Add the name at the very end");
    presetCommand->add_flag("--ingest", presetName->ingest, "The preset is an ingest preset");
    ioCli.OnRun(presetCommand, checkPresetName,
                [presetName](const Output& inOut) { RunPresetName(inOut, *presetName); });

    CLI::App* baseCommand =
        ioCli.AddCommand(ioCli.Root(), "base-name", "PATH without its extension and preset name",
                         "  orvo-foundation base-name /out/clip_Web.mp4 --preset Web\n");
    // Binds to the same fields as preset-name, so the shared check and RunBaseName find the values
    // there.
    baseCommand->add_option("PATH", presetName->path, "Output path")->required();
    baseCommand->add_option("--preset", presetName->preset, "Preset name")->required();
    ioCli.OnRun(baseCommand, checkPresetName,
                [presetName](const Output& inOut) { RunBaseName(inOut, *presetName); });
}
} // namespace orvotool
