// orvo-foundation: the command-line window onto the foundation library, and its main job, an
// encoding queue run end to end.
//
// main only wires the command groups; each group's file declares its commands and their work
// (see Tool.h for the shape they follow). The order here is the order of the help.
#include "Tool.h"

namespace orvotool
{
void AddQueueCommand(Cli& ioCli);
void AddVersionCommand(Cli& ioCli);
void AddPrefsCommands(Cli& ioCli);
void AddUserCommands(Cli& ioCli);
void AddCredentialCommands(Cli& ioCli);
void AddLogCommands(Cli& ioCli);
void AddNameCommands(Cli& ioCli);
void AddStringCommands(Cli& ioCli);
void AddWindowCommands(Cli& ioCli);
void AddHostCommands(Cli& ioCli);
void AddFolderCommands(Cli& ioCli);
void AddDocsCommands(Cli& ioCli);
} // namespace orvotool

int main(int argc, char** argv)
{
    using namespace orvotool;
    Cli cli;
    AddQueueCommand(cli);
    AddVersionCommand(cli);
    AddPrefsCommands(cli);
    AddUserCommands(cli);
    AddCredentialCommands(cli);
    AddLogCommands(cli);
    AddNameCommands(cli);
    AddStringCommands(cli);
    AddWindowCommands(cli);
    AddHostCommands(cli);
    AddFolderCommands(cli);
    AddDocsCommands(cli);
    return cli.Run(argc, argv);
}
