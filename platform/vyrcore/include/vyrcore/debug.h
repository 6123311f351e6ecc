// Diagnostics: the debug assertion service and the trace service.
//
// Assertions report and continue. Every assertion site has its own disabled flag (a static
// atomic bool made by the macros below, so a site may be reached from several threads); once a
// report handler answers kIgnoreAlways the site is silenced and its condition is not even evaluated
// any more. The default handler writes one line to standard error and continues; SetAssertHandler
// replaces it (tests capture reports this way). When the handler answers kBreak and a debugger is
// attached, the process traps.
//
// Tracing: categories are enabled at run time with SetTraceLevel. A category that nothing has
// configured answers TraceEnabled with the caller's default. Every configuration change moves
// TraceChangeCount, so callers may cache an answer until the count changes. All functions here
// are safe to call from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::debug
{
struct AssertReport
{
    std::string condition; // the condition text as the site gives it
    std::string message;
    const char* file = "";
    int line = 0;
    const char* function = "";
};

enum class AssertAction
{
    kContinue,     // go on; report again next time
    kIgnoreAlways, // go on; silence this site for the rest of the process
    kBreak,        // trap into the debugger when one is attached, then go on
};

using AssertHandler = std::function<AssertAction(const AssertReport&)>;

// Installs a new handler and returns the previous one. An empty handler restores the default.
AssertHandler SetAssertHandler(AssertHandler inHandler);

// Shows the report through the current handler and returns its answer. Used by the macros.
AssertAction BreakAfterAssertDialog(const AssertReport& inReport);

// Reports a failed assertion: calls the handler, sets *ioDisabled on kIgnoreAlways, traps on
// kBreak only when a debugger is attached.
void ReportFailedAssert(std::string_view inCondition, std::string_view inMessage,
                        const char* inFile, int inLine, const char* inFunction,
                        std::atomic<bool>* ioDisabled);

bool IsDebuggerAttached();

// Trace output. A record reaches the sink only when TraceEnabled(category, level, true) holds.
using TraceSink =
    std::function<void(int inLevel, std::string_view inCategory, std::string_view inMessage)>;
// Installs a sink and returns the previous one; an empty sink restores the default (stderr).
TraceSink SetTraceSink(TraceSink inSink);

void Trace(int inLevel, std::string_view inCategory, std::string_view inMessage);
// True when the category is configured with a level >= inLevel; inDefault for a category that
// nothing has configured.
bool TraceEnabled(std::string_view inCategory, int inLevel, bool inDefault);
std::uint32_t TraceChangeCount();

// TraceEnabled(category, level, true) for one category and level, asked again only when
// TraceChangeCount has moved since the last answer, so a caller on a hot path pays one atomic
// read. Not itself thread-safe: its owner uses it from one thread or under its own lock.
class CachedTraceEnabled
{
public:
    constexpr CachedTraceEnabled(std::string_view inCategory, int inLevel)
        : mCategory(inCategory), mLevel(inLevel)
    {
    }
    bool IsEnabled();

private:
    std::string_view mCategory; // a literal, or text that outlives the cache
    int mLevel;
    bool mKnown = false;
    bool mEnabled = false;
    std::uint32_t mChangeCount = 0;
};

// Enables the category up to and including inMaxLevel; a negative level disables it.
void SetTraceLevel(std::string_view inCategory, int inMaxLevel);
// Forgets the category's configuration: TraceEnabled answers the caller's default again.
void ResetTraceLevel(std::string_view inCategory);
} // namespace vyrcore::debug

// Assertion macros. The condition is evaluated only while the site is not silenced.
#define VYR_ASSERT_TEXT(cond, condText, msg)                                                       \
    do                                                                                             \
    {                                                                                              \
        static std::atomic<bool> sVyrAssertDisabled_{false};                                       \
        if (!sVyrAssertDisabled_.load(std::memory_order_relaxed) && !(cond))                       \
            ::vyrcore::debug::ReportFailedAssert((condText), (msg), __FILE__, __LINE__, __func__,  \
                                                 &sVyrAssertDisabled_);                            \
    } while (0)

#define VYR_ASSERT_MSG(cond, msg) VYR_ASSERT_TEXT(cond, #cond, msg)
#define VYR_ASSERT(cond) VYR_ASSERT_TEXT(cond, #cond, "")
// An unconditional report with the given condition text ("0", "false", ...).
#define VYR_ASSERT_FAIL(condText, msg) VYR_ASSERT_TEXT(false, condText, msg)

#pragma GCC visibility pop
