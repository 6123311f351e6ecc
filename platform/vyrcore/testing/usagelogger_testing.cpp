// The recording usage logger of the test controls, written on the logger's interface alone.
#include "vyrcore/testing/usagelogger.h"

#include <memory>
#include <mutex>

namespace vyrcore::testing
{
namespace
{
struct Recording
{
    std::mutex mutex;
    std::vector<RecordedUsageEvent> released;
    std::size_t unreleased = 0;
};

class RecordingEvent final : public config::UsageEvent
{
public:
    RecordingEvent(std::shared_ptr<Recording> inRecording, RecordedUsageEvent inEvent)
        : mRecording(std::move(inRecording)), mEvent(std::move(inEvent))
    {
    }
    ~RecordingEvent() override
    {
        std::lock_guard lock(mRecording->mutex);
        --mRecording->unreleased;
        mRecording->released.push_back(std::move(mEvent));
    }
    void AddField(const UTF8String& inKey, const UTF8String& inValue) override
    {
        mEvent.fields.emplace_back(inKey, inValue);
    }

private:
    std::shared_ptr<Recording> mRecording;
    RecordedUsageEvent mEvent;
};

class RecordingLogger final : public config::UsageLogger
{
public:
    config::UsageEventRef CreateEvent(const UTF8String& inComponent, const char* inSubComponent,
                                      const UTF8String& inName, const UTF8String& inValue) override
    {
        RecordedUsageEvent event{inComponent, std::nullopt, inName, inValue, {}};
        if (inSubComponent != nullptr)
            event.subComponent = inSubComponent;
        {
            std::lock_guard lock(mRecording->mutex);
            ++mRecording->unreleased;
        }
        return std::make_shared<RecordingEvent>(mRecording, std::move(event));
    }

    const std::shared_ptr<Recording> mRecording = std::make_shared<Recording>();
};

std::mutex sCurrentMutex;
std::shared_ptr<Recording> sCurrent;

std::shared_ptr<Recording> CurrentRecording()
{
    std::lock_guard lock(sCurrentMutex);
    return sCurrent;
}
} // namespace

void InstallRecordingUsageLogger()
{
    auto logger = std::make_shared<RecordingLogger>();
    {
        std::lock_guard lock(sCurrentMutex);
        sCurrent = logger->mRecording;
    }
    config::UsageLogger::Install(std::move(logger));
}

std::vector<RecordedUsageEvent> RecordedUsageEvents()
{
    const std::shared_ptr<Recording> recording = CurrentRecording();
    if (!recording)
        return {};
    std::lock_guard lock(recording->mutex);
    return recording->released;
}

std::size_t UnreleasedUsageEventCount()
{
    const std::shared_ptr<Recording> recording = CurrentRecording();
    if (!recording)
        return 0;
    std::lock_guard lock(recording->mutex);
    return recording->unreleased;
}
} // namespace vyrcore::testing
