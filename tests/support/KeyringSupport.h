// Fixtures of the suites that run against a real Secret Service: the private session bus and
// gnome-keyring-daemon that tests/support/with-keyring.sh starts for each test process.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

namespace orvo::test
{
// One entry as the Secret Service holds it.
struct KeyringEntry
{
    std::string label;
    std::map<std::string, std::string> attributes;
    std::string contentType;
    std::string secret; // the value's bytes
};

// Success only inside with-keyring.sh. Every fixture of these suites asserts it before anything
// is stored, so that no test ever writes into a real user's keyring.
::testing::AssertionResult InPrivateKeyring();

// Every entry of the schema inService in the keyring, read directly through libsecret.
std::vector<KeyringEntry> KeyringEntries(const std::string& inService);

// Locks the default collection, as the user or a screen lock would.
void LockKeyring();

// The daemon of this test process.
pid_t KeyringDaemonPid();

// Stops the daemon (it keeps its name on the bus but answers nothing) while alive.
class FrozenKeyring
{
public:
    FrozenKeyring();
    ~FrozenKeyring();
    FrozenKeyring(const FrozenKeyring&) = delete;
    FrozenKeyring& operator=(const FrozenKeyring&) = delete;
};
} // namespace orvo::test
