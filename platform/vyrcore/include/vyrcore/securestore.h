// The platform's secure credential store: secret texts kept by the system on the user's behalf,
// one entry per service, user and credential name.
//
// ISecureStore is the whole interface callers use: look an entry up, store one (replacing an
// earlier one), ask whether one exists, remove one, list a service's entries by name. GetSecureStore() is this platform's store; another
// platform's keychain is one more implementation of the same interface.
//
// What is promised:
// - Values cross exactly: a text goes into the store as UTF-8 and comes back as the same UTF-16
//   code units (any characters, U+0000 inside, the empty text). A text that has no exact UTF-8
//   form (an unpaired surrogate) is refused, and so is a stored value that is not UTF-8.
// - No call waits without limit: each one gives up after the store timeout (5 seconds unless a
//   test control sets another) and answers kUnavailable.
// - Nothing ever asks the user: a locked store is not unlocked and a missing default collection
//   is not created; both answer kUnavailable.
// - Every kUnavailable and kRefused answer is reported with a debug assertion. No report, trace
//   or message holds a value, and the buffers this layer fills with one are wiped when freed.
//
// The Secret Service store (Linux): entries of the schema named by EntryKey::service, in the
// service's default collection, with the attributes "user" (the user's name in UTF-8; the empty
// name is a user of its own) and "credential" (the credential's name). The secret is UTF-8 text
// of content type "text/plain"; the caller gives the entry's label. The session bus is the
// process's (DBUS_SESSION_BUS_ADDRESS); the transfer of secrets is encrypted when the service
// offers it.
//
// Threads: the functions may be called from any thread.
#pragma once

#include <vector>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::securestore
{
// Names one entry.
struct EntryKey
{
    UTF8String service; // identifies the application; never empty
    UTF16String user;   // the current user's name; empty for no user
    UTF8String name;    // the credential's name
};

enum class Answer
{
    kDone,        // found, stored, or exists
    kNotFound,    // the store holds no such entry
    kRefused,     // the key or value cannot cross into the store exactly; nothing changed
    kUnavailable, // no session bus or service, locked, an error of the store, or no answer in time
};

class ISecureStore
{
public:
    virtual ~ISecureStore() = default;

    // kDone with outValue set to the entry's value; any other answer leaves outValue as it was.
    virtual Answer Lookup(const EntryKey& inKey, UTF16String& outValue) = 0;
    // Writes inValue under inKey, replacing an earlier entry. inLabel is what the user sees of
    // the entry in the system's key manager.
    virtual Answer Store(const EntryKey& inKey, const UTF16String& inValue,
                         const UTF16String& inLabel) = 0;
    // kDone when an entry exists, without reading its value.
    virtual Answer Contains(const EntryKey& inKey) = 0;
    // Removes the entry inKey: kDone when there was one, kNotFound when there was none.
    virtual Answer Remove(const EntryKey& inKey) = 0;

    // Who an entry is for and what it is called; never its value.
    struct EntryName
    {
        UTF16String user;
        UTF8String name;
    };
    // The entries of the service inService (EntryKey::service), without reading a value, in
    // no particular order: kDone, with outEntries set (empty when there are none).
    virtual Answer List(const UTF8String& inService, std::vector<EntryName>& outEntries) = 0;
};

// The platform's store; it lives as long as the process.
ISecureStore& GetSecureStore();

// Overwrites the text's code units with zeros in a way the compiler keeps, then empties it.
void WipeSecret(UTF16String& ioText);
void WipeSecret(UTF8String& ioText);

// Wipes a text that holds a secret when it goes out of scope.
template <class Text> class ScopedWipe
{
public:
    explicit ScopedWipe(Text& ioText) : mText(ioText) {}
    ~ScopedWipe() { WipeSecret(mText); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    Text& mText;
};
} // namespace vyrcore::securestore

#pragma GCC visibility pop
