// orvo-foundation: the command-line window onto the foundation library, and its main job,
// an encoding queue run end to end.
//
// Exit statuses: 0 success; 1 the work failed (a key that is not there, a file that could not
// be read or written); 2 a usage error, found before the library starts, so that nothing on
// disk is touched.
#include <iostream>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "vyrcore/string.h"

using namespace orvotool;

namespace
{
// Everything the command line can hold; the chosen command reads its own part.
struct Options
{
    bool json = false;
    std::string key, type, value, name, lastLogin, text, path, preset, singular, plural;
    std::string where = "log";
    bool yes = false, errorLog = false, timestamp = false, noExtension = false, ingest = false,
         formatSingular = false;
    // Numbers are read as text and parsed as plain decimal: the command line's own conversion
    // would take "010" for octal 8.
    std::string time, n;
    std::vector<std::string> items;
    NameOptions naming;
    QueueOptions queue;
};

void AddJson(CLI::App* inCommand, Options& ioOptions)
{
    inCommand->add_flag("--json", ioOptions.json, "Print JSON for scripts instead of text");
}

void CheckUTF8(const std::string& inWhat, const std::string& inText)
{
    if (!vyrcore::string::IsValidUTF8(inText))
        UsageError(inWhat + " is not valid UTF-8 text");
}

void CheckUTF8(const std::string& inWhat, const std::vector<std::string>& inTexts)
{
    for (const auto& text : inTexts)
        CheckUTF8(inWhat, text);
}
} // namespace

int main(int argc, char** argv)
{
    Options o;
    CLI::App app{"orvo-foundation: the foundation library of Orvo Encoder from the command line. "
                 "Without a command it runs the encoding queue on a sample."};
    app.require_subcommand(0, 1);

    auto* queue = app.add_subcommand("queue", "Prepare and run the encoding of source files "
                                              "(on a sample it makes itself when none are given)");
    queue->add_option("SOURCE", o.queue.sources, "Source files to encode")
        ->check(CLI::ExistingFile);
    queue->add_option("--ext", o.queue.ext, "Extension of the output format")
        ->capture_default_str();
    queue->add_option("--preset", o.queue.preset, "Name of the encoding preset")
        ->capture_default_str();
    queue->add_option("--folder", o.queue.folder,
                      "Folder for the outputs (default: the "
                      "preferences, else next to each source)");

    auto* version = app.add_subcommand("version", "Application name, versions, window title and "
                                                  "preferences folder");
    AddJson(version, o);

    auto* prefs = app.add_subcommand("prefs", "The current user's preferences");
    prefs->require_subcommand(1);
    auto* prefsPath = prefs->add_subcommand("path", "Where the preferences folder and file are");
    auto* prefsList = prefs->add_subcommand("list", "Every preference the user's file holds");
    auto* prefsGet = prefs->add_subcommand("get", "One preference");
    prefsGet->add_option("KEY", o.key, "Preference key")->required();
    auto* prefsSet = prefs->add_subcommand("set", "Change one preference and save the file");
    prefsSet->add_option("KEY", o.key, "Preference key")->required();
    prefsSet->add_option("TYPE", o.type, "bool, uint, double or string")
        ->required()
        ->check(CLI::IsMember({"bool", "uint", "double", "string"}));
    prefsSet->add_option("VALUE", o.value, "The new value")->required();
    auto* prefsReset = prefs->add_subcommand("reset", "Delete the preferences folder with "
                                                      "everything in it");
    prefsReset->add_flag("--yes", o.yes, "Confirm the deletion");
    for (auto* c : {prefsPath, prefsList, prefsGet, prefsSet, prefsReset})
        AddJson(c, o);

    auto* user = app.add_subcommand("user", "The current cloud user");
    user->require_subcommand(1);
    auto* userGet = user->add_subcommand("get", "Who the current user is");
    auto* userSet = user->add_subcommand("set", "Make NAME the current user (\"\" for none)");
    userSet->add_option("NAME", o.name, "User name: one plain folder name")->required();
    userSet->add_option("LAST_LOGIN", o.lastLogin, "Text of the user's last login");
    for (auto* c : {userGet, userSet})
        AddJson(c, o);

    auto* log = app.add_subcommand("log", "The encoding log files");
    log->require_subcommand(1);
    auto* logPath = log->add_subcommand("path", "Where the log files are");
    auto* logShow = log->add_subcommand("show", "Print a log file as UTF-8");
    logShow->add_flag("--error", o.errorLog, "The error log file");
    auto* logWrite = log->add_subcommand("write", "Write one entry");
    logWrite->add_option("TEXT", o.text, "The entry")->required();
    logWrite->add_flag("--timestamp", o.timestamp, "Put a timestamp before the entry");
    auto* timeOption = logWrite->add_option("--time", o.time,
                                            "Seconds since the epoch for the timestamp, in "
                                            "decimal; 0 stands for now (implies --timestamp)");
    auto* logHeader = log->add_subcommand("header", "Write the header block");
    auto* logFooter = log->add_subcommand("footer", "Write the footer block");
    auto* logSeparator = log->add_subcommand("separator", "Write an empty line");
    for (auto* c : {logWrite, logHeader, logFooter, logSeparator})
        c->add_option("--where", o.where, "Destinations: log, error, trace (comma-separated)")
            ->capture_default_str();
    auto* logClear = log->add_subcommand("clear", "Empty a log file");
    logClear->add_flag("--error", o.errorLog, "The error log file");
    for (auto* c : {logPath, logShow, logWrite, logHeader, logFooter, logSeparator, logClear})
        AddJson(c, o);

    auto* name = app.add_subcommand("name", "The output path the library chooses for SOURCE");
    name->add_option("SOURCE", o.naming.source, "Source file path")->required();
    name->add_option("--ext", o.naming.ext, "Extension of the output format");
    name->add_option("--other-ext", o.naming.otherExts, "Extension of a related output");
    name->add_option("--folder", o.naming.folder, "Output folder");
    name->add_option("--title", o.naming.title, "Output title");
    name->add_option("--other-path", o.naming.otherPaths, "A related output path");
    name->add_option("--reserve", o.naming.reserve, "A path reserved by this application");
    AddJson(name, o);

    auto* presetName = app.add_subcommand("preset-name", "PATH with the preset's name added "
                                                         "(when the preferences ask for it)");
    presetName->add_option("PATH", o.path, "Output path")->required();
    presetName->add_option("--preset", o.preset, "Preset name")->required();
    presetName->add_flag("--no-extension", o.noExtension, "Add the name at the very end");
    presetName->add_flag("--ingest", o.ingest, "The preset is an ingest preset");
    auto* baseName = app.add_subcommand("base-name", "PATH without its extension and preset name");
    baseName->add_option("PATH", o.path, "Output path")->required();
    baseName->add_option("--preset", o.preset, "Preset name")->required();
    for (auto* c : {presetName, baseName})
        AddJson(c, o);

    auto* count = app.add_subcommand("count", "The counted phrase for N");
    count->add_option("N", o.n, "The count (0 to 4294967295)")->required();
    count->add_option("SINGULAR", o.singular, "Phrase for one, with @0 for the count")->required();
    count->add_option("PLURAL", o.plural, "Phrase for any other count")->required();
    count->add_flag("--format-singular", o.formatSingular, "Put the count into the singular too");
    auto* summary = app.add_subcommand("summary", "One line naming each distinct item once");
    summary->add_option("ITEM", o.items, "Items");
    for (auto* c : {count, summary})
        AddJson(c, o);

    try
    {
        try
        {
            app.parse(argc, argv);
        }
        catch (const CLI::CallForHelp& e)
        {
            return app.exit(e);
        }
        catch (const CLI::CallForAllHelp& e)
        {
            return app.exit(e);
        }
        catch (const CLI::ParseError& e)
        {
            UsageError(std::string(e.what()) + "; see 'orvo-foundation --help'");
        }

        // Checks that need more than the command line's types, still before the library starts.
        if (prefsSet->parsed())
        {
            CheckUTF8("KEY", o.key);
            if (o.key.empty())
                UsageError("KEY must not be empty");
            CheckPrefValue(o.type, o.value);
        }
        if (prefsGet->parsed())
            CheckUTF8("KEY", o.key);
        if (userSet->parsed())
        {
            CheckUserName(o.name);
            CheckUTF8("LAST_LOGIN", o.lastLogin);
        }
        if (logWrite->parsed())
            CheckUTF8("TEXT", o.text);
        std::optional<std::int64_t> time;
        if (timeOption->count() > 0)
        {
            time = ParseDecimalTime(o.time);
            if (!time)
                UsageError("--time takes whole seconds since the epoch in decimal digits, not '" +
                           o.time + "'");
        }
        std::uint32_t where = 0;
        if (logWrite->parsed() || logHeader->parsed() || logFooter->parsed() ||
            logSeparator->parsed())
            where = ParseWhere(o.where);
        CheckUTF8("ITEM", o.items);
        std::uint32_t countN = 0;
        if (count->parsed())
        {
            CheckUTF8("SINGULAR", o.singular);
            CheckUTF8("PLURAL", o.plural);
            if (!ParseDecimalUInt(o.n, countN))
                UsageError("N must be a count from 0 to 4294967295 in decimal digits, not '" + o.n +
                           "'");
        }
        // The library holds paths and names as UTF-16: bytes that are not UTF-8 cannot reach
        // it unchanged, and a changed path would name another file.
        if (name->parsed())
        {
            CheckUTF8("SOURCE", o.naming.source);
            CheckUTF8("--ext", o.naming.ext);
            CheckUTF8("--other-ext", o.naming.otherExts);
            CheckUTF8("--folder", o.naming.folder);
            CheckUTF8("--title", o.naming.title);
            CheckUTF8("--other-path", o.naming.otherPaths);
            CheckUTF8("--reserve", o.naming.reserve);
        }
        if (presetName->parsed() || baseName->parsed())
        {
            CheckUTF8("PATH", o.path);
            CheckUTF8("--preset", o.preset);
        }
        if (!version->parsed() && !prefs->parsed() && !user->parsed() && !log->parsed() &&
            !name->parsed() && !presetName->parsed() && !baseName->parsed() && !count->parsed() &&
            !summary->parsed())
        {
            CheckUTF8("SOURCE", o.queue.sources);
            CheckUTF8("--ext", o.queue.ext);
            CheckUTF8("--preset", o.queue.preset);
            CheckUTF8("--folder", o.queue.folder);
            for (const auto& source : o.queue.sources)
                CheckRegularFile(source);
        }

        const Output out{o.json};
        if (version->parsed())
            RunVersion(out);
        else if (prefsPath->parsed())
            RunPrefsPath(out);
        else if (prefsList->parsed())
            RunPrefsList(out);
        else if (prefsGet->parsed())
            RunPrefsGet(out, o.key);
        else if (prefsSet->parsed())
            RunPrefsSet(out, o.key, o.type, o.value);
        else if (prefsReset->parsed())
            RunPrefsReset(out, o.yes);
        else if (userGet->parsed())
            RunUserGet(out);
        else if (userSet->parsed())
            RunUserSet(out, o.name, o.lastLogin);
        else if (logPath->parsed())
            RunLogPath(out);
        else if (logShow->parsed())
            RunLogShow(out, o.errorLog);
        else if (logWrite->parsed())
            RunLogWrite(out, o.text, o.timestamp || time.has_value(), time, where);
        else if (logHeader->parsed())
            RunLogBlock(out, LogBlock::kHeader, where);
        else if (logFooter->parsed())
            RunLogBlock(out, LogBlock::kFooter, where);
        else if (logSeparator->parsed())
            RunLogBlock(out, LogBlock::kSeparator, where);
        else if (logClear->parsed())
            RunLogClear(out, o.errorLog);
        else if (name->parsed())
            RunName(out, o.naming);
        else if (presetName->parsed())
            RunPresetName(out, o.path, o.preset, o.noExtension, o.ingest);
        else if (baseName->parsed())
            RunBaseName(out, o.path, o.preset);
        else if (count->parsed())
            RunCount(out, countN, o.singular, o.plural, o.formatSingular);
        else if (summary->parsed())
            RunSummary(out, o.items);
        else
            return RunQueue(o.queue);
        return 0;
    }
    catch (const ToolError& e)
    {
        std::cerr << "orvo-foundation: " << e.what() << "\n";
        return e.Status();
    }
    catch (const std::exception& e)
    {
        std::cerr << "orvo-foundation: unexpected error: " << e.what() << "\n";
        return kExitFailure;
    }
}
