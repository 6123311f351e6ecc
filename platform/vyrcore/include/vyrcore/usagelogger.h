// The process's usage log: records of what the user did, for the maker's usage statistics.
//
// The process has at most one usage logger. It is empty until the application installs one
// with UsageLogger::Install; libraries only ever Get it, and do nothing when it is empty. An
// event is made by the logger with CreateEvent, given fields with AddField, and sent when the
// last handle on it is released, so the fields added before that are part of it.
//
// Threads: Get and Install are safe from any thread; an event is used by one thread at a time
// and may be released on any thread.
#pragma once

#include <memory>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::config
{
class UsageEvent
{
public:
    virtual ~UsageEvent() = default;
    // Adds a field to the event; a later field of the same key replaces the earlier one.
    virtual void AddField(const UTF8String& inKey, const UTF8String& inValue) = 0;
};

using UsageEventRef = std::shared_ptr<UsageEvent>;

class UsageLogger
{
public:
    virtual ~UsageLogger() = default;

    // A counted handle on the process's logger; empty while none is installed.
    static std::shared_ptr<UsageLogger> Get();
    // Makes inLogger the process's logger (null: none). Handles obtained earlier keep the
    // previous logger alive until they are released.
    static void Install(std::shared_ptr<UsageLogger> inLogger);

    // A new event inName of inComponent with the value inValue; never null. inSubComponent
    // names a part of the component, or is null for the component as a whole.
    virtual UsageEventRef CreateEvent(const UTF8String& inComponent, const char* inSubComponent,
                                      const UTF8String& inName, const UTF8String& inValue) = 0;
};

// A logger that appends each event, when it is released, as one line of JSON to a file:
//   {"component":"VYR","event":"add_source","value":"...","fields":{"source":"..."}}
// with "subcomponent" after "component" when the event has one, and the fields in the order
// they were first added. Bytes that are not valid UTF-8 are written as U+FFFD. Each line is
// one append, so lines of several processes sharing the file do not mix.
class JSONLinesUsageLogger final : public UsageLogger
{
public:
    // Opens (and creates when missing) the file at inPath for appending. Raises
    // filesupport::file_exception when it cannot.
    explicit JSONLinesUsageLogger(const UTF16String& inPath);

    UsageEventRef CreateEvent(const UTF8String& inComponent, const char* inSubComponent,
                              const UTF8String& inName, const UTF8String& inValue) override;

    // The open file, shared with the events that are still to be written. A line that cannot
    // be written is reported through the debug assertion service and lost.
    class Sink;

private:
    std::shared_ptr<Sink> mSink;
};
} // namespace vyrcore::config

#pragma GCC visibility pop
