// The shape every command of orvo-foundation follows, and the pieces the commands share.
//
// A command group lives in a file of its own with one entry point, `void AddXxxCommands(Cli&)`,
// that main calls. The entry point declares the group's commands on the Cli (AddGroup,
// AddCommand), each with an options struct of its own, and gives each command its work with
// OnRun: a check that reads the options once the command line is in (converting every value
// once, into the struct) and the work itself, which runs only after every check passed.
//
// What the Cli carries for every command, so that no command repeats it:
// - `--json` and `--verbose`, accepted before or after the command's name;
// - `--version`; `help [COMMAND...]`; a bare group prints its own help;
// - a mistyped command names the word and suggests the nearest ("did you mean 'queue'?");
// - errors: one line "orvo-foundation: ..." on standard error, or with --json one JSON object
//   {"error": ..., "exitStatus": ...} there; exit 0 success, 1 a failure of the work, 2 a usage
//   error (found before the work starts, so nothing on disk is touched), 3 the user cancelled
//   the work (a key in its progress dialog), 128 + n when signal n ended the work (see
//   SignalScope);
// - the library's assertion reports are collected (see Reports) and reach the terminal only
//   with --verbose;
// - `--credential-name NAME` (repeatable): every LibrarySession and LibraryLook declares these
//   names as credentials, so that a session's save moves a value under them from the
//   preference file into the secure store (a look saves nothing, so it moves nothing); no
//   command shows a value under them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace orvotool
{
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 3;

// A failure that ends the command with one line on standard error (its message escaped, for
// it may echo an argument or a name from a file), or with a message of several lines whose
// maker escaped each text from outside in it (inLines).
class ToolError : public std::runtime_error
{
public:
    ToolError(int inStatus, const std::string& inMessage, bool inLines = false)
        : std::runtime_error(inMessage), mStatus(inStatus), mLines(inLines)
    {
    }
    int Status() const { return mStatus; }
    bool Lines() const { return mLines; }

private:
    int mStatus;
    bool mLines;
};

[[noreturn]] inline void Fail(const std::string& inMessage)
{
    throw ToolError(kExitFailure, inMessage);
}
[[noreturn]] inline void UsageError(const std::string& inMessage)
{
    throw ToolError(kExitUsage, inMessage);
}

// How the user asked to be answered; every command's work receives it.
struct Output
{
    bool json = false;
    bool verbose = false;
    // Prints either the text for people or the JSON document for scripts, on standard output.
    void Emit(const nlohmann::json& inDocument, const std::string& inText) const;
    // A diagnostic for people on standard error ("orvo-foundation: " and inText).
    void Note(const std::string& inText) const;
};

// What a command does once its command line is read and checked; returns the exit status.
using Work = std::function<int(const Output&)>;

class Cli
{
public:
    Cli();
    Cli(const Cli&) = delete;
    Cli& operator=(const Cli&) = delete;

    // The tool's top level, to which groups and commands are added.
    CLI::App& Root() { return *mRoot; }
    const CLI::App& Root() const { return *mRoot; }

    // A group of commands (`prefs`, `log`); run without one of them it prints its help.
    // inExamples, lines of example uses, end the group's --help.
    CLI::App* AddGroup(CLI::App& inParent, const std::string& inName,
                       const std::string& inDescription, const std::string& inExamples);
    // A command that does work. inExamples end its --help.
    CLI::App* AddCommand(CLI::App& inParent, const std::string& inName,
                         const std::string& inDescription, const std::string& inExamples);
    // Gives inCommand its callback: inCheck (may be empty) looks at the options as soon as the
    // command line is read, converts what needs converting into the options struct and throws
    // UsageError for bad input; inWork runs after the whole command line passed and succeeds
    // unless it throws.
    void OnRun(CLI::App* inCommand, std::function<void()> inCheck,
               std::function<void(const Output&)> inWork);
    // The same for work whose result is the exit status.
    void OnRunWithStatus(CLI::App* inCommand, std::function<void()> inCheck, Work inWork);

    // inSetUp runs once the whole command line passed its checks, before the chosen work (help
    // included), for set-up that global options ask for; set-ups run in the order they were
    // added. What it throws ends the command like an error of the work.
    void BeforeWork(std::function<void()> inSetUp);

    // Parses, runs the chosen work and turns every error into its message and exit status.
    int Run(int argc, char** argv);

    // The words an argument named inArgument takes ("WINDOW": main, settings, metadata), for
    // the completion. The file that owns the argument names them, once. Files (SOURCE, PATH,
    // FILE), folders (FOLDER) and command words (COMMAND) need no words.
    void SetArgumentWords(const std::string& inArgument, std::vector<std::string> inWords);
    const std::map<std::string, std::vector<std::string>>& ArgumentWords() const
    {
        return mArgumentWords;
    }

private:
    void AddHelpCommand();
    // The message for a word that is no command of inParent, with the nearest command.
    std::string UnknownCommand(const CLI::App& inParent, const std::string& inWord) const;
    // The message for words left over after inCommand's own: a mistyped command or option.
    std::string LeftOver(const CLI::App& inCommand, const std::vector<std::string>& inLeft) const;
    int Report(const ToolError& inError) const;

    std::unique_ptr<CLI::App> mRoot;
    Output mOutput;
    Work mWork;
    std::vector<std::function<void()>> mSetUps;
    CLI::App* mHelp = nullptr;
    std::map<std::string, std::vector<std::string>> mArgumentWords;
};

// The words of inCandidates nearest to inWord (by edit distance, ignoring case), best first,
// or none when none is near enough to be a likely slip.
std::vector<std::string> NearestWords(const std::string& inWord,
                                      const std::vector<std::string>& inCandidates);
// " (did you mean 'a' or 'b'?)" for the words of NearestWords, or "" when there are none.
std::string DidYouMean(const std::string& inWord, const std::vector<std::string>& inCandidates);

} // namespace orvotool
