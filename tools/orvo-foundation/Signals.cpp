// SignalScope: INT, TERM, HUP, PIPE and QUIT recorded instead of ending the process, unless
// the process was started with them ignored.
#include "Signals.h"

#include <csignal>
#include <iterator>

#include "vyrcore/fileio.h"

namespace orvotool
{
namespace
{
volatile std::sig_atomic_t sSignal = 0;

extern "C" void OnSignal(int inSignal)
{
    if (sSignal == 0)
        sSignal = inSignal;
    // The command is stopping: a wait for a file's lock (a save, a log write) ends now rather
    // than at its bound.
    vyrcore::fileio::StopLockWaits();
}

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};
struct sigaction sPreviousActions[std::size(kCaughtSignals)];
bool sTaken[std::size(kCaughtSignals)];
} // namespace

SignalScope::SignalScope()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i)
    {
        // A signal the process was started with ignored (nohup, a background job of a shell
        // without job control) stays ignored: whoever started it asked for that.
        sTaken[i] = sigaction(kCaughtSignals[i], nullptr, &sPreviousActions[i]) == 0 &&
                    sPreviousActions[i].sa_handler != SIG_IGN &&
                    sigaction(kCaughtSignals[i], &action, nullptr) == 0;
    }
}

SignalScope::~SignalScope()
{
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i)
        if (sTaken[i])
            sigaction(kCaughtSignals[i], &sPreviousActions[i], nullptr);
}

int SignalScope::Received()
{
    return sSignal;
}
} // namespace orvotool
