// orvo-foundation folders and import-project: the user's preset and template folders, and the
// usage record of an imported project; --usage-log, which every command accepts, names the
// file that usage records go to.
#include <memory>

#include "AppUtils.h"
#include "Commands.h"
#include "Escape.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/usagelogger.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
using vyrcore::filesupport::Dir;

namespace
{
struct FoldersOptions
{
    // Changes the preset folder alone; the two template folders are looked up the same way with or
    // without it.
    bool skipUser = false;
};

struct ImportOptions
{
    std::string docID;
    std::string source;
};

// The paths are gathered first and emitted together after the loop, as JSON and as text lines.
void RunFolders(const Output& inOut, const FoldersOptions& inOptions)
{
    LibrarySession session;
    nlohmann::json doc;
    std::string text;
    // Each name serves as JSON key, as label in the text and in error messages. The look-ups are
    // wrapped in functions so that they run inside the loop, where an exception can be reported
    // with the folder's name.
    const std::pair<const char*, std::function<Dir()>> kFolders[] = {
        {"presets", [&] { return fdn::AppUtils::GetUserPresetDir(inOptions.skipUser); }},
        {"exportTemplates", [] { return fdn::AppUtils::GetXMPTemplateFolderDir(true); }},
        {"preservationRules", [] { return fdn::AppUtils::GetXMPTemplateFolderDir(false); }},
    };
    for (const auto& [name, find] : kFolders)
    {
        // Made anew for each folder, so that a message quotes what was reported for this one and
        // not for an earlier one.
        Reports reports;
        Dir dir;
        try
        {
            dir = find();
        }
        catch (const vyrcore::filesupport::filesystem_exception& e)
        {
            Fail(std::string("cannot make the ") + name + " folder: " + e.what());
        }
        // A look-up may come back without an exception and still leave no folder, so its existence
        // is checked as well. If nothing was reported, a general reason is given.
        if (!dir.Exists())
            Fail(std::string("cannot make the ") + name + " folder " + U8(dir.FullPath()) + ": " +
                 WhyNotMade(dir, reports.Empty() ? "the library could not make it"
                                                 : reports.First()));
        doc[name] = U8(dir.FullPath());
        text += std::string(name) + ": " + U8(dir.FullPath()) + "\n";
    }
    // Takes off the line end after the last folder; the list is fixed and not empty, so there is
    // one to remove.
    text.pop_back();
    inOut.Emit(doc, text);
}

void RunImportProject(const Output& inOut, const ImportOptions& inOptions)
{
    // Has to exist before the library call, whose reports are read afterwards. A false result
    // means there is no log to write to, while a report after a true result means that writing
    // failed.
    Reports reports;
    if (!fdn::AppUtils::LogImportedProjectDocID(inOptions.docID, inOptions.source))
        Fail("no usage log to record the import in; name one with --usage-log FILE");
    if (!reports.Empty())
        Fail("the usage record could not be written: " + reports.First());
    // The JSON carries the values as given, whereas the text line passes them through
    // EscapeControls, so control characters in them do not reach a terminal raw.
    inOut.Emit({{"recorded", true},
                {"event", "add_source"},
                {"value", inOptions.docID},
                {"fields", {{"source", inOptions.source}}}},
               "recorded the import of " + orvo::encoding::EscapeControls(inOptions.docID) +
                   " from " + orvo::encoding::EscapeControls(inOptions.source));
}
} // namespace

void AddFolderCommands(Cli& ioCli)
{
    // The logger is installed after every check passed, so a usage error makes no file.
    auto usageLog = std::make_shared<std::string>();
    // The type name FILE is also what makes the shell completion offer file names after this
    // option.
    ioCli.Root()
        .add_option("--usage-log", *usageLog,
                    "Append the usage records of this run to FILE, one JSON object a line")
        ->type_name("FILE");
    ioCli.BeforeWork(
        [usageLog]
        {
            // An empty string means the option was not given, and then no logger is installed.
            if (usageLog->empty())
                return;
            // Checked before U16 converts the path.
            CheckUTF8("--usage-log", *usageLog);
            try
            {
                // The logger is constructed here, inside the try, so that a file_exception becomes
                // an ordinary failure message.
                vyrcore::config::UsageLogger::Install(
                    std::make_shared<vyrcore::config::JSONLinesUsageLogger>(U16(*usageLog)));
            }
            catch (const vyrcore::filesupport::file_exception& e)
            {
                Fail(e.what());
            }
        });

    // Shared with the lambda below, because parsing fills the options in after this function has
    // returned.
    auto folders = std::make_shared<FoldersOptions>();
    CLI::App* foldersCommand = ioCli.AddCommand(
        ioCli.Root(), "folders",
        "The user's preset folder and the metadata template folders, made when missing",
        "  orvo-foundation folders\n"
        "  orvo-foundation folders --skip-user --json\n");
    foldersCommand->add_flag("--skip-user", folders->skipUser,
                             "The common preset folder, not the current user's own");
    ioCli.OnRun(foldersCommand, {},
                [folders](const Output& inOut) { RunFolders(inOut, *folders); });

    auto import = std::make_shared<ImportOptions>();
    CLI::App* importCommand = ioCli.AddCommand(
        ioCli.Root(), "import-project", "Record the import of a project in the usage log",
        "  orvo-foundation --usage-log usage.jsonl import-project xmp.did:4f2a --source "
        "\"Media Browser\"\n");
    importCommand->add_option("DOCID", import->docID, "The project's document identifier")
        ->required();
    importCommand->add_option("--source", import->source, "Where it was imported from")->required();
    ioCli.OnRun(
        importCommand,
        [import] {
            // Both values go into JSON, and nlohmann::json throws when it writes out a string that
            // is not valid UTF-8.
            CheckUTF8("DOCID and --source", {import->docID, import->source});
        },
        [import](const Output& inOut) { RunImportProject(inOut, *import); });
}
} // namespace orvotool
