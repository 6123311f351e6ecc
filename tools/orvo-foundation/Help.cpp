// The tool's help, in the tool's own layout (see Help.h).
#include "Help.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include <sys/ioctl.h>
#include <unistd.h>

namespace orvotool
{
namespace
{
// Used when standard output is not a terminal, so help sent to a file or pipe has the same layout
// everywhere.
constexpr int kDefaultWidth = 80;
constexpr int kMinWidth = 40;
// An upper limit for the column where texts start, counting the indent and the gap after the name.
constexpr int kMaxNameColumn = 30;

// Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx. "é" is
// two bytes and counts as one column; a character that a terminal draws two columns wide also
// counts as one.
int Columns(const std::string& inText)
{
    return static_cast<int>(
        std::count_if(inText.begin(), inText.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<const CLI::App*> Commands(const CLI::App& inParent)
{
    return inParent.get_subcommands([](const CLI::App*) { return true; });
}

bool IsHelpOption(const CLI::Option& inOption)
{
    return inOption.get_name() == "-h,--help" || inOption.check_lname("help");
}

// The options a command shows as its own: every non-positional option, --help last.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& inCommand)
{
    // --help is held back during the loop and added last, wherever the parser keeps it in its
    // list.
    std::vector<const CLI::Option*> options;
    const CLI::Option* help = nullptr;
    for (const CLI::Option* option : inCommand.get_options())
    {
        if (option->get_positional())
            continue;
        if (IsHelpOption(*option))
            help = option;
        else
            options.push_back(option);
    }
    if (help != nullptr)
        options.push_back(help);
    return options;
}

std::vector<const CLI::Option*> Positionals(const CLI::App& inCommand)
{
    std::vector<const CLI::Option*> positionals;
    for (const CLI::Option* option : inCommand.get_options())
        if (option->get_positional())
            positionals.push_back(option);
    return positionals;
}

// Gives "-h, --help" for a flag and "--shell SHELL" for an option with a value.
std::string OptionNames(const CLI::Option& inOption)
{
    std::string names;
    for (const auto& name : inOption.get_snames())
        names += (names.empty() ? "-" : ", -") + name;
    for (const auto& name : inOption.get_lnames())
        names += (names.empty() ? "--" : ", --") + name;
    const std::string argument = ArgumentName(inOption);
    return argument.empty() ? names : names + " " + argument;
}

// CLI11's own description of --help is replaced so that it reads like the rest of the tool's
// texts.
std::string OptionText(const CLI::Option& inOption)
{
    std::string text =
        IsHelpOption(inOption) ? "Print this help and exit" : inOption.get_description();
    if (!inOption.get_default_str().empty() && !ArgumentName(inOption).empty())
        text += " (default: " + inOption.get_default_str() + ")";
    return text;
}

// One positional in the usage line: "SOURCE...", "[LAST_LOGIN]", "KEY [TYPE] VALUE".
std::string UsageWord(const CLI::Option& inPositional)
{
    // A name of several words names each of them ("LEFT TOP RIGHT BOTTOM"); one word that
    // takes several values repeats.
    std::string word = inPositional.get_name();
    if (inPositional.get_items_expected_max() > 1 && word.find(' ') == std::string::npos)
        word += "...";
    // The dots are added before the brackets, so an optional argument that repeats is shown as
    // "[SOURCE...]".
    return inPositional.get_required() ? word : "[" + word + "]";
}

struct Row
{
    std::string name;
    std::string text;
};

// Gives an empty string when there are no rows, so HelpText can add each section without asking
// whether it has content.
std::string Table(const std::string& inTitle, const std::vector<Row>& inRows, int inWidth)
{
    if (inRows.empty())
        return {};
    // The 4 is two blanks of indent and at least two before the text. A longest name of 13 columns
    // puts the texts at column 17; one of 28 would need 32 and is held to 30 at a width of 80.
    int column = 0;
    for (const Row& row : inRows)
        column = std::max(column, Columns(row.name) + 4);
    column = std::min(column, std::min(kMaxNameColumn, inWidth / 2));
    std::string out = "\n" + inTitle + ":\n";
    for (const Row& row : inRows)
    {
        std::string line = "  " + row.name;
        // A name too long for the column gets a line to itself and its text starts on the next.
        // With the column at 30, a name of 26 still fits and one of 27 does not. The check also
        // keeps the padding count below from going negative.
        if (Columns(line) + 2 > column)
        {
            out += line + "\n";
            line.clear();
        }
        line += std::string(static_cast<std::size_t>(column - Columns(line)), ' ');
        out += line + Wrap(row.text, inWidth, column, column) + "\n";
    }
    return out;
}

// Takes the place of CLI11's formatter, whose name and mode arguments have no use in this layout.
class ToolFormatter : public CLI::FormatterBase
{
public:
    std::string make_help(const CLI::App* inCommand, std::string, CLI::AppFormatMode) const override
    {
        return HelpText(*inCommand);
    }
};
} // namespace

int HelpWidth()
{
    // The size is asked for just when standard output is a terminal. A window of 20 columns is
    // treated as 40, since the tables need room for two columns.
    winsize size{};
    if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return std::max<int>(size.ws_col, kMinWidth);
    return kDefaultWidth;
}

// inFirstColumn says how much of the first line the caller has already filled; lines after it
// start with inIndent blanks. At width 10 and indent 2, "alpha beta gamma" fills the first line
// with "alpha beta", exactly 10 columns, and puts "gamma" on the next.
std::string Wrap(const std::string& inText, int inWidth, int inIndent, int inFirstColumn)
{
    std::string out;
    int at = inFirstColumn;
    bool lineHasWord = false;
    std::size_t start = 0;
    while (start < inText.size())
    {
        // Line ends in the text are kept, while blanks are skipped, so a run of them shrinks to
        // one and blanks at the start of a line are lost.
        if (inText[start] == '\n')
        {
            out += "\n" + std::string(static_cast<std::size_t>(inIndent), ' ');
            at = inIndent;
            lineHasWord = false;
            ++start;
            continue;
        }
        if (inText[start] == ' ')
        {
            ++start;
            continue;
        }
        const std::size_t end = std::min(inText.find_first_of(" \n", start), inText.size());
        const std::string word = inText.substr(start, end - start);
        const int need = Columns(word) + (lineHasWord ? 1 : 0);
        // A line takes at least one word, so a word wider than the line stands alone and runs over
        // the edge, unbroken.
        if (lineHasWord && at + need > inWidth)
        {
            out += "\n" + std::string(static_cast<std::size_t>(inIndent), ' ');
            at = inIndent;
            lineHasWord = false;
        }
        out += (lineHasWord ? " " : "") + word;
        // Counted again and not taken from need, because a line break just above removes the blank
        // before the word.
        at += Columns(word) + (lineHasWord ? 1 : 0);
        lineHasWord = true;
        start = end;
    }
    return out;
}

// The completion script uses this name to find an argument's values, so a change here alters more
// than the help text. An empty result marks a flag.
std::string ArgumentName(const CLI::Option& inOption)
{
    if (inOption.get_positional())
        return inOption.get_name();
    if (inOption.get_items_expected_max() == 0)
        return {};
    // The command line library's own words for types say nothing of what the value is.
    static const std::vector<std::string> kLibraryWords = {"TEXT",    "INT",    "UINT", "FLOAT",
                                                           "BOOLEAN", "NUMBER", "VALUE"};
    // Just the first word of the type name counts; the rest is cut off at the blank.
    std::string name = inOption.get_type_name();
    const std::size_t space = name.find(' ');
    if (space != std::string::npos)
        name.resize(space);
    if (!name.empty() &&
        std::find(kLibraryWords.begin(), kLibraryWords.end(), name) == kLibraryWords.end())
        return name;
    // Without a telling type name the long option name is used: "max-rate" becomes MAX_RATE. The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    name = inOption.get_lnames().empty() ? "VALUE" : inOption.get_lnames().front();
    for (char& c : name)
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Climbs to the root and puts each name in front, which gives the words in the order they are
// typed.
std::string CommandPath(const CLI::App& inCommand)
{
    std::string path = inCommand.get_name();
    for (const CLI::App* parent = inCommand.get_parent(); parent != nullptr;
         parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    return path;
}

std::string HelpText(const CLI::App& inCommand, int inWidth)
{
    std::string out = Wrap(inCommand.get_description(), inWidth, 0) + "\n\n";

    std::string usage = "Usage: " + CommandPath(inCommand);
    if (!OwnOptions(inCommand).empty())
        usage += " [OPTIONS]";
    for (const CLI::Option* positional : Positionals(inCommand))
        usage += " " + UsageWord(*positional);
    if (!Commands(inCommand).empty())
        usage += " COMMAND";
    out += Wrap(usage, inWidth, 4) + "\n";

    std::vector<Row> arguments;
    for (const CLI::Option* positional : Positionals(inCommand))
        arguments.push_back({positional->get_name(), positional->get_description()});
    out += Table("Arguments", arguments, inWidth);

    std::vector<Row> options;
    for (const CLI::Option* option : OwnOptions(inCommand))
        options.push_back({OptionNames(*option), OptionText(*option)});
    out += Table("Options", options, inWidth);

    // The root lists its own options in full, so this line is for the commands below it. --help
    // and --version are left out of it.
    if (inCommand.get_parent() != nullptr)
    {
        const CLI::App* root = &inCommand;
        while (root->get_parent() != nullptr)
            root = root->get_parent();
        std::string global;
        for (const CLI::Option* option : OwnOptions(*root))
            if (!IsHelpOption(*option) && !option->check_lname("version"))
                global += (global.empty() ? "" : ", ") + OptionNames(*option);
        if (!global.empty())
            out += "\n" +
                   Wrap("Global options: " + global + " (see '" + root->get_name() + " --help')",
                        inWidth, 2) +
                   "\n";
    }

    std::vector<Row> commands;
    for (const CLI::App* command : Commands(inCommand))
        commands.push_back({command->get_name(), command->get_description()});
    out += Table("Commands", commands, inWidth);

    // The footer is not wrapped, so example commands stay on one line and can be copied. A line
    // end is added when it lacks one.
    const std::string footer = inCommand.get_footer();
    if (!footer.empty())
        out += footer + (footer.back() == '\n' ? "" : "\n");
    return out;
}

// CLI11 copies the formatter to a subcommand when that is created, so this has to be called before
// commands are added.
void UseToolHelp(CLI::App& inRoot)
{
    inRoot.formatter(std::make_shared<ToolFormatter>());
}

// Rewords the messages it recognises by CLI11's exact English text and returns others unchanged.
// If the library words a message differently, the user sees the library's text.
std::string ParseErrorText(const CLI::ParseError& inError)
{
    // The matches in m point into this string, so it has to be a variable that lives as long as
    // they do.
    const std::string message = inError.what();
    std::smatch m;
    const auto plural = [](const std::string& inCount, const char* inWord)
    { return inCount + " " + inWord + (inCount == "1" ? "" : "s"); };
    // "KEY: At least 2 required but received 1" becomes "KEY takes at least 2 words; 1 given".
    static const std::regex kAtLeast("^(.*): At least ([0-9]+) required but received ([0-9]+)$");
    static const std::regex kAtMost("^(.*): At Most ([0-9]+) required but received ([0-9]+)$");
    static const std::regex kExactly("^Expected exactly ([0-9]+) arguments to (.*), got ([0-9]+)$");
    static const std::regex kMissingValue("^(.*): [0-9]+ required (.*) missing$");
    if (std::regex_match(message, m, kAtLeast))
        return m[1].str() + " takes at least " + plural(m[2], "word") + "; " + m[3].str() +
               " given";
    if (std::regex_match(message, m, kAtMost))
        return m[1].str() + " takes at most " + plural(m[2], "word") + "; " + m[3].str() + " given";
    // In this message the count comes before the name, so the groups are used in a different order
    // than above.
    if (std::regex_match(message, m, kExactly))
        return m[2].str() + " takes " + plural(m[1], "word") + "; " + m[3].str() + " given";
    if (std::regex_match(message, m, kMissingValue))
        return m[1].str() + " needs its " + m[2].str();
    return message;
}
} // namespace orvotool
