// orvo-foundation completion and manual: the bash completion and the manual page, both made
// from the command tree itself, so that every command and option is in them as it is in the
// help. The build runs both and installs what they print.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "Commands.h"
#include "Help.h"
#include "OrvoVersion.h"
#include "Tool.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
// CLI11's get_subcommands() without a filter gives just the subcommands found on the command line.
// The filter that accepts whatever it is asked about gives the whole tree, typed or not.
std::vector<const CLI::App*> Commands(const CLI::App& inParent)
{
    return inParent.get_subcommands([](const CLI::App*) { return true; });
}

// Every command below inParent, depth first, with the words that lead to it.
void Walk(const CLI::App& inParent, const std::string& inPath,
          std::vector<std::pair<std::string, const CLI::App*>>& ioAll)
{
    // A command is added before the commands below it, so the manual describes a group first and
    // then its members. With an empty inPath the path starts with a blank, as in " prefs get". The
    // completion script relies on that, since it builds its own path with path="$path $word".
    for (const CLI::App* command : Commands(inParent))
    {
        const std::string path = inPath + " " + command->get_name();
        ioAll.emplace_back(path, command);
        Walk(*command, path, ioAll);
    }
}

// The options a command accepts: its own and those of the commands above it, each once.
std::vector<const CLI::Option*> AcceptedOptions(const CLI::App& inCommand)
{
    // The walk starts at the command itself and climbs to the root, and the set keeps the first
    // option of a name. A command's own option therefore wins over one of the same name higher up,
    // and --help, which CLI11 gives to subcommands too, is listed once.
    std::vector<const CLI::Option*> options;
    std::set<std::string> seen;
    for (const CLI::App* command = &inCommand; command != nullptr; command = command->get_parent())
        for (const CLI::Option* option : command->get_options())
            if (!option->get_positional() && seen.insert(option->get_name()).second)
                options.push_back(option);
    return options;
}

std::vector<std::string> LongNames(const CLI::Option& inOption)
{
    // CLI11 keeps names without their dashes, so they are put back here. Short names come before
    // long ones, and OptionHeading shows them in that order.
    std::vector<std::string> names;
    for (const auto& name : inOption.get_snames())
        names.push_back("-" + name);
    for (const auto& name : inOption.get_lnames())
        names.push_back("--" + name);
    return names;
}

// The arguments a command takes in order, one word each ("KEY TYPE VALUE"); a last one that
// repeats ends in "...".
std::string PositionalWords(const CLI::App& inCommand)
{
    // The words become the case labels that _orvo_foundation_values is asked for, so they must be
    // bare argument names.
    std::string words;
    for (const CLI::Option* option : inCommand.get_options())
    {
        if (!option->get_positional())
            continue;
        // One CLI11 positional can stand for several arguments. "KEY [TYPE] VALUE" is split at the
        // blanks into three words, and the brackets that mark an optional one are taken off, which
        // gives "KEY TYPE VALUE".
        const std::string name = option->get_name();
        std::istringstream parts(name);
        for (std::string part; parts >> part;)
        {
            if (part.size() > 2 && part.front() == '[' && part.back() == ']')
                part = part.substr(1, part.size() - 2);
            words += (words.empty() ? "" : " ") + part;
        }
        // A name of several words takes one value for each word, so a maximum above one does not
        // mean repetition there. Only a single word such as SOURCE becomes "SOURCE...", and the
        // script strips the dots again before it looks up values.
        if (option->get_items_expected_max() > 1 && name.find(' ') == std::string::npos)
            words += "...";
    }
    return words;
}

// Puts one blank between words and none at either end; an empty list gives an empty string.
// OptionHeading turns these blanks into commas, and the script splits the lists at them.
std::string Join(const std::vector<std::string>& inWords)
{
    std::string joined;
    for (const auto& word : inWords)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// inWords one a line, quoted for the shell: a word list for compgen with IFS a line end, so
// that a word may hold blanks ("Ingest Preset Preference").
std::string WordLines(const std::vector<std::string>& inWords)
{
    // The result is a bash $'...' string, in which the two characters \n stand for a line end. The
    // words bash and zsh become $'bash\nzsh\n'.
    std::string quoted = "$'";
    for (const auto& word : inWords)
    {
        // Inside $'...' a bare quote would end the string and a bare backslash would start an
        // escape, so both get a backslash in front.
        for (const char c : word)
            quoted += c == '\''   ? std::string("\\'")
                      : c == '\\' ? std::string("\\\\")
                                  : std::string(1, c);
        quoted += "\\n";
    }
    return quoted + "'";
}

// The completion as a bash script: the command tree as case tables, a function that walks the
// words typed so far, and the values of each argument by its name (see Help.h, ArgumentName).
void PrintCompletion(const Cli& inCli)
{
    const CLI::App& root = inCli.Root();
    // The root is entered by hand under the empty path because Walk adds just what lies below its
    // argument. That entry lets the script complete the first word, when no command has been typed
    // yet.
    std::vector<std::pair<std::string, const CLI::App*>> all{{"", &root}};
    Walk(root, "", all);
    // The script is collected in memory and goes to standard output in one piece at the end.
    std::ostringstream out;
    out << "# bash completion for orvo-foundation (made by 'orvo-foundation completion')\n"
           "\n# The commands below a command path.\n"
           "_orvo_foundation_commands()\n{\n    case \"$1\" in\n";
    // A command with nothing below it gets no case, so the shell function prints nothing for it.
    // The main function then counts the words that follow as arguments and not as commands.
    for (const auto& [path, command] : all)
    {
        std::vector<std::string> names;
        for (const CLI::App* sub : Commands(*command))
            names.push_back(sub->get_name());
        if (!names.empty())
            out << "    '" << path << "') echo '" << Join(names) << "' ;;\n";
    }
    out << "    esac\n}\n"
           "\n# The options a command path accepts.\n"
           "_orvo_foundation_options()\n{\n    case \"$1\" in\n";
    // AcceptedOptions has already merged in the options of the commands above, so the script finds
    // them all under one path and need not climb the tree itself.
    for (const auto& [path, command] : all)
    {
        std::vector<std::string> names;
        for (const CLI::Option* option : AcceptedOptions(*command))
            for (const auto& name : LongNames(*option))
                names.push_back(name);
        out << "    '" << path << "') echo '" << Join(names) << "' ;;\n";
    }
    out << "    esac\n}\n"
           "\n# What the option $2 of the command path $1 takes; nothing for a flag.\n"
           "_orvo_foundation_option_argument()\n{\n    case \"$1 $2\" in\n";
    // The label joins path and option name, because the same option may take different things in
    // different commands. For --shell the line is ' completion --shell') echo SHELL. Flags get no
    // case, and the empty answer tells the script that the next word is not a value.
    for (const auto& [path, command] : all)
    {
        // The root's options are written after this loop with a pattern in place of a path.
        if (command == &root)
            continue;
        for (const CLI::Option* option : command->get_options())
            if (!option->get_positional() && !ArgumentName(*option).empty())
                for (const auto& name : LongNames(*option))
                    out << "    '" << path << " " << name << "') echo " << ArgumentName(*option)
                        << " ;;\n";
    }
    // The leading * matches any path, the empty one included. Bash takes the first case that
    // matches, so these lines must come after the exact ones or they would hide a command's own
    // option of the same name.
    for (const CLI::Option* option : root.get_options()) // accepted after every command
        if (!option->get_positional() && !ArgumentName(*option).empty())
            for (const auto& name : LongNames(*option))
                out << "    *' " << name << "') echo " << ArgumentName(*option) << " ;;\n";
    out << "    esac\n}\n"
           "\n# The arguments of a command path, in order.\n"
           "_orvo_foundation_positionals()\n{\n    case \"$1\" in\n";
    // Commands without arguments are left out; the main function sees an empty list for them and
    // stops there.
    for (const auto& [path, command] : all)
        if (const std::string words = PositionalWords(*command); !words.empty())
            out << "    '" << path << "') echo '" << words << "' ;;\n";
    // IFS is a line end in this function, so compgen -W splits its list there and not at blanks.
    // The command list is joined with blanks, which is why the COMMAND case turns them into line
    // ends first. $3 has the same leading blank as a command path, so it can be looked up as one.
    out << "    esac\n}\n"
           "\n# The values of the argument $1 that start with $2 ($3: the command words after "
           "help).\n"
           "_orvo_foundation_values()\n{\n    local IFS=$'\\n'\n    case \"$1\" in\n"
           "    SOURCE | PATH | FILE) compgen -f -- \"$2\" ;;\n"
           "    FOLDER) compgen -d -- \"$2\" ;;\n"
           "    COMMAND)\n"
           "        local commands\n"
           "        commands=$(_orvo_foundation_commands \"$3\")\n"
           "        compgen -W \"${commands// /$'\\n'}\" -- \"$2\"\n"
           "        ;;\n";
    // The key is the name that ArgumentName or PositionalWords gives, and a list under another
    // name would not be found. The fixed cases for SOURCE, PATH, FILE, FOLDER and COMMAND stand
    // earlier in the script, so they win over a list set for one of those names.
    for (const auto& [argument, words] : inCli.ArgumentWords())
    {
        // With "one,two,th" typed, head becomes "one,two," and compgen looks for words that start
        // with "th". The -P option puts head back in front, since the shell replaces the whole
        // word and not just its last item.
        if (argument == "WHERE") // a comma-separated list: the last item is completed
            out << "    WHERE)\n"
                   "        local head=\n"
                   "        [[ $2 == *,* ]] && head=${2%,*},\n"
                   "        compgen -P \"$head\" -W "
                << WordLines(words) << " -- \"${2##*,}\"\n        ;;\n";
        else
            out << "    " << argument << ") compgen -W " << WordLines(words) << " -- \"$2\" ;;\n";
    }
    // The main function walks the words before the cursor. A word extends the path while it names
    // a subcommand and no argument has been seen; after that, words are counted in n. An option
    // that takes a value skips it, along with a "=" that bash split off, so "--shell = zsh" is
    // stepped over whole. Then it completes, in this order, an option's value, an option name, or
    // subcommands together with the argument at position n. Past the end of the list, the last
    // argument is offered again if it ends in "...".
    out << "    esac\n}\n"
           "\n# Adds the values of _orvo_foundation_values to COMPREPLY, one a line (a file or a "
           "key may "
           "hold blanks).\n"
           "_orvo_foundation_add_values()\n{\n"
           "    local IFS=$'\\n'\n"
           "    COMPREPLY+=($(_orvo_foundation_values \"$@\"))\n"
           "}\n"
           "\n_orvo_foundation()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    local path= after= n=0 i word argument\n"
           "    # The command path, and the arguments typed after it (an option's value is no "
           "argument).\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        if [[ $word == -* ]]; then\n"
           "            if [[ -n $(_orvo_foundation_option_argument \"$path\" \"$word\") ]]; then\n"
           "                [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))\n"
           "                ((i++))\n"
           "            fi\n"
           "        elif ((n == 0)) && [[ \" $(_orvo_foundation_commands \"$path\") \" == *\" "
           "$word \"* ]]; then\n"
           "            path=\"$path $word\"\n"
           "        else\n"
           "            ((n++))\n"
           "            after=\"$after $word\"\n"
           "        fi\n"
           "    done\n"
           "    # --folder=DIR: bash splits the word at the \"=\".\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    fi\n"
           "    COMPREPLY=()\n"
           "    if [[ $prev == -* ]]; then\n"
           "        argument=$(_orvo_foundation_option_argument \"$path\" \"$prev\")\n"
           "        if [[ -n $argument ]]; then\n"
           "            _orvo_foundation_add_values \"$argument\" \"$cur\"\n"
           "            return\n"
           "        fi\n"
           "    fi\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$(_orvo_foundation_options \"$path\")\" -- "
           "\"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    ((n == 0)) && COMPREPLY=($(compgen -W \"$(_orvo_foundation_commands \"$path\")\" "
           "-- \"$cur\"))\n"
           "    local arguments=($(_orvo_foundation_positionals \"$path\"))\n"
           "    ((${#arguments[@]})) || return\n"
           "    argument=${arguments[n < ${#arguments[@]} ? n : ${#arguments[@]} - 1]}\n"
           "    ((n < ${#arguments[@]})) || [[ $argument == *... ]] || return\n"
           "    _orvo_foundation_add_values \"${argument%...}\" \"$cur\" \"$after\"\n"
           "}\n";
    // With -o filenames readline treats the results as file names: it adds a slash to a folder and
    // quotes blanks. The functions must all be defined before this line registers the last of
    // them.
    std::cout << out.str() << "complete -o filenames -F _orvo_foundation orvo-foundation\n";
}

// The zsh completion: the bash one, run by zsh's emulation of bash completion. The file is
// autoloaded as the function _orvo-foundation; its first run defines the bash functions and
// completes at once.
void PrintZshCompletion(const Cli& inCli)
{
    // zsh reads the #compdef tag from the first line of the file, so nothing may be printed before
    // it. bashcompinit has to run before the bash part, because it supplies the complete and
    // compgen that the script calls.
    std::cout << "#compdef orvo-foundation\n"
                 "# zsh completion for orvo-foundation (made by 'orvo-foundation completion "
                 "--shell zsh')\n"
                 "autoload -U +X bashcompinit && bashcompinit\n";
    PrintCompletion(inCli);
    // The bash script ends by registering its function, which does not complete anything yet. This
    // call answers the key press that caused the file to be loaded.
    std::cout << "_bash_complete -o filenames -F _orvo_foundation \"$@\"\n";
}

// The date of the manual: SOURCE_DATE_EPOCH's when set (a reproducible build), else today's.
std::string ManualDate()
{
    // The current time stays in place when the variable is unset or ParseDecimalTime gives no
    // value.
    std::time_t when = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        if (const auto seconds = ParseDecimalTime(epoch))
            when = static_cast<std::time_t>(*seconds);
    // The date is taken in UTC, so the same second gives the same date in each time zone; 86400 is
    // 1970-01-02. If gmtime_r cannot convert the time, text stays empty and the page has an empty
    // date.
    std::tm parts{};
    char text[16] = "";
    if (gmtime_r(&when, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// How an option or argument is shown: "--rate BYTES_PER_S", "SOURCE".
std::string OptionHeading(const CLI::Option& inOption)
{
    // A positional is shown by its name alone, without dashes or a type.
    if (inOption.get_positional())
        return inOption.get_name();
    std::string names = Join(LongNames(inOption));
    // "-h --help" becomes "-h, --help". The search goes on two characters further, past the blank
    // just inserted; one character further it would find that same blank again and never end. The
    // argument's name is added after the loop, so no comma comes before it.
    for (std::size_t at = names.find(' '); at != std::string::npos; at = names.find(' ', at + 2))
        names.replace(at, 1, ", ");
    const std::string argument = ArgumentName(inOption);
    return argument.empty() ? names : names + " " + argument;
}

// A default is shown just for options that take a value, since one for a flag would tell the
// reader nothing. --shell gives "bash or zsh (default: bash)".
std::string OptionText(const CLI::Option& inOption)
{
    std::string text = inOption.get_description();
    if (!inOption.get_default_str().empty() && !ArgumentName(inOption).empty())
        text += " (default: " + inOption.get_default_str() + ")";
    return text + "\n";
}

// Text as roff: a backslash and a leading dot or quote would be read as requests.
std::string Roff(const std::string& inText)
{
    // This pass runs before the one that adds \&, whose backslash would otherwise be escaped too.
    // A hyphen becomes \- so that options show a real minus sign, which can be copied into a
    // shell.
    std::string out;
    for (const char c : inText)
        out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
    std::string lines;
    std::istringstream in(out);
    // ".nf --x" ends up as "\&.nf \-\-x"; \& has no width and merely keeps the dot from the start
    // of the line. Each line returned ends in a line end, also when inText had none, and callers
    // rely on it to start the next request on a new line.
    for (std::string line; std::getline(in, line);)
        lines += (!line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" : "") + line + "\n";
    return lines;
}

// Writes the page straight to standard output, with the command sections made from the tree and
// the prose around them fixed. Fixed text does not pass through Roff, so its hyphens and
// backslashes are escaped by hand.
void PrintManual(const CLI::App& inRoot)
{
    std::vector<std::pair<std::string, const CLI::App*>> all;
    Walk(inRoot, "orvo-foundation", all);
    // The NAME line drops the first 17 characters of the root's description, the length of
    // "orvo-foundation" and two more. Keep this number in step with that description; substr
    // throws when the text is shorter than that.
    std::cout
        << ".TH ORVO-FOUNDATION 1 \"" << ManualDate() << "\" \"orvo\\-foundation "
        << U8(fdn::kOrvoApplicationVersion)
        << "\" \"User Commands\"\n"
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
           "prefs list and prefs get tell where each value comes from: \\fBset\\fR (the file "
           "holds a value that was saved), \\fBdefault\\fR (the library's default, also when "
           "it was written into the file) or \\fBignored\\fR (the file's value is not used, "
           "and why); with \\-\\-json as \"source\" and \"reason\" (earlier versions gave "
           "\"file\" or \"default\").\n"
           ".SH GLOBAL OPTIONS\n";
    // .TP takes the next line as the tag and what follows as its text. Both parts end in a line
    // end from Roff, so they land on lines of their own. No option is skipped here, unlike in the
    // command sections.
    for (const CLI::Option* option : inRoot.get_options())
        std::cout << ".TP\n.B " << Roff(OptionHeading(*option)) << Roff(OptionText(*option));
    std::cout << ".SH COMMANDS\n";
    for (const auto& [path, command] : all)
    {
        // Roff ends its result in a line end, which is cut off here because the closing quote must
        // be on the same line as .SS.
        std::cout << ".SS \"" << Roff(path).substr(0, Roff(path).size() - 1) << "\"\n"
                  << Roff(command->get_description());
        for (const CLI::Option* option : command->get_options())
        {
            // --help belongs to the commands as well, and repeating it in each section would only
            // add length.
            if (option->get_name() == "--help" || option->get_name().empty())
                continue;
            std::cout << ".TP\n.B " << Roff(OptionHeading(*option)) << Roff(OptionText(*option));
        }
        // Between .nf and .fi lines are printed as they stand, so example commands are not run
        // together. Line ends at the start are dropped because they would show as blank lines. A
        // footer must hold something besides line ends, as substr would throw on npos.
        const std::string footer = command->get_footer();
        if (!footer.empty())
            std::cout << ".PP\n.nf\n"
                      << Roff(footer.substr(footer.find_first_not_of('\n'))) << ".fi\n";
    }
    // These sections are plain text that nothing ties to the code. A change to an exit code, an
    // environment variable or a file's place has to be made here as well.
    std::cout << ".SH EXIT STATUS\n"
                 "credential check exits 1 when no value is stored, as a look-up in a secret "
                 "store does. Otherwise: 0 success; 1 the work failed (a source that could not be "
                 "encoded, a file that "
                 "could not be read or written); 2 a usage error, found before anything starts; "
                 "3 the user cancelled the queue with a key (q or Escape in its progress "
                 "dialog); 128 + \\fIn\\fR when signal \\fIn\\fR (INT, TERM, HUP, PIPE, QUIT; not "
                 "one the tool was started with ignored) stopped "
                 "the work.\n"
                 ".SH ENVIRONMENT\n"
                 ".TP\n.B HOME\nThe preferences folder lies in its Documents folder.\n"
                 ".TP\n.B XDG_DOCUMENTS_DIR\nThe documents folder, when set.\n"
                 ".TP\n.B TMPDIR\nWhere the queue makes its sample when no sources are given.\n"
                 ".SH FILES\n"
                 ".TP\n.I ~/Documents/Corvane/Orvo Encoder/15.0/OrvoPrefs.xml\n"
                 "The preferences (in the user's sub-folder when a cloud user is current).\n"
                 ".TP\n.I ~/Documents/Corvane/Orvo Encoder/15.0/OrvoEncodingLog.txt\n"
                 "The encoding log; OrvoEncodingErrorLog.txt beside it holds the failures.\n"
                 ".SH SEE ALSO\n"
                 ".BR secret\\-tool (1),\n"
                 ".BR plistutil (1),\n"
                 ".BR tail (1)\n";
}
} // namespace

// Both commands read the tree when they run and not when they are added, so commands added after
// this call are in their output too. The lambdas hold ioCli by reference, so it must outlive the
// run.
void AddDocsCommands(Cli& ioCli)
{
    // The parser writes into this string after the function has returned. It is therefore on the
    // heap, and the lambdas share its ownership.
    auto shell = std::make_shared<std::string>("bash");
    CLI::App* completion =
        ioCli.AddCommand(ioCli.Root(), "completion", "Print the shell completion of this tool",
                         "  source <(orvo-foundation completion)\n"
                         "  orvo-foundation completion --shell zsh > ~/.zfunc/_orvo-foundation\n");
    // capture_default_str records the value the string holds now, "bash", which the help and the
    // manual then show as the default.
    completion->add_option("--shell", *shell, "bash or zsh")
        ->type_name("SHELL")
        ->capture_default_str();
    // The key has to equal the type name given above, because the completion script looks up an
    // option's values by that name.
    ioCli.SetArgumentWords("SHELL", {"bash", "zsh"});
    ioCli.OnRun(
        completion,
        [shell]
        {
            // The check comes ahead of the work, so a wrong shell name is a usage error and no
            // part of a script is printed.
            if (*shell != "bash" && *shell != "zsh")
                UsageError("--shell takes bash or zsh, not '" + *shell + "'");
        },
        [&ioCli, shell](const Output&)
        {
            if (*shell == "zsh")
                PrintZshCompletion(ioCli);
            else
                PrintCompletion(ioCli);
        });
    CLI::App* manual =
        ioCli.AddCommand(ioCli.Root(), "manual", "Print the manual page of this tool (roff)",
                         "  orvo-foundation manual | man -l -\n");
    ioCli.OnRun(manual, {}, [&ioCli](const Output&) { PrintManual(ioCli.Root()); });
}
} // namespace orvotool
