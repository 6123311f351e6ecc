// Identifiers of the settings-synchronisation feature: the synchronisable items and the texts
// of their states. They go with the preference keys "SyncPreferences", "SyncWorkspaces",
// "SyncKeyboardShortcuts", "SyncPresets", "SyncClearOnExit" and "SyncPrompt" (Preferences.h).
// The application reads them; this library only defines them.
//
// Namespace-scope constants: every source file that includes this header has its own copy,
// built during that file's static initialisation.
#pragma once

#include "vyrcore/utility.h"

namespace Orvo::foundation
{
// The synchronisable items.
const vyrcore::utility::Guid kSyncItemGuid1("42818BF4-7F63-412e-B268-FA9FC1F65E5D");
const vyrcore::utility::Guid kSyncItemGuid2("5C20A4A5-5E7C-4032-85B8-26AD4531FE7B");
const vyrcore::utility::Guid kSyncItemGuid3("83D08AFA-134A-4c1b-849F-3E91F4D11D6E");
const vyrcore::utility::Guid kSyncItemGuid4("35F03197-11FD-4397-8C65-90B7B6F87704");
const vyrcore::utility::Guid kSyncItemGuid5("1842EB54-2ACB-40a0-BC7F-0EF772697391");
// The same item as kSyncItemGuid2, under a second name.
const vyrcore::utility::Guid kSyncItemGuid6(kSyncItemGuid2);

// The texts of an item's synchronisation state.
const vyrcore::utility::ImmutableString kSyncStatusWaiting("Waiting to sync");
const vyrcore::utility::ImmutableString kSyncStatusInSync("In sync");
const vyrcore::utility::ImmutableString kSyncStatusSyncing("Syncing");
const vyrcore::utility::ImmutableString kSyncStatusFailed("Could not sync");
} // namespace Orvo::foundation
