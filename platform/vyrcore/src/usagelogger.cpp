#include "vyrcore/usagelogger.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "vyrcore/debug.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"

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
        : mFD(open(filesupport::FileSystemPath(inPath).c_str(),
                   O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644))
    {
        // Without blocking, so that a pipe in the log's place cannot hold the program in open();
        // what is no regular file is refused.
        if (!mFD && errno == ENXIO) // a pipe without a reader, or a device
            throw filesupport::FileError(inPath, "the usage log is not a regular file", errno);
        if (!mFD)
            throw filesupport::FileError(inPath, "cannot open the usage log", errno);
        struct stat info;
        if (fstat(mFD.Get(), &info) != 0)
            throw filesupport::FileError(inPath, "cannot open the usage log", errno);
        if (!S_ISREG(info.st_mode))
            throw filesupport::FileError(inPath, "the usage log is not a regular file", EINVAL);
    }

    // One write call per line, so that appends of other processes never land inside it; what
    // cannot be written (a full disk) is reported.
    void WriteLine(const std::string& inLine)
    {
        const int err = fileio::WriteAll(mFD.Get(), inLine.data(), inLine.size());
        VYR_ASSERT_TEXT(err == 0, "write(usage log)", "a usage-log line could not be written");
    }

private:
    fileio::UniqueFD mFD;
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
