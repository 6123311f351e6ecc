// orvo-foundation: the command-line window onto the foundation library, and its main job, an
// encoding queue run end to end.
//
// main only wires the command groups; each group's file declares its commands and their work
// (see Cli.h for the shape they follow). The order of kGroups is the order of the help.
//
// A command line that names a command builds only that command's group (and the group that
// declares global options), since building the whole command tree costs more than most
// commands' work; help, the documents and a word that is no command's get the whole tree.
#include <memory>
#include <string_view>
#include <vector>

#include "Cli.h"
#include "Commands.h"

namespace
{
using namespace orvotool;

struct Group
{
    void (*add)(Cli& ioCli);
    // The top-level commands the group declares.
    std::vector<std::string_view> commands;
    // Needed by every command line: it declares global options.
    bool global = false;
    // Needs the whole tree (the documents describe every command).
    bool whole = false;
};

const std::vector<Group>& Groups()
{
    static const std::vector<Group> sGroups = {
        {AddQueueCommand, {"queue"}},
        {AddVersionCommand, {"version"}},
        {AddPrefsCommands, {"prefs"}},
        {AddUserCommands, {"user"}},
        {AddCredentialCommands, {"credential"}},
        {AddLogCommands, {"log"}},
        {AddNameCommands, {"name", "preset-name", "base-name"}},
        {AddStringCommands, {"count", "summary"}},
        {AddWindowCommands, {"window"}},
        {AddHostCommands, {"captions", "xmp-export", "project"}},
        {AddFolderCommands, {"folders", "import-project"}, true},
        {AddDocsCommands, {"completion", "manual"}, false, true},
    };
    return sGroups;
}

// The first word of the command line that is neither an option nor a global option's value;
// empty when there is none.
std::string_view CommandWord(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view word = argv[i];
        if (word == "--")
            return {};
        if (word == "--credential-name" || word == "--usage-log")
        {
            ++i; // its value
            continue;
        }
        if (!word.starts_with('-'))
            return word;
    }
    return {};
}

// The group that declares inWord, or null.
const Group* GroupOf(std::string_view inWord)
{
    for (const Group& group : Groups())
        for (const std::string_view command : group.commands)
            if (command == inWord)
                return &group;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string_view word = CommandWord(argc, argv);
    const Group* named = GroupOf(word);
    auto cli = std::make_unique<Cli>();
    if (named != nullptr && !named->whole)
    {
        for (const Group& group : Groups())
            if (&group == named || group.global)
                group.add(*cli);
        // Should the table above miss a command its group declares, the whole tree is built.
        const CLI::App& root = cli->Root();
        if (!root.get_subcommands([word](const CLI::App* inCommand)
                                  { return inCommand->check_name(std::string(word)); })
                 .empty())
            return cli->Run(argc, argv);
        cli = std::make_unique<Cli>();
    }
    for (const Group& group : Groups())
        group.add(*cli);
    return cli->Run(argc, argv);
}
