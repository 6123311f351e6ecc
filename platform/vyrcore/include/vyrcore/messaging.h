// Messages between objects: stations, listeners, broadcast, and posting to the UI thread.
//
// A station is named by an ImmutableString. Listeners register with a station and receive the
// messages broadcast on it, synchronously, on the broadcasting thread. Once RemoveListener has
// returned, the listener receives nothing more and no delivery to it is still running on any
// thread (removal waits for one in progress). The base destructor removes the listener from
// every station, but it runs after the derived part is gone: a listener that other threads
// may deliver to calls RemoveListener in its own destructor.
// PostMessageToUIThread queues a message on the main thread's executor; it is delivered to the
// listeners of UIThreadStation() when the main thread runs its pending work.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "vyrcore/utility.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::messaging
{
using MessageID = std::uint32_t;
using StationID = utility::ImmutableString;

// A stable 32-bit hash (FNV-1a) of a message type's name.
MessageID HashMessageTypeNameToMessageID(std::string_view inTypeName);

class Message
{
public:
    virtual ~Message() = default;
    virtual MessageID GetMessageID() const = 0;
};

// A message type that carries its type name; the ID is the name's hash.
template <class Derived> class TypedMessage : public Message
{
public:
    MessageID GetMessageID() const override { return ID(); }
    static MessageID ID() { return HashMessageTypeNameToMessageID(Derived::kTypeName); }
};

using MessageRef = std::shared_ptr<const Message>;

class Listener
{
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // Removes the listener from every station it is registered with.
    virtual ~Listener();
    virtual void ReceiveMessage(const StationID& inStation, const MessageRef& inMessage) = 0;
};

void AddListener(const StationID& inStation, Listener* inListener);
void RemoveListener(const StationID& inStation, Listener* inListener);
// Delivers to the station's listeners on the calling thread, in order of registration.
void BroadcastMessage(const StationID& inStation, const MessageRef& inMessage);

StationID UIThreadStation();
void PostMessageToUIThread(const MessageRef& inMessage);
} // namespace vyrcore::messaging

#pragma GCC visibility pop
