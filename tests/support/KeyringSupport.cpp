/*
 * Reads and disturbs the keyring of a test process through libsecret and through signals to its
 * daemon. Each operation opens its own service connection and drops it before returning, and
 * libsecret failures become exceptions carrying a short reason. The daemon is found through an
 * environment variable, which also serves as the sign that the suite runs in its private session.
 */
#include "KeyringSupport.h"

#include <cstdlib>
#include <stdexcept>

#include <libsecret/secret.h>
#include <signal.h>

namespace orvo::test
{
namespace
{
// The caller owns the returned reference and must unref it on each path, including before a throw.
SecretService* Service()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr)
    {
        const std::string why = error != nullptr ? error->message : "no service";
        g_clear_error(&error);
        throw std::runtime_error("cannot reach the test keyring: " + why);
    }
    return service;
}
} // namespace

::testing::AssertionResult InPrivateKeyring()
{
    const char* pid = std::getenv("ORVO_TEST_KEYRING_PID");
    if (pid != nullptr && *pid != '\0')
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "this suite must run inside tests/support/with-keyring.sh";
}

std::vector<KeyringEntry> KeyringEntries(const std::string& inService)
{
    SecretService* service = Service();
    // Made without free functions, so the table only borrows its strings; inService outlives it.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("xdg:schema"),
                        const_cast<char*>(inService.c_str()));
    GError* error = nullptr;
    GList* items = secret_service_search_sync(
        service, nullptr, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    // The error decides, not the list: a null list is also how GLib represents an empty result.
    if (error != nullptr)
    {
        const std::string why = error->message;
        g_clear_error(&error);
        throw std::runtime_error("cannot search the test keyring: " + why);
    }

    std::vector<KeyringEntry> result;
    for (GList* it = items; it != nullptr; it = it->next)
    {
        auto* item = static_cast<SecretItem*>(it->data);
        KeyringEntry entry;
        gchar* label = secret_item_get_label(item);
        entry.label = label;
        g_free(label);
        GHashTable* itemAttributes = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, itemAttributes);
        while (g_hash_table_iter_next(&iter, &key, &value))
            entry.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
        g_hash_table_unref(itemAttributes);
        // Null when the secret is not loaded, as for a locked item; the entry then keeps an empty
        // secret and content type.
        if (SecretValue* secret = secret_item_get_secret(item))
        {
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            // Copied by length, so zero bytes inside the value survive.
            entry.secret.assign(bytes, length);
            entry.contentType = secret_value_get_content_type(secret);
            secret_value_unref(secret);
        }
        result.push_back(std::move(entry));
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

void LockKeyring()
{
    SecretService* service = Service();
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (collection == nullptr)
    {
        g_clear_error(&error);
        g_object_unref(service);
        throw std::runtime_error("the test keyring has no default collection");
    }
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    // Frees just the list node; the collection's own reference is dropped on the next line.
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    g_clear_error(&error);
    // One object was passed, so any count but 1 means that it was not locked.
    if (locked != 1)
        throw std::runtime_error("cannot lock the test keyring");
}

pid_t KeyringDaemonPid()
{
    const char* pid = std::getenv("ORVO_TEST_KEYRING_PID");
    if (pid == nullptr)
        throw std::runtime_error("ORVO_TEST_KEYRING_PID is not set");
    return static_cast<pid_t>(std::atol(pid));
}

FrozenKeyring::FrozenKeyring()
{
    // If this throws, the destructor does not run, so no SIGCONT follows a failed stop.
    if (kill(KeyringDaemonPid(), SIGSTOP) != 0)
        throw std::runtime_error("cannot stop the keyring daemon");
}

FrozenKeyring::~FrozenKeyring()
{
    kill(KeyringDaemonPid(), SIGCONT);
}
} // namespace orvo::test
