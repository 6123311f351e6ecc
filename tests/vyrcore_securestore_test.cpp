// The secure store on a real Secret Service: a private gnome-keyring-daemon for each test process
// (tests/support/with-keyring.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "KeyringSupport.h"
#include "TestSupport.h"
#include "vyrcore/securestore.h"
#include "vyrcore/testing/securestore.h"

using namespace vyrcore::securestore;
using orvo::test::AssertCapture;
using orvo::test::KeyringEntries;

namespace
{
// Runs the secure store against a live keyring and checks both the answers it gives and what the
// keyring then holds. Tests go through the fixture's store, and several read the entries back with
// KeyringEntries, a route that does not depend on Lookup. Failure tests put an AssertCapture
// around the calls to check which reports appear. The entry counts need a keyring that starts with
// nothing under this service name, since the tests shown remove no entries.
const std::string kService = "com.example.SecureStoreTest";

EntryKey Key(const std::u16string& inUser = u"alice", const std::string& inName = "token")
{
    return EntryKey{kService, inUser, inName};
}

class SecureStore : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test touches a keyring
    // that isn't the private one.
    void SetUp() override { ASSERT_TRUE(orvo::test::InPrivateKeyring()); }

    // Bound when the fixture is constructed, before SetUp and the test body.
    // NoSessionBusIsUnavailable changes the bus address after this point, so obtaining the store
    // must not connect to the bus.
    ISecureStore& mStore = GetSecureStore();
};

// No report may carry a value.
void ExpectNoReportHolds(const AssertCapture& inCapture, const std::string& inSecret)
{
    // The secret must not be empty: find on an empty string matches at position 0 and would fail
    // on every report.
    for (const auto& report : inCapture.Reports())
    {
        EXPECT_EQ(report.message.find(inSecret), std::string::npos) << report.message;
        EXPECT_EQ(report.condition.find(inSecret), std::string::npos) << report.condition;
    }
}
} // namespace

TEST_F(SecureStore, ValuesComeBackExactly)
{
    struct Case
    {
        const char* what;
        std::u16string value;
    };
    // Values that a conversion between UTF-16 and UTF-8 could damage. U+1F511, for instance, is
    // the surrogate pair D83D DD11 in UTF-16 but four bytes in UTF-8. The NUL case passes its
    // length, 6 + 1 + 5 = 12, because the literal would otherwise end at the NUL.
    const Case kCases[] = {
        {"ascii", u"hunter2"},
        {"accents and symbols", u"Gr\u00FC\u00DFe \u20AC \u65E5\u672C"},
        {"outside the basic plane", u"\U0001F511 key \U00010348"},
        {"empty", u""},
        {"a NUL inside", std::u16string(u"before\0after", 12)},
        {"long", std::u16string(5000, u'\u00E9')},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // A name per case keeps an earlier case's value from being read back by mistake.
        const EntryKey key = Key(u"alice", std::string("value-") + c.what);
        ASSERT_EQ(mStore.Store(key, c.value, u"label"), Answer::kDone);
        // Starting from a non-empty string makes the empty case meaningful: Lookup has to clear
        // it, not just leave it alone.
        std::u16string back = u"unchanged";
        ASSERT_EQ(mStore.Lookup(key, back), Answer::kDone);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(mStore.Contains(key), Answer::kDone);
    }
}

TEST_F(SecureStore, EntryHasTheDocumentedShape)
{
    ASSERT_EQ(mStore.Store(Key(u"J\u00F6rg"), u"s\u00E9cret", u"Orvo Encoder: token (J\u00F6rg)"),
              Answer::kDone);
    const auto entries = KeyringEntries(kService);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "Orvo Encoder: token (J\xC3\xB6rg)");
    const std::map<std::string, std::string> expected = {
        {"xdg:schema", kService}, {"user", "J\xC3\xB6rg"}, {"credential", "token"}};
    EXPECT_EQ(entries[0].attributes, expected);
    EXPECT_EQ(entries[0].contentType, "text/plain");
    // The literal is split because c is a hex digit: joined up, \xA9c would be read as one longer
    // escape.
    EXPECT_EQ(entries[0].secret, "s\xC3\xA9"
                                 "cret");
}

TEST_F(SecureStore, StoreReplacesTheEarlierEntry)
{
    ASSERT_EQ(mStore.Store(Key(), u"first", u"label one"), Answer::kDone);
    ASSERT_EQ(mStore.Store(Key(), u"second", u"label two"), Answer::kDone);
    std::u16string back;
    ASSERT_EQ(mStore.Lookup(Key(), back), Answer::kDone);
    EXPECT_EQ(back, u"second");
    const auto entries = KeyringEntries(kService);
    // A second entry with the same attributes would leave Lookup's result ambiguous, so the
    // replacement has to happen in place, label included.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "label two");
}

TEST_F(SecureStore, EachServiceUserAndNameHasAnEntryOfItsOwn)
{
    // Each key differs from the first in exactly one field, so a field left out of the match would
    // make two of them collide.
    const EntryKey kKeys[] = {
        {kService, u"alice", "token"},
        {kService, u"", "token"}, // no user is a user of its own
        {kService, u"bob", "token"},
        {kService, u"alice", "refresh"},
        {kService + ".Other", u"alice", "token"},
    };
    // All are stored before any is read. Reading straight after each store would miss a later key
    // overwriting an earlier one.
    for (const auto& key : kKeys)
        ASSERT_EQ(mStore.Store(key,
                               u"value of " + orvo::test::U16(key.service) + u"/" + key.user +
                                   u"/" + orvo::test::U16(key.name),
                               u"label"),
                  Answer::kDone);
    for (const auto& key : kKeys)
    {
        std::u16string back;
        ASSERT_EQ(mStore.Lookup(key, back), Answer::kDone);
        EXPECT_EQ(back, u"value of " + orvo::test::U16(key.service) + u"/" + key.user + u"/" +
                            orvo::test::U16(key.name));
    }
    // Four of the five keys use kService; the one under ".Other" must not be counted, so the
    // service name is matched whole and not as a prefix.
    EXPECT_EQ(KeyringEntries(kService).size(), 4u);
}

TEST_F(SecureStore, MissingEntryIsNotFoundWithoutReport)
{
    AssertCapture capture;
    std::u16string back = u"unchanged";
    EXPECT_EQ(mStore.Lookup(Key(), back), Answer::kNotFound);
    // A miss leaves the output argument as it was, so callers must go by the answer and not by the
    // string.
    EXPECT_EQ(back, u"unchanged");
    EXPECT_EQ(mStore.Contains(Key()), Answer::kNotFound);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(SecureStore, WhatCannotCrossExactlyIsRefusedAndChangesNothing)
{
    // The first two bad cases reuse this same key, so a write that went ahead with a damaged value
    // would replace "kept".
    ASSERT_EQ(mStore.Store(Key(), u"kept", u"label"), Answer::kDone);
    struct Case
    {
        const char* what;
        EntryKey key;
        std::u16string value;
    };
    const Case kCases[] = {
        {"unpaired lead surrogate in the value", Key(), std::u16string(u"ab") + char16_t(0xD800)},
        {"unpaired trail surrogate in the value", Key(), char16_t(0xDC00) + std::u16string(u"x")},
        {"unpaired surrogate in the user", Key(std::u16string(1, char16_t(0xD83D))), u"v"},
        {"credential name not UTF-8", Key(u"alice", "tok\xFF"), u"v"},
        {"credential name holding a NUL", Key(u"alice", std::string("tok\0en", 6)), u"v"},
        {"empty service", EntryKey{"", u"alice", "token"}, u"v"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        AssertCapture capture;
        EXPECT_EQ(mStore.Store(c.key, c.value, u"label"), Answer::kRefused);
        // Exactly one report per refusal, with a condition that differs from the one for an
        // unavailable store.
        EXPECT_EQ(capture.Conditions(), std::vector<std::string>{"secure store accepts the entry"});
    }
    std::u16string back;
    ASSERT_EQ(mStore.Lookup(Key(), back), Answer::kDone);
    EXPECT_EQ(back, u"kept");
    EXPECT_EQ(KeyringEntries(kService).size(), 1u);
}

TEST_F(SecureStore, LockedKeyringIsUnavailableAndNeverPrompts)
{
    // Stored before locking, so that the answers below can't be explained by a missing entry.
    ASSERT_EQ(mStore.Store(Key(), u"s3cret-value", u"label"), Answer::kDone);
    orvo::test::LockKeyring();

    AssertCapture capture;
    std::u16string back = u"unchanged";
    EXPECT_EQ(mStore.Lookup(Key(), back), Answer::kUnavailable);
    EXPECT_EQ(back, u"unchanged");
    EXPECT_EQ(mStore.Contains(Key()), Answer::kUnavailable);
    EXPECT_EQ(mStore.Store(Key(), u"other-value", u"label"), Answer::kUnavailable);
    // One report for each of the three calls, Contains included. This is an ASSERT because an
    // empty list would let the loop and the secret checks pass without testing anything.
    ASSERT_EQ(capture.Count(), 3u);
    for (const auto& report : capture.Reports())
    {
        EXPECT_EQ(report.condition, "secure store available");
        EXPECT_NE(report.message.find("locked"), std::string::npos) << report.message;
    }
    // Both secrets matter: one already in the keyring, the other passed to the Store that failed.
    ExpectNoReportHolds(capture, "s3cret-value");
    ExpectNoReportHolds(capture, "other-value");
}

TEST_F(SecureStore, NoSessionBusIsUnavailable)
{
    // Before the first call: the process has no connection to its bus yet.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvo-test-bus", 1);
    AssertCapture capture;
    std::u16string back = u"unchanged";
    EXPECT_EQ(mStore.Lookup(Key(), back), Answer::kUnavailable);
    EXPECT_EQ(mStore.Store(Key(), u"value", u"label"), Answer::kUnavailable);
    EXPECT_EQ(back, u"unchanged");
    // Lookup and Store each report the lost connection; the second call isn't silenced by the
    // first.
    EXPECT_EQ(capture.Conditions(),
              (std::vector<std::string>{"secure store available", "secure store available"}));
}

TEST_F(SecureStore, ServiceThatNeverAnswersCostsAtMostTheTimeout)
{
    // Stored under the ordinary timeout while the service still answers, to give the last Lookup
    // something to find.
    ASSERT_EQ(mStore.Store(Key(), u"value", u"label"), Answer::kDone);
    vyrcore::testing::SetSecureStoreTimeout(std::chrono::milliseconds(300));
    AssertCapture capture;
    std::u16string back = u"unchanged";
    const auto start = std::chrono::steady_clock::now();
    {
        // The freeze lasts for this scope, so the service can answer again by the Lookup at the
        // end.
        orvo::test::FrozenKeyring frozen;
        EXPECT_EQ(mStore.Lookup(Key(), back), Answer::kUnavailable);
        EXPECT_EQ(mStore.Store(Key(), u"newer", u"label"), Answer::kUnavailable);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Two calls of 300 ms each; without the bound each would wait for D-Bus's own 25 s.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(back, u"unchanged");
    ASSERT_EQ(capture.Count(), 2u);
    // Index 0 is the Lookup, the first call made; its message quotes the 300 ms set above.
    EXPECT_NE(capture.Reports()[0].message.find("no answer within 300 ms"), std::string::npos)
        << capture.Reports()[0].message;

    // The service answers again once it is back.
    vyrcore::testing::SetSecureStoreTimeout(std::chrono::milliseconds(0));
    ASSERT_EQ(mStore.Lookup(Key(), back), Answer::kDone);
    // Still the old value: the Store of "newer" that timed out has not replaced it.
    EXPECT_EQ(back, u"value");
}
