// The host back-end's contract as the preference store relies on it: typed reads of
// properties, writes that leave read-only properties alone and warn the user-interface
// thread, queued changes made visible by Synchronize, and interfaces that may be missing.
#include <gtest/gtest.h>

#include "HT/HT.h"
#include "HT/testing/HT.h"
#include "TestSupport.h"
#include "vyrcore/classref.h"
#include "vyrcore/testing/messaging.h"

namespace
{
// The cases count on a back-end without leftovers: one expects its first read of kKey to fail,
// another expects SynchronizeCount to start from zero. The reset therefore runs before each case.
class BackEndTest : public ::testing::Test
{
protected:
    void SetUp() override { HT::testing::Reset(); }
};

constexpr HT::PropertyKey kKey = HT::kPrefsCaptioningEnableScanningOnImport;
} // namespace

TEST_F(BackEndTest, TypedReadAnswersOnlyForAHeldPropertyAndWritesReplace)
{
    const HT::IPropertiesRef properties(HT::GetHearth());
    // The holder starts as true and the stored value will be false, so both outcomes show: a
    // failed read must leave true standing, a successful one must turn it to false.
    HT::SerializeableValue<bool> value(true);
    EXPECT_FALSE(properties->GetValue(kKey, value));
    EXPECT_TRUE(value.Get()) << "a failed read leaves the value";

    properties->SetValue<bool>(kKey, false, 1, false);
    EXPECT_TRUE(properties->GetValue(kKey, value));
    EXPECT_FALSE(value.Get());
    EXPECT_EQ(HT::testing::GetProperty(kKey), false);
    EXPECT_EQ(HT::testing::GetProperty(HT::kPrefsMediaCacheFilesSideBySide), std::nullopt)
        << "properties are separate";
    EXPECT_TRUE(vyrcore::testing::DrainUIThreadMessages().empty());
}

TEST_F(BackEndTest, ReadOnlyPropertyKeepsItsValueAndWarnsUnlessOverridden)
{
    HT::testing::SetProperty(kKey, true);
    HT::testing::SetPropertyReadOnly(kKey, true);
    const HT::IPropertiesRef properties(HT::GetHearth());

    // The two writes differ in the key's read-only mark and both leave the override argument
    // false, so the single warning expected below must carry kKey; the second write goes through
    // without a message.
    properties->SetValue<bool>(kKey, false, 1, false);
    properties->SetValue<bool>(HT::kPrefsMediaCacheFilesSideBySide, true, 1, false);
    EXPECT_EQ(HT::testing::GetProperty(kKey), true);
    EXPECT_EQ(HT::testing::GetProperty(HT::kPrefsMediaCacheFilesSideBySide), true);
    const auto messages = vyrcore::testing::DrainUIThreadMessages();
    ASSERT_EQ(messages.size(), 1u) << "posted to the user-interface thread, not delivered at once";
    EXPECT_EQ(messages[0]->GetMessageID(), HT::OverrideReadOnlyPropertyWarningMessage::ID());
    const auto* warning =
        dynamic_cast<const HT::OverrideReadOnlyPropertyWarningMessage*>(messages[0].get());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->GetPropertyKey(), kKey);

    // With the last argument true the write goes through although the mark is still set. The queue
    // was drained above, so finding it empty afterwards speaks for this write alone.
    properties->SetValue<bool>(kKey, false, 1, true);
    EXPECT_EQ(HT::testing::GetProperty(kKey), false);
    EXPECT_TRUE(vyrcore::testing::DrainUIThreadMessages().empty());
}

TEST_F(BackEndTest, SynchronizeMakesQueuedChangesVisible)
{
    // Until Synchronize runs, the key is not held at all, so the first read fails instead of
    // giving an early true. Both changes then count, which makes 2, and the later false is what
    // remains.
    HT::testing::QueuePropertyChange(kKey, true);
    HT::testing::QueuePropertyChange(kKey, false);
    const HT::IPropertiesRef properties(HT::GetHearth());
    HT::SerializeableValue<bool> value;
    EXPECT_FALSE(properties->GetValue(kKey, value));
    EXPECT_EQ(properties->Synchronize(), 2u);
    EXPECT_TRUE(properties->GetValue(kKey, value));
    EXPECT_FALSE(value.Get()) << "applied in order";
    EXPECT_EQ(properties->Synchronize(), 0u);
    // Calls are counted, not changes: the first call applied two changes and the second none,
    // which makes two calls.
    EXPECT_EQ(HT::testing::SynchronizeCount(), 2u);
}

TEST_F(BackEndTest, MissingInterfacesAreNullAndRaiseWhenUsed)
{
    // This handle is taken while both interfaces are still there; the last check needs it to show
    // that switching them off affects handles taken afterwards.
    const HT::IHearthRef hearth = HT::GetHearth();
    hearth->GetPreferences()->SetCurrentProjectPath(u"/Projects/a.prproj");
    EXPECT_EQ(HT::testing::GetCurrentProjectPath(), u"/Projects/a.prproj");

    HT::testing::SetHasPropertiesInterface(false);
    HT::testing::SetHasPreferencesInterface(false);
    const HT::IHearthRef bare = HT::GetHearth();
    const HT::IPropertiesRef properties(bare);
    EXPECT_TRUE(properties.IsNull());
    EXPECT_TRUE(bare->GetPreferences().IsNull());
    // Using a null handle does two things in turn, and both are checked: it reports the failed
    // condition, which the capture records, and then it throws.
    orvo::test::AssertCapture capture;
    EXPECT_THROW(properties->Synchronize(), vyrcore::classref::NullInterfaceException);
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mIPtr != NULL"}));
    EXPECT_FALSE(HT::IPropertiesRef(hearth).IsNull()) << "a handle taken earlier stays whole";
}
