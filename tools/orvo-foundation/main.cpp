// orvo-foundation: the command-line window onto the foundation library, and its main job, an
// encoding queue run end to end.
//
// main only wires the command groups; each group's file declares its commands and their work
// (see Cli.h for the shape they follow). The order here is the order of the help.
#include "Cli.h"
#include "Commands.h"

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
