// orvo-foundation: the command-line window onto the foundation library.
#include <iostream>

#include <CLI/CLI.hpp>

#include "vyrcore/config.h"
#include "vyrcore/string.h"

int main(int argc, char** argv)
{
    CLI::App app{"orvo-foundation: the foundation library of Orvo Encoder, from the command line"};
    app.require_subcommand(0, 1);
    auto* queue = app.add_subcommand("queue", "Prepare and run the encoding of source files");
    CLI11_PARSE(app, argc, argv);
    if (queue->parsed() || argc == 1)
    {
        std::cout << "orvo-foundation: application "
                  << vyrcore::string::UTF16ToUTF8(vyrcore::config::GetApplicationName())
                  << ", suite version "
                  << vyrcore::string::UTF16ToUTF8(vyrcore::config::GetSuiteClientVersion(false, false))
                  << "\n";
    }
    return 0;
}
