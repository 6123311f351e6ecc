// The tool's command-line conventions (see Cli.h): global options, help, "did you mean",
// errors as one line or one JSON object, and the exit statuses.
#include "Cli.h"

#include "Help.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>
#include <string_view>

#include "Escape.h"

#include "LibrarySession.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "Reports.h"
#include "Signals.h"
#include "ValueChecks.h"
#include "vyrcore/debug.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
constexpr const char* kToolName = "orvo-foundation";

// Edits between two words, a swap of neighbouring letters counting as one; case is ignored.
std::size_t EditDistance(const std::string& inA, const std::string& inB)
{
    const auto same = [&](std::size_t i, std::size_t j)
    {
        return std::tolower(static_cast<unsigned char>(inA[i])) ==
               std::tolower(static_cast<unsigned char>(inB[j]));
    };
    const std::size_t width = inB.size() + 1;
    std::vector<std::size_t> d((inA.size() + 1) * width);
    for (std::size_t i = 0; i <= inA.size(); ++i)
        d[i * width] = i;
    for (std::size_t j = 0; j <= inB.size(); ++j)
        d[j] = j;
    for (std::size_t i = 1; i <= inA.size(); ++i)
        for (std::size_t j = 1; j <= inB.size(); ++j)
        {
            std::size_t& cell = d[i * width + j];
            cell = std::min({d[(i - 1) * width + j] + 1, d[i * width + j - 1] + 1,
                             d[(i - 1) * width + j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
            if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
                cell = std::min(cell, d[(i - 2) * width + j - 2] + 1);
        }
    return d.back();
}

// The subcommand of inParent named inName, or null.
CLI::App* FindCommand(CLI::App& inParent, const std::string& inName)
{
    const auto found = inParent.get_subcommands([&](const CLI::App* inSub)
                                                { return inSub->get_name() == inName; });
    return found.empty() ? nullptr : found.front();
}

std::vector<std::string> CommandNames(const CLI::App& inParent)
{
    std::vector<std::string> names;
    for (const CLI::App* sub : inParent.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// The long option names of inCommand and of the commands above it, whose options it accepts too.
std::vector<std::string> OptionNames(const CLI::App& inCommand)
{
    std::vector<std::string> names;
    for (const CLI::App* command = &inCommand; command != nullptr; command = command->get_parent())
        for (const CLI::Option* option : command->get_options())
            for (const auto& name : option->get_lnames())
                names.push_back("--" + name);
    return names;
}

// The innermost command that the command line named.
CLI::App* Innermost(CLI::App& inRoot)
{
    CLI::App* innermost = &inRoot;
    for (auto named = innermost->get_subcommands(); !named.empty();
         named = innermost->get_subcommands())
        innermost = named.front();
    return innermost;
}

std::string ExamplesFooter(const std::string& inExamples)
{
    return inExamples.empty() ? std::string() : "\nExamples:\n" + inExamples;
}

// Whether --json stands on the command line before any "--", for errors found while the
// command line itself was being read.
bool JsonOnCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "--")
            return false;
        if (word == "--json")
            return true;
    }
    return false;
}
} // namespace

// ---- output

void Output::Emit(const nlohmann::json& inDocument, const std::string& inText) const
{
    if (json)
        std::cout << inDocument.dump(2) << "\n";
    else
    {
        std::cout << inText;
        if (!inText.empty() && inText.back() != '\n')
            std::cout << "\n";
    }
}

void Output::Note(const std::string& inText) const
{
    std::cerr << kToolName << ": " << inText << "\n";
}

// ---- the command line

Cli::Cli()
    : mRoot(std::make_unique<CLI::App>(
          "orvo-foundation: the foundation library of Orvo Encoder from the command line",
          kToolName))
{
    // Every command added later takes the tool's help from here.
    UseToolHelp(*mRoot);
    // Global options are accepted after a command's name too: a command passes what it does
    // not know to its parent.
    mRoot->fallthrough();
    mRoot->add_flag("--json", mOutput.json, "Print JSON for scripts instead of text");
    mRoot->add_flag("--verbose", mOutput.verbose,
                    "Also print the library's own diagnostic reports");
    mRoot
        ->add_option("--credential-name", CredentialNames(),
                     "Declare NAME a credential (repeatable): its value is never shown, and a "
                     "value under it in the preference file moves into the secure store when "
                     "the preferences are saved")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->check(CLI::Validator(
            [](const std::string& inName) {
                return vyrcore::string::IsValidUTF8(inName) ? std::string()
                                                            : std::string("NAME is not UTF-8");
            },
            "", "UTF-8"));
    mRoot->set_version_flag("--version",
                            std::string(kToolName) + " (" + U8(fdn::kOrvoApplicationName) + ") " +
                                U8(fdn::kOrvoApplicationVersion),
                            "Print the tool's name and version and exit");
    mRoot->footer(ExamplesFooter("  orvo-foundation queue clip.mov\n"
                                 "  orvo-foundation prefs list\n"
                                 "  orvo-foundation help prefs set\n"));
    mRoot->callback(
        [this]
        {
            if (!mWork)
                mWork = [this](const Output&)
                {
                    std::cout << HelpText(*mRoot);
                    return 0;
                };
        });
    AddHelpCommand();
}

CLI::App* Cli::AddGroup(CLI::App& inParent, const std::string& inName,
                        const std::string& inDescription, const std::string& inExamples)
{
    CLI::App* group = inParent.add_subcommand(inName, inDescription);
    group->footer(ExamplesFooter(inExamples));
    // Runs after the callbacks of the group's commands: work already chosen means one of them
    // was named.
    group->callback(
        [this, group]
        {
            if (!mWork)
                mWork = [group](const Output&)
                {
                    std::cout << HelpText(*group);
                    return 0;
                };
        });
    return group;
}

CLI::App* Cli::AddCommand(CLI::App& inParent, const std::string& inName,
                          const std::string& inDescription, const std::string& inExamples)
{
    CLI::App* command = inParent.add_subcommand(inName, inDescription);
    command->footer(ExamplesFooter(inExamples));
    return command;
}

void Cli::OnRunWithStatus(CLI::App* inCommand, std::function<void()> inCheck, Work inWork)
{
    inCommand->callback(
        [this, check = std::move(inCheck), work = std::move(inWork)]
        {
            if (check)
                check();
            mWork = work;
        });
}

void Cli::OnRun(CLI::App* inCommand, std::function<void()> inCheck,
                std::function<void(const Output&)> inWork)
{
    OnRunWithStatus(inCommand, std::move(inCheck),
                    [work = std::move(inWork)](const Output& inOut)
                    {
                        work(inOut);
                        return 0;
                    });
}

void Cli::SetArgumentWords(const std::string& inArgument, std::vector<std::string> inWords)
{
    mArgumentWords[inArgument] = std::move(inWords);
}

void Cli::BeforeWork(std::function<void()> inSetUp)
{
    mSetUps.push_back(std::move(inSetUp));
}

void Cli::AddHelpCommand()
{
    auto words = std::make_shared<std::vector<std::string>>();
    CLI::App* help = AddCommand(*mRoot, "help", "Show the help of a command",
                                "  orvo-foundation help queue\n"
                                "  orvo-foundation help prefs set\n");
    // Required, so that the words are taken as this command's and not as the commands they
    // name; a bare "help" is answered where the missing words are found (Run).
    help->add_option("COMMAND", *words, "The command's words")->required();
    mHelp = help;
    OnRun(
        help,
        [this, words]
        {
            CLI::App* command = mRoot.get();
            for (const auto& word : *words)
            {
                CLI::App* next = FindCommand(*command, word);
                if (next == nullptr)
                    UsageError(UnknownCommand(*command, word));
                command = next;
            }
        },
        [this, words](const Output&)
        {
            CLI::App* command = mRoot.get();
            for (const auto& word : *words)
                command = FindCommand(*command, word);
            std::cout << HelpText(*command);
        });
}

std::string Cli::UnknownCommand(const CLI::App& inParent, const std::string& inWord) const
{
    return "'" + inWord + "' is not a command of '" + CommandPath(inParent) + "'" +
           DidYouMean(inWord, CommandNames(inParent)) + "; see '" + CommandPath(inParent) +
           " --help'";
}

std::string Cli::LeftOver(const CLI::App& inCommand, const std::vector<std::string>& inLeft) const
{
    const std::string word = inLeft.empty() ? std::string() : inLeft.front();
    if (!word.empty() && word[0] != '-' && !CommandNames(inCommand).empty())
        return UnknownCommand(inCommand, word);
    const std::string option = word.substr(0, word.find('='));
    return "'" + word + "' is not an argument of '" + CommandPath(inCommand) + "'" +
           (word.rfind("--", 0) == 0 ? DidYouMean(option, OptionNames(inCommand)) : std::string()) +
           "; see '" + CommandPath(inCommand) + " --help'";
}

int Cli::Report(const ToolError& inError) const
{
    // An error may echo an argument or a name from a file: escaped for the terminal, exact in
    // JSON (whose own escapes make it safe).
    if (mOutput.json)
        std::cerr
            << nlohmann::json{{"error", inError.what()}, {"exitStatus", inError.Status()}}.dump()
            << "\n";
    else
        mOutput.Note(inError.Lines() ? std::string(inError.what())
                                     : orvo::encoding::EscapeControls(inError.what()));
    return inError.Status();
}

int Cli::Run(int argc, char** argv)
{
    // The handler refers to this Cli: the previous one comes back before Run returns.
    struct HandlerScope
    {
        vyrcore::debug::AssertHandler previous;
        ~HandlerScope() { vyrcore::debug::SetAssertHandler(previous); }
    } handlerScope{vyrcore::debug::SetAssertHandler(
        [this](const vyrcore::debug::AssertReport& inReport)
        {
            RecordReport(inReport);
            // A report's message may carry text from outside (a user name from the settings
            // file, a path), so it reaches the terminal escaped.
            const std::string message = orvo::encoding::EscapeControls(inReport.message);
            // A credential left in the preference file, in the clear, and a user whose file is
            // left unread are the user's to know of, whatever the verbosity (a script reading
            // --json gets the command's result); each once, however often it was reported.
            static std::set<std::string> sSaid;
            if (!mOutput.verbose && !mOutput.json &&
                (inReport.condition == std::string_view(fdn::kCredentialNotMovedCondition) ||
                 inReport.condition == std::string_view(fdn::kUnusableUserNameCondition)))
            {
                if (sSaid.insert(message).second)
                    std::cerr << kToolName << ": " << message << "\n";
            }
            else if (mOutput.verbose)
                std::cerr << kToolName << ": report: failed check \"" << inReport.condition
                          << "\"" << (message.empty() ? "" : " (" + message + ")") << " at "
                          << inReport.file << ":" << inReport.line << "\n";
            return vyrcore::debug::AssertAction::kContinue;
        })};
    int status = 0;
    try
    {
        try
        {
            mRoot->parse(argc, argv);
        }
        catch (const CLI::Success& e) // --help, --help-all, --version
        {
            status = mRoot->exit(e);
            std::cout.flush();
            if (!std::cout)
                Fail("cannot write to standard output");
            return status;
        }
        catch (const CLI::ParseError& e)
        {
            const CLI::App* innermost = Innermost(*mRoot);
            if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && innermost == mHelp)
            {
                std::cout << HelpText(*mRoot);
                return 0;
            }
            if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr)
                UsageError(LeftOver(*innermost, mRoot->remaining(true)));
            UsageError(ParseErrorText(e) + "; see '" + CommandPath(*innermost) + " --help'");
        }
        for (const auto& setUp : mSetUps)
            setUp();
        status = mWork(mOutput);
        std::cout.flush();
        if (!std::cout)
            Fail("cannot write the results to standard output");
    }
    catch (const ToolError& e)
    {
        // An error found while the command line was read may come before --json was stored.
        mOutput.json = mOutput.json || JsonOnCommandLine(argc, argv);
        status = Report(e);
    }
    catch (const std::exception& e)
    {
        status = Report(ToolError(kExitFailure, std::string("unexpected error: ") + e.what()));
    }
    if (SignalScope::Received() != 0)
        return 128 + SignalScope::Received();
    return status;
}

std::vector<std::string> NearestWords(const std::string& inWord,
                                      const std::vector<std::string>& inCandidates)
{
    // A slip is a few letters off: about one edit in three letters, at least one, at most three.
    const std::size_t limit = std::clamp<std::size_t>(inWord.size() / 3, 1, 3);
    std::size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const auto& candidate : inCandidates)
    {
        // The word itself is no suggestion ("no 'IdleTime' (did you mean 'IdleTime'?)").
        if (candidate == inWord ||
            std::find(nearest.begin(), nearest.end(), candidate) != nearest.end())
            continue;
        const std::size_t distance = EditDistance(inWord, candidate);
        if (distance > limit || distance > best)
            continue;
        if (distance < best)
            nearest.clear();
        best = distance;
        nearest.push_back(candidate);
    }
    return nearest;
}

std::string DidYouMean(const std::string& inWord, const std::vector<std::string>& inCandidates)
{
    const auto nearest = NearestWords(inWord, inCandidates);
    if (nearest.empty())
        return {};
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i)
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + ("'" + nearest[i] + "'");
    return text + "?)";
}
} // namespace orvotool
