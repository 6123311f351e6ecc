/*
 * Reports failed assertions and writes trace messages, each through a replaceable callback with
 * stderr as the fallback. A failed assertion goes from ReportFailedAssert through
 * BreakAfterAssertDialog to the handler, and the action it returns is then carried out. A trace
 * message is first checked against the level of its category and then handed to the sink. Handler
 * and trace state have separate mutexes, and a change counter lets CachedTraceEnabled skip the
 * lookup while no level changes.
 */
#include "vyrcore/debug.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace vyrcore::debug
{
namespace
{
std::mutex& AssertMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

AssertHandler& CurrentHandler()
{
    static AssertHandler sHandler;
    return sHandler;
}

AssertAction DefaultHandler(const AssertReport& inReport)
{
    std::string message = inReport.message;
    // The location is printed after the message on the same line, so the message's trailing
    // newlines are dropped first.
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    std::fprintf(stderr, "assertion failed: %s%s%s (%s:%d, %s)\n", inReport.condition.c_str(),
                 message.empty() ? "" : ": ", message.c_str(), inReport.file, inReport.line,
                 inReport.function);
    return AssertAction::kContinue;
}

struct TraceState
{
    std::mutex mutex;
    std::map<std::string, int, std::less<>> levels;
    TraceSink sink;
    std::atomic<std::uint32_t> changeCount{0};
};

TraceState& Traces()
{
    static TraceState sState;
    return sState;
}
} // namespace

// An empty handler brings DefaultHandler back. Another thread may have copied the old handler just
// before and still run it after this returns, so what that handler uses must outlive such a call.
AssertHandler SetAssertHandler(AssertHandler inHandler)
{
    std::lock_guard lock(AssertMutex());
    AssertHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(inHandler);
    return previous;
}

AssertAction BreakAfterAssertDialog(const AssertReport& inReport)
{
    AssertHandler handler;
    {
        std::lock_guard lock(AssertMutex());
        handler = CurrentHandler();
    }
    // The handler runs outside the lock, so it may itself assert or change the handler.
    return handler ? handler(inReport) : DefaultHandler(inReport);
}

void ReportFailedAssert(std::string_view inCondition, std::string_view inMessage,
                        const char* inFile, int inLine, const char* inFunction,
                        std::atomic<bool>* ioDisabled)
{
    AssertReport report;
    report.condition = std::string(inCondition);
    report.message = std::string(inMessage);
    // DefaultHandler prints file and function with %s, which needs a valid string, so null becomes
    // "".
    report.file = inFile != nullptr ? inFile : "";
    report.line = inLine;
    report.function = inFunction != nullptr ? inFunction : "";
    switch (BreakAfterAssertDialog(report))
    {
    case AssertAction::kContinue:
        break;
    case AssertAction::kIgnoreAlways:
        if (ioDisabled != nullptr)
            ioDisabled->store(true, std::memory_order_relaxed);
        break;
    case AssertAction::kBreak:
        // Without a debugger to catch it, SIGTRAP would by default end the process; kBreak then
        // just continues.
        if (IsDebuggerAttached())
            std::raise(SIGTRAP);
        break;
    }
}

bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // Linux reports the tracing process here, or 0 for none: "TracerPid:\t0" leaves "\t0"
        // after the 10 characters of the label, and stol skips the tab. If the file cannot be
        // read, the answer is false.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0;
    }
    return false;
}

TraceSink SetTraceSink(TraceSink inSink)
{
    auto& state = Traces();
    std::lock_guard lock(state.mutex);
    TraceSink previous = std::move(state.sink);
    state.sink = std::move(inSink);
    return previous;
}

void Trace(int inLevel, std::string_view inCategory, std::string_view inMessage)
{
    if (!TraceEnabled(inCategory, inLevel, true))
        return;
    auto& state = Traces();
    TraceSink sink;
    {
        std::lock_guard lock(state.mutex);
        sink = state.sink;
    }
    // A sink runs outside the lock, so it may query the trace state itself.
    if (sink)
        sink(inLevel, inCategory, inMessage);
    else
    {
        // Held across both writes, so that messages from several threads do not mix within a line.
        std::lock_guard lock(state.mutex);
        std::fprintf(stderr, "[%.*s:%d] %.*s", static_cast<int>(inCategory.size()),
                     inCategory.data(), inLevel, static_cast<int>(inMessage.size()),
                     inMessage.data());
        if (inMessage.empty() || inMessage.back() != '\n')
            std::fputc('\n', stderr);
    }
}

bool TraceEnabled(std::string_view inCategory, int inLevel, bool inDefault)
{
    auto& state = Traces();
    std::lock_guard lock(state.mutex);
    const auto it = state.levels.find(inCategory);
    if (it == state.levels.end())
        return inDefault;
    // The stored level is the highest one still shown: after SetTraceLevel("io", 2), levels 1 and
    // 2 pass and 3 does not.
    return inLevel <= it->second;
}

std::uint32_t TraceChangeCount()
{
    return Traces().changeCount.load();
}

bool CachedTraceEnabled::IsEnabled()
{
    // Read before the level is looked up. If a level changes in between, the older count is stored
    // with the result, so the next call sees a difference and asks again; the reverse order could
    // keep an outdated answer.
    const std::uint32_t changeCount = TraceChangeCount();
    if (!mKnown || changeCount != mChangeCount)
    {
        mEnabled = TraceEnabled(mCategory, mLevel, true);
        mChangeCount = changeCount;
        mKnown = true;
    }
    return mEnabled;
}

void SetTraceLevel(std::string_view inCategory, int inMaxLevel)
{
    auto& state = Traces();
    std::lock_guard lock(state.mutex);
    state.levels.insert_or_assign(std::string(inCategory), inMaxLevel);
    ++state.changeCount;
}

void ResetTraceLevel(std::string_view inCategory)
{
    auto& state = Traces();
    std::lock_guard lock(state.mutex);
    const auto it = state.levels.find(inCategory);
    if (it != state.levels.end())
        state.levels.erase(it);
    ++state.changeCount;
}
} // namespace vyrcore::debug
