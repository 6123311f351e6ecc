// SignalScope: INT, TERM, HUP and PIPE recorded instead of ending the process.
#include "Signals.h"

#include <csignal>
#include <iterator>

namespace orvotool
{
namespace
{
volatile std::sig_atomic_t sSignal = 0;

extern "C" void OnSignal(int inSignal)
{
    if (sSignal == 0)
        sSignal = inSignal;
}

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction sPreviousActions[std::size(kCaughtSignals)];
} // namespace

SignalScope::SignalScope()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i)
        sigaction(kCaughtSignals[i], &action, &sPreviousActions[i]);
}

SignalScope::~SignalScope()
{
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i)
        sigaction(kCaughtSignals[i], &sPreviousActions[i], nullptr);
}

int SignalScope::Received()
{
    return sSignal;
}
} // namespace orvotool
