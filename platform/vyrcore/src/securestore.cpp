// The secure store on the Secret Service, through libsecret.
//
// Every call runs libsecret's synchronous functions under one deadline: a watcher thread cancels
// the call's GCancellable when the store timeout passes, so a service that never answers costs at
// most that long. Only the default collection is used, and only while it is unlocked; nothing here
// unlocks, creates a collection or runs a prompt.
//
// libsecret is opened when a call first needs it (dlopen), not when the program starts: it
// brings a dozen libraries with it (GLib, GObject, GIO, D-Bus and what they need), which cost
// every start of every program linked with vyrcore a few milliseconds, while only the few that
// use credentials ever call the store. Where it cannot be opened, every call answers
// kUnavailable.
#include "vyrcore/securestore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <libsecret/secret.h>
#include <string.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "TestAccess.h"
#include "vyrcore/debug.h"
#include "vyrcore/string.h"

namespace vyrcore::securestore
{
namespace
{
constexpr std::chrono::milliseconds kDefaultTimeout{5000};
std::atomic<std::chrono::milliseconds::rep> sTimeoutMs{kDefaultTimeout.count()};

const char* const kUserAttribute = "user";
const char* const kCredentialAttribute = "credential";
const char* const kContentType = "text/plain";

// ---- Exact conversions
//
// Strict where vyrcore::string replaces: an ill-formed input is refused instead of becoming
// U+FFFD, since a changed secret is a lost one. Each result is sized by a first pass and filled
// by a second, so no partly filled copy is left behind in freed memory.

// inCount code units of a well-formed text as Result: inNext reads the code point at an index
// and moves past it, inLength gives the code units a code point takes in Result, inPut writes
// one at an index and moves past it.
template <class Result, class Next, class Length, class Put>
Result Transcode(int32_t inCount, Next&& inNext, Length&& inLength, Put&& inPut)
{
    std::size_t length = 0;
    for (int32_t i = 0; i < inCount;)
        length += inLength(inNext(i));
    Result result(length, typename Result::value_type{});
    std::size_t written = 0;
    for (int32_t i = 0; i < inCount;)
        inPut(result, written, inNext(i));
    return result;
}

bool ToUTF8Exact(std::u16string_view inText, std::string& outText)
{
    if (!vyrcore::string::IsValidUTF16(inText))
        return false;
    const auto* units = reinterpret_cast<const UChar*>(inText.data());
    std::string result = Transcode<std::string>(
        static_cast<int32_t>(inText.size()),
        [units](int32_t& ioAt)
        {
            UChar32 c;
            U16_NEXT_UNSAFE(units, ioAt, c);
            return c;
        },
        [](UChar32 inCodePoint) { return static_cast<std::size_t>(U8_LENGTH(inCodePoint)); },
        [](std::string& ioResult, std::size_t& ioAt, UChar32 inCodePoint)
        {
            auto* bytes = reinterpret_cast<uint8_t*>(ioResult.data());
            U8_APPEND_UNSAFE(bytes, ioAt, inCodePoint);
        });
    outText.swap(result);
    return true;
}

bool FromUTF8Exact(std::string_view inText, UTF16String& outText)
{
    if (!vyrcore::string::IsValidUTF8(inText))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(inText.data());
    UTF16String result = Transcode<UTF16String>(
        static_cast<int32_t>(inText.size()),
        [bytes](int32_t& ioAt)
        {
            UChar32 c;
            U8_NEXT_UNSAFE(bytes, ioAt, c);
            return c;
        },
        [](UChar32 inCodePoint) { return static_cast<std::size_t>(U16_LENGTH(inCodePoint)); },
        [](UTF16String& ioResult, std::size_t& ioAt, UChar32 inCodePoint)
        {
            auto* units = reinterpret_cast<UChar*>(ioResult.data());
            U16_APPEND_UNSAFE(units, ioAt, inCodePoint);
        });
    outText.swap(result);
    return true;
}

// ---- Reports

Answer Unavailable(const std::string& inWhy)
{
    VYR_ASSERT_TEXT(false, "secure store available", inWhy);
    return Answer::kUnavailable;
}

Answer Refused(const char* inWhy)
{
    VYR_ASSERT_TEXT(false, "secure store accepts the entry", inWhy);
    return Answer::kRefused;
}

// ---- libsecret, opened on first use

// The functions of libsecret, and of the GLib libraries under it, that the store calls.
#define VYR_SECRET_FUNCTIONS(X)                                                                 \
    X(g_object_unref)                                                                           \
    X(g_error_free)                                                                             \
    X(g_hash_table_unref)                                                                       \
    X(g_hash_table_lookup)                                                                      \
    X(g_list_free_full)                                                                         \
    X(g_cancellable_new)                                                                        \
    X(g_cancellable_cancel)                                                                     \
    X(g_cancellable_is_cancelled)                                                               \
    X(g_utf8_validate)                                                                          \
    X(secret_schema_new)                                                                        \
    X(secret_schema_unref)                                                                      \
    X(secret_attributes_build)                                                                  \
    X(secret_value_new)                                                                         \
    X(secret_value_unref)                                                                       \
    X(secret_value_get)                                                                         \
    X(secret_item_get_secret)                                                                   \
    X(secret_item_create_sync)                                                                  \
    X(secret_item_delete_sync)                                                                  \
    X(secret_item_get_attributes)                                                               \
    X(secret_collection_search_sync)                                                            \
    X(secret_collection_for_alias_sync)                                                         \
    X(secret_collection_get_locked)                                                             \
    X(secret_service_get_sync)

// Pointers to those functions, each of the type its header declares.
struct SecretLibrary
{
#define VYR_SECRET_POINTER(inName) decltype(&::inName) inName = nullptr;
    VYR_SECRET_FUNCTIONS(VYR_SECRET_POINTER)
#undef VYR_SECRET_POINTER
    // Empty when every function was found; else why the store cannot be used.
    std::string mMissing;
};

// libsecret's functions, looked up once by the first call that needs them. The library stays
// open for the life of the process (GLib's types cannot be unloaded).
const SecretLibrary& Secret()
{
    static const SecretLibrary sLibrary = []
    {
        SecretLibrary library;
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* error = dlerror();
            library.mMissing = std::string("libsecret cannot be loaded: ") +
                               (error != nullptr ? error : "no reason given");
            return library;
        }
        // Looked up through libsecret's handle, the GLib functions are found in the libraries
        // it brought.
#define VYR_SECRET_LOOKUP(inName)                                                              \
    library.inName = reinterpret_cast<decltype(&::inName)>(dlsym(handle, #inName));             \
    if (library.inName == nullptr && library.mMissing.empty())                                  \
        library.mMissing = "libsecret has no " #inName;
        VYR_SECRET_FUNCTIONS(VYR_SECRET_LOOKUP)
#undef VYR_SECRET_LOOKUP
        return library;
    }();
    return sLibrary;
}
#undef VYR_SECRET_FUNCTIONS

// kDone when libsecret could be opened; else kUnavailable, reported.
Answer LibraryAnswer()
{
    const std::string& missing = Secret().mMissing;
    return missing.empty() ? Answer::kDone : Unavailable(missing);
}

// ---- GLib ownership

// A deleter that hands the object to the function inFree of SecretLibrary.
template <auto inFree> struct FreeWith
{
    template <class T> void operator()(T* inObject) const { (Secret().*inFree)(inObject); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, FreeWith<&SecretLibrary::g_object_unref>>;
using ErrorPtr = std::unique_ptr<GError, FreeWith<&SecretLibrary::g_error_free>>;
using AttributesPtr = std::unique_ptr<GHashTable, FreeWith<&SecretLibrary::g_hash_table_unref>>;
using SchemaPtr = std::unique_ptr<SecretSchema, FreeWith<&SecretLibrary::secret_schema_unref>>;
using ValuePtr = std::unique_ptr<SecretValue, FreeWith<&SecretLibrary::secret_value_unref>>;
struct FreeItemList
{
    void operator()(GList* inList) const
    {
        Secret().g_list_free_full(inList, Secret().g_object_unref);
    }
};
using ItemListPtr = std::unique_ptr<GList, FreeItemList>;

// ---- The deadline of one call

// Cancels its GCancellable when the store timeout passes before the object is destroyed.
class Deadline
{
public:
    Deadline()
        : mTimeout(sTimeoutMs.load()), mCancellable(Secret().g_cancellable_new()),
          mWatcher([this] { Watch(); })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(mMutex);
            mDone = true;
        }
        mWake.notify_one();
        mWatcher.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* Cancellable() const { return mCancellable.get(); }

    // The report of a failed step: the store's own error text, or the timeout when it cut the
    // step short.
    Answer Failed(const char* inStep, const ErrorPtr& inError) const
    {
        if (Secret().g_cancellable_is_cancelled(mCancellable.get()))
            return Unavailable(std::string(inStep) + ": no answer within " +
                               std::to_string(mTimeout) + " ms");
        return Unavailable(std::string(inStep) + ": " +
                           (inError ? inError->message : "no reason given"));
    }

private:
    void Watch()
    {
        std::unique_lock lock(mMutex);
        if (!mWake.wait_for(lock, std::chrono::milliseconds(mTimeout), [this] { return mDone; }))
            Secret().g_cancellable_cancel(mCancellable.get());
    }

    const std::chrono::milliseconds::rep mTimeout;
    const GObjectPtr<GCancellable> mCancellable;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
    std::thread mWatcher;
};

// ---- The store

class SecretServiceStore final : public ISecureStore
{
public:
    Answer Lookup(const EntryKey& inKey, UTF16String& outValue) override
    {
        if (const Answer answer = LibraryAnswer(); answer != Answer::kDone)
            return answer;
        Request request;
        if (const Answer answer = request.Prepare(inKey); answer != Answer::kDone)
            return answer;
        ItemListPtr items;
        if (const Answer answer = request.Search(SECRET_SEARCH_LOAD_SECRETS, items);
            answer != Answer::kDone)
            return answer;
        const ValuePtr value(Secret().secret_item_get_secret(static_cast<SecretItem*>(items->data)));
        if (!value)
            return Unavailable("the entry's value was not handed over");
        gsize length = 0;
        const gchar* bytes = Secret().secret_value_get(value.get(), &length);
        if (!FromUTF8Exact(std::string_view(bytes, length), outValue))
            return Refused("the stored value is not UTF-8 text");
        return Answer::kDone;
    }

    Answer Store(const EntryKey& inKey, const UTF16String& inValue,
                 const UTF16String& inLabel) override
    {
        if (const Answer answer = LibraryAnswer(); answer != Answer::kDone)
            return answer;
        Request request;
        if (const Answer answer = request.Prepare(inKey); answer != Answer::kDone)
            return answer;
        std::string label;
        if (!ToUTF8Exact(inLabel, label))
            return Refused("the label has no UTF-8 form");
        std::string text;
        ScopedWipe wipeText(text);
        if (!ToUTF8Exact(inValue, text))
            return Refused("the value has no UTF-8 form");
        // libsecret keeps its copy in memory of its own that it wipes when freed.
        const ValuePtr value(
            Secret().secret_value_new(text.data(), static_cast<gssize>(text.size()), kContentType));
        return request.Create(label, value.get());
    }

    Answer Contains(const EntryKey& inKey) override
    {
        if (const Answer answer = LibraryAnswer(); answer != Answer::kDone)
            return answer;
        Request request;
        if (const Answer answer = request.Prepare(inKey); answer != Answer::kDone)
            return answer;
        ItemListPtr items;
        return request.Search(SECRET_SEARCH_NONE, items);
    }

    Answer Remove(const EntryKey& inKey) override
    {
        if (const Answer answer = LibraryAnswer(); answer != Answer::kDone)
            return answer;
        Request request;
        if (const Answer answer = request.Prepare(inKey); answer != Answer::kDone)
            return answer;
        ItemListPtr items;
        if (const Answer answer = request.Search(SECRET_SEARCH_ALL, items); answer != Answer::kDone)
            return answer;
        for (GList* item = items.get(); item != nullptr; item = item->next)
            if (const Answer answer = request.Delete(static_cast<SecretItem*>(item->data));
                answer != Answer::kDone)
                return answer;
        return Answer::kDone;
    }

    Answer List(const UTF8String& inService, std::vector<EntryName>& outEntries) override
    {
        if (const Answer answer = LibraryAnswer(); answer != Answer::kDone)
            return answer;
        Request request;
        if (const Answer answer = request.Prepare({inService, u"", ""}, false);
            answer != Answer::kDone)
            return answer;
        ItemListPtr items;
        const Answer answer = request.Search(SECRET_SEARCH_ALL, items);
        if (answer != Answer::kDone && answer != Answer::kNotFound)
            return answer;
        std::vector<EntryName> entries;
        for (GList* item = items.get(); item != nullptr; item = item->next)
        {
            const AttributesPtr attributes(
                Secret().secret_item_get_attributes(static_cast<SecretItem*>(item->data)));
            const auto text = [&](const char* inAttribute)
            {
                const auto* value = static_cast<const gchar*>(
                    attributes ? Secret().g_hash_table_lookup(attributes.get(), inAttribute)
                               : nullptr);
                return value != nullptr ? std::string(value) : std::string();
            };
            EntryName entry;
            entry.name = text(kCredentialAttribute);
            if (!FromUTF8Exact(text(kUserAttribute), entry.user))
                continue; // not an entry this store made
            entries.push_back(std::move(entry));
        }
        outEntries = std::move(entries);
        return Answer::kDone;
    }

private:
    // One call on the store: its key in the store's terms, the default collection, and the
    // deadline that every step of the call shares.
    class Request
    {
    public:
        // With inWholeKey false only the service counts: every entry of the service matches.
        Answer Prepare(const EntryKey& inKey, bool inWholeKey = true)
        {
            if (inKey.service.empty() ||
                !Secret().g_utf8_validate(inKey.service.data(), static_cast<gssize>(inKey.service.size()),
                                 nullptr))
                return Refused("the service name is empty or not UTF-8");
            if (!Secret().g_utf8_validate(inKey.name.data(), static_cast<gssize>(inKey.name.size()),
                                 nullptr))
                return Refused("the credential name is not UTF-8");
            if (!ToUTF8Exact(inKey.user, mUser))
                return Refused("the user name has no UTF-8 form");
            // The names are NUL-terminated in the store's interface; one holding a NUL would
            // name another entry.
            if (inKey.service.find('\0') != std::string::npos ||
                inKey.name.find('\0') != std::string::npos || mUser.find('\0') != std::string::npos)
                return Refused("a name holds a NUL character");

            mSchema.reset(Secret().secret_schema_new(inKey.service.c_str(), SECRET_SCHEMA_NONE,
                                            kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING,
                                            kCredentialAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING,
                                            nullptr));
            mAttributes.reset(
                inWholeKey ? Secret().secret_attributes_build(mSchema.get(), kUserAttribute,
                                                              mUser.c_str(), kCredentialAttribute,
                                                              inKey.name.c_str(), nullptr)
                           : Secret().secret_attributes_build(mSchema.get(), nullptr));
            return OpenDefaultCollection();
        }

        // kDone with the matching entries (at least one) of the default collection.
        Answer Search(SecretSearchFlags inFlags, ItemListPtr& outItems)
        {
            GError* error = nullptr;
            outItems.reset(Secret().secret_collection_search_sync(mCollection.get(), mSchema.get(),
                                                         mAttributes.get(), inFlags,
                                                         mDeadline.Cancellable(), &error));
            const ErrorPtr failure(error);
            if (failure)
                return mDeadline.Failed("searching the entries", failure);
            return outItems ? Answer::kDone : Answer::kNotFound;
        }

        Answer Delete(SecretItem* inItem)
        {
            GError* error = nullptr;
            const bool deleted =
                Secret().secret_item_delete_sync(inItem, mDeadline.Cancellable(), &error);
            const ErrorPtr failure(error);
            if (!deleted)
                return mDeadline.Failed("removing the entry", failure);
            return Answer::kDone;
        }

        Answer Create(const std::string& inLabel, SecretValue* inValue)
        {
            GError* error = nullptr;
            const GObjectPtr<SecretItem> item(Secret().secret_item_create_sync(
                mCollection.get(), mSchema.get(), mAttributes.get(), inLabel.c_str(), inValue,
                SECRET_ITEM_CREATE_REPLACE, mDeadline.Cancellable(), &error));
            const ErrorPtr failure(error);
            if (!item)
                return mDeadline.Failed("storing the entry", failure);
            return Answer::kDone;
        }

    private:
        Answer OpenDefaultCollection()
        {
            GError* error = nullptr;
            // The service object is shared by the process and kept by libsecret.
            const GObjectPtr<SecretService> service(Secret().secret_service_get_sync(
                SECRET_SERVICE_OPEN_SESSION, mDeadline.Cancellable(), &error));
            ErrorPtr failure(error);
            if (!service)
                return mDeadline.Failed("connecting to the Secret Service", failure);
            error = nullptr;
            mCollection.reset(Secret().secret_collection_for_alias_sync(
                service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                mDeadline.Cancellable(), &error));
            failure.reset(error);
            if (failure)
                return mDeadline.Failed("finding the default collection", failure);
            if (!mCollection)
                return Unavailable("the service has no default collection");
            if (Secret().secret_collection_get_locked(mCollection.get()))
                return Unavailable("the default collection is locked");
            return Answer::kDone;
        }

        Deadline mDeadline;
        std::string mUser;
        SchemaPtr mSchema;
        AttributesPtr mAttributes;
        GObjectPtr<SecretCollection> mCollection;
    };
};
} // namespace

ISecureStore& GetSecureStore()
{
    static SecretServiceStore sStore;
    return sStore;
}

void WipeSecret(UTF16String& ioText)
{
    explicit_bzero(ioText.data(), ioText.size() * sizeof(char16_t));
    ioText.clear();
}

void WipeSecret(UTF8String& ioText)
{
    explicit_bzero(ioText.data(), ioText.size());
    ioText.clear();
}
} // namespace vyrcore::securestore

namespace vyrcore::detail
{
void SetSecureStoreTimeout(std::chrono::milliseconds inTimeout)
{
    using vyrcore::securestore::kDefaultTimeout;
    vyrcore::securestore::sTimeoutMs.store(
        (inTimeout.count() > 0 ? inTimeout : kDefaultTimeout).count());
}
} // namespace vyrcore::detail
