#include "vyrcore/usagelogger.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace vyrcore::config
{
namespace
{
struct LoggerSlot
{
    std::mutex mutex;
    std::shared_ptr<UsageLogger> logger;
};

LoggerSlot& TheSlot()
{
    static LoggerSlot* sSlot = new LoggerSlot; // outlives handles released during exit
    return *sSlot;
}
} // namespace

std::shared_ptr<UsageLogger> UsageLogger::Get()
{
    LoggerSlot& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    return slot.logger;
}

void UsageLogger::Install(std::shared_ptr<UsageLogger> inLogger)
{
    LoggerSlot& slot = TheSlot();
    std::shared_ptr<UsageLogger> previous;
    {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.logger, std::move(inLogger));
    }
    // The previous logger goes (if this was its last handle) outside the lock.
}

// ---- JSON lines

class JSONLinesUsageLogger::Sink
{
public:
    explicit Sink(const UTF16String& inPath)
    {
        const std::string path = string::UTF16ToUTF8(inPath);
        mFD = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (mFD < 0)
        {
            const int err = errno;
            throw filesupport::file_exception(
                inPath, std::string("cannot open the usage log: ") + std::strerror(err), err);
        }
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() { close(mFD); }

    // One write call per line, so that appends of other processes never land inside it; a
    // short write (a full disk) is continued, and what could not be written is reported.
    void WriteLine(const std::string& inLine)
    {
        const char* data = inLine.data();
        std::size_t left = inLine.size();
        while (left > 0)
        {
            const ssize_t written = write(mFD, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                VYR_ASSERT_FAIL("write(usage log)", "a usage-log line could not be written");
                return;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

private:
    int mFD = -1;
};

namespace
{
class JSONLinesEvent final : public UsageEvent
{
public:
    JSONLinesEvent(std::shared_ptr<JSONLinesUsageLogger::Sink> inSink,
                   const UTF8String& inComponent, const char* inSubComponent,
                   const UTF8String& inName, const UTF8String& inValue)
        : mSink(std::move(inSink))
    {
        mRecord["component"] = inComponent;
        if (inSubComponent != nullptr)
            mRecord["subcomponent"] = inSubComponent;
        mRecord["event"] = inName;
        mRecord["value"] = inValue;
        mRecord["fields"] = nlohmann::ordered_json::object();
    }

    ~JSONLinesEvent() override
    {
        try
        {
            mSink->WriteLine(
                mRecord.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                "\n");
        }
        catch (...)
        {
            // Releasing an event must not fail; only memory can run out here.
        }
    }

    void AddField(const UTF8String& inKey, const UTF8String& inValue) override
    {
        mRecord["fields"][inKey] = inValue;
    }

private:
    std::shared_ptr<JSONLinesUsageLogger::Sink> mSink;
    nlohmann::ordered_json mRecord;
};
} // namespace

JSONLinesUsageLogger::JSONLinesUsageLogger(const UTF16String& inPath)
    : mSink(std::make_shared<Sink>(inPath))
{
}

UsageEventRef JSONLinesUsageLogger::CreateEvent(const UTF8String& inComponent,
                                                const char* inSubComponent,
                                                const UTF8String& inName, const UTF8String& inValue)
{
    return std::make_shared<JSONLinesEvent>(mSink, inComponent, inSubComponent, inName, inValue);
}
} // namespace vyrcore::config
