// The tool's help: a command's description, usage line, arguments, options (each with the name
// of its value and its default), commands and examples, wrapped to the width of the terminal
// (80 columns when standard output is not one). The manual page and the completion take the
// argument names from here too, so the three always agree.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace orvotool
{
// The columns help is wrapped to: the terminal's width when standard output is one (at least
// 40), else 80.
int HelpWidth();

// inText wrapped at blanks to inWidth columns (one a character); every line but the first is
// indented by inIndent blanks, and the first is taken to start at column inFirstColumn.
std::string Wrap(const std::string& inText, int inWidth, int inIndent, int inFirstColumn = 0);

// The name of what inOption takes: a positional's own name ("SOURCE"), an option's value name
// ("--rate BYTES_PER_S", or the option's name in capitals where it names no type of its own:
// "--folder FOLDER"); "" for a flag.
std::string ArgumentName(const CLI::Option& inOption);

// "orvo-foundation prefs set": the words that lead to inCommand.
std::string CommandPath(const CLI::App& inCommand);

// The help of inCommand (see the top of this file).
std::string HelpText(const CLI::App& inCommand, int inWidth = HelpWidth());

// Makes every help that the command line library prints for inRoot and its commands (those
// added afterwards included) this help.
void UseToolHelp(CLI::App& inRoot);

// A parse error of the command line library in the tool's words: argument names instead of
// the library's counts ("KEY [TYPE] VALUE takes at least 2 words; 1 was given").
std::string ParseErrorText(const CLI::ParseError& inError);
} // namespace orvotool
