// The tool's command groups, one entry point each, in the file named after the group; main
// calls them in the order of the help.
#pragma once

#include "Cli.h"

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
