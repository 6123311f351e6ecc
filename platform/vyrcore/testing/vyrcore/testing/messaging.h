// Test helpers for the UI-thread message queue.
#pragma once

#include <vector>

#include "vyrcore/messaging.h"
#include "vyrcore/threads.h"

namespace vyrcore::testing
{
// Runs the main thread's pending work and returns the messages it delivered to the UI thread's
// station, in order.
inline std::vector<messaging::MessageRef> DrainUIThreadMessages()
{
    struct Collector : messaging::Listener
    {
        std::vector<messaging::MessageRef> messages;
        void ReceiveMessage(const messaging::StationID&,
                            const messaging::MessageRef& inMessage) override
        {
            messages.push_back(inMessage);
        }
    };
    Collector collector;
    messaging::AddListener(messaging::UIThreadStation(), &collector);
    threads::GetMainThreadExecutor()->RunPending();
    messaging::RemoveListener(messaging::UIThreadStation(), &collector);
    return collector.messages;
}
} // namespace vyrcore::testing
