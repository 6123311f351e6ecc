// How the tool's long work learns of a signal: recorded while a SignalScope is alive, so the
// work stops at a point of its choosing, cleans up, and the tool exits with 128 + the signal.
#pragma once

namespace orvotool
{
// While alive, SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGQUIT are recorded instead of ending the
// process, so that long work can stop at a point of its choosing and clean up (SIGQUIT too: a
// core dump would leave the terminal's mode and the temporary output behind). A signal that
// was ignored when the scope began stays ignored. Cli::Run exits with 128 + the signal's number
// once the work returns. One scope at a time.
class SignalScope
{
public:
    SignalScope();
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;
    // The first signal received, or 0.
    static int Received();
};
} // namespace orvotool
