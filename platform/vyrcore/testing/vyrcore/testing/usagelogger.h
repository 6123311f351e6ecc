// Test controls of the usage log: a logger that records the events it is given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vyrcore/usagelogger.h"

namespace vyrcore::testing
{
struct RecordedUsageEvent
{
    UTF8String component;
    // Nothing when CreateEvent was given a null sub-component.
    std::optional<std::string> subComponent;
    UTF8String name;
    UTF8String value;
    // Every AddField call, in order.
    std::vector<std::pair<UTF8String, UTF8String>> fields;
};

// Installs a fresh recording logger as the process's usage logger and forgets what earlier
// ones recorded.
void InstallRecordingUsageLogger();
// The events the recording logger has made and that have been released, in order of release.
std::vector<RecordedUsageEvent> RecordedUsageEvents();
// How many events it has made that are not released yet.
std::size_t UnreleasedUsageEventCount();
} // namespace vyrcore::testing
