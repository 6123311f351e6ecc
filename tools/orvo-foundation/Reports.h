// The library's assertion reports as the tool sees them: every report is collected (Cli::Run
// installs the handler), and a command asks whether any arrived during its work.
#pragma once

#include <cstddef>
#include <string>

#include "vyrcore/debug.h"

namespace orvotool
{
// Keeps inReport among the process's reports; called by the tool's assertion handler.
void RecordReport(const vyrcore::debug::AssertReport& inReport);

// The library reports what goes wrong through its assertion service. The Cli collects every
// report (and prints it with --verbose); a Reports scope tells whether any arrived while it
// was alive, so a command can turn them into its own failure message.
class Reports
{
public:
    Reports();
    bool Empty() const;
    // The message of the first report of this scope, or "".
    std::string First() const;

private:
    std::size_t mStart;
};
} // namespace orvotool
