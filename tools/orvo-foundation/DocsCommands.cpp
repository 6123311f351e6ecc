// orvo-foundation completion and manual: the bash completion and the manual page, both made
// from the command tree itself, so that every command and option is in them as it is in the
// help. The build runs both and installs what they print.
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "Tool.h"

namespace orvotool
{
namespace
{
std::vector<const CLI::App*> Commands(const CLI::App& inParent)
{
    return inParent.get_subcommands([](const CLI::App*) { return true; });
}

// Every command below inParent, depth first, with the words that lead to it.
void Walk(const CLI::App& inParent, const std::string& inPath,
          std::vector<std::pair<std::string, const CLI::App*>>& ioAll)
{
    for (const CLI::App* command : Commands(inParent))
    {
        const std::string path = inPath + " " + command->get_name();
        ioAll.emplace_back(path, command);
        Walk(*command, path, ioAll);
    }
}

// The options a command accepts: its own and those of the commands above it.
std::vector<std::string> OptionWords(const CLI::App& inCommand)
{
    std::vector<std::string> words;
    for (const CLI::App* command = &inCommand; command != nullptr; command = command->get_parent())
        for (const CLI::Option* option : command->get_options())
            for (const auto& name : option->get_lnames())
                words.push_back("--" + name);
    return words;
}

void PrintCompletion(const CLI::App& inRoot)
{
    std::vector<std::pair<std::string, const CLI::App*>> all{{"", &inRoot}};
    Walk(inRoot, "", all);
    std::cout << "# bash completion for orvo-foundation (made by 'orvo-foundation completion')\n"
                 "_orvo_foundation()\n"
                 "{\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]} path= word i\n"
                 "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                 "        word=${COMP_WORDS[i]}\n"
                 "        case \"$path $word\" in\n";
    for (const auto& [path, command] : all)
        if (!path.empty())
            std::cout << "        '" << path << "') path=\"$path $word\" ;;\n";
    std::cout << "        esac\n"
                 "    done\n"
                 "    local words=\n"
                 "    case \"$path\" in\n";
    for (const auto& [path, command] : all)
    {
        std::string words;
        for (const CLI::App* sub : Commands(*command))
            words += sub->get_name() + " ";
        for (const auto& option : OptionWords(*command))
            words += option + " ";
        std::cout << "        '" << path << "') words='" << words << "' ;;\n";
    }
    std::cout << "    esac\n"
                 "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
                 "    # Sources, paths and other values: the file names.\n"
                 "    [[ ${#COMPREPLY[@]} -eq 0 && $cur != -* ]] && COMPREPLY=($(compgen -f -- "
                 "\"$cur\"))\n"
                 "}\n"
                 "complete -o filenames -F _orvo_foundation orvo-foundation\n";
}

// Text as roff: a backslash and a leading dot or quote would be read as requests.
std::string Roff(const std::string& inText)
{
    std::string out;
    for (const char c : inText)
        out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines += (!line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" : "") + line + "\n";
    return lines;
}

void PrintManual(const CLI::App& inRoot)
{
    std::vector<std::pair<std::string, const CLI::App*>> all;
    Walk(inRoot, "orvo-foundation", all);
    std::cout
        << ".TH ORVO-FOUNDATION 1 \"\" \"orvo-foundation\" \"User Commands\"\n"
           ".SH NAME\n"
        << "orvo\\-foundation \\- " << Roff(inRoot.get_description().substr(17))
        << ".SH SYNOPSIS\n"
           ".B orvo\\-foundation\n"
           "[\\fB\\-\\-json\\fR] [\\fB\\-\\-verbose\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR...]\n"
           ".SH DESCRIPTION\n"
           "Runs the encoding queue of the foundation library and shows or changes what the "
           "library keeps: the user's preferences and their file, the current user, the "
           "encoding logs and the rules that name output files.\n"
           "Results go to standard output, progress and diagnostics to standard error.\n"
           "Commands that only look (version, prefs path, prefs list, prefs get, user get, "
           "log path, log show, name, queue \\-\\-dry\\-run) leave the disk as they found it.\n"
           ".SH GLOBAL OPTIONS\n";
    for (const CLI::Option* option : inRoot.get_options())
        std::cout << ".TP\n.B " << Roff(option->get_name()) << Roff(option->get_description());
    std::cout << ".SH COMMANDS\n";
    for (const auto& [path, command] : all)
    {
        std::cout << ".SS \"" << Roff(path).substr(0, Roff(path).size() - 1) << "\"\n"
                  << Roff(command->get_description());
        for (const CLI::Option* option : command->get_options())
        {
            if (option->get_name() == "--help" || option->get_name().empty())
                continue;
            const std::string names =
                option->get_positional() ? option->get_name(true) : option->get_name(false, true);
            std::cout << ".TP\n.B " << Roff(names) << Roff(option->get_description());
        }
        const std::string footer = command->get_footer();
        if (!footer.empty())
            std::cout << ".PP\n.nf\n"
                      << Roff(footer.substr(footer.find_first_not_of('\n'))) << ".fi\n";
    }
    std::cout << ".SH EXIT STATUS\n"
                 "0 success; 1 the work failed (a source that could not be encoded, a file that "
                 "could not be read or written); 2 a usage error, found before anything starts; "
                 "3 the user cancelled the queue with a key (q or Escape in its progress "
                 "dialog); 128 + \\fIn\\fR when signal \\fIn\\fR (INT, TERM, HUP, PIPE) stopped "
                 "the work.\n"
                 ".SH ENVIRONMENT\n"
                 ".TP\n.B HOME\nThe preferences folder lies in its Documents folder.\n"
                 ".TP\n.B XDG_DOCUMENTS_DIR\nThe documents folder, when set.\n"
                 ".TP\n.B TMPDIR\nWhere the queue makes its sample when no sources are given.\n"
                 ".SH FILES\n"
                 ".TP\n.I ~/Documents/Corvane/Orvo Encoder/15.0/OrvoPrefs.xml\n"
                 "The preferences (in the user's sub-folder when a cloud user is current).\n"
                 ".TP\n.I ~/Documents/Corvane/Orvo Encoder/15.0/OrvoEncodingLog.txt\n"
                 "The encoding log; OrvoEncodingErrorLog.txt beside it holds the failures.\n";
}
} // namespace

void AddDocsCommands(Cli& ioCli)
{
    CLI::App* completion =
        ioCli.AddCommand(ioCli.Root(), "completion", "Print the bash completion of this tool",
                         "  source <(orvo-foundation completion)\n");
    ioCli.OnRun(completion, {}, [&ioCli](const Output&) { PrintCompletion(ioCli.Root()); });
    CLI::App* manual =
        ioCli.AddCommand(ioCli.Root(), "manual", "Print the manual page of this tool (roff)",
                         "  orvo-foundation manual | man -l -\n");
    ioCli.OnRun(manual, {}, [&ioCli](const Output&) { PrintManual(ioCli.Root()); });
}
} // namespace orvotool
