#include "Kord/Kord.h"

#include "TestAccess.h"

#include <atomic>

namespace Kord
{
namespace
{
std::atomic<bool> sRunningBrisk{false};
std::atomic<int> sApplicationType{1};
} // namespace

bool IsRunningBrisk()
{
    return sRunningBrisk.load();
}
int GetApplicationType()
{
    return sApplicationType.load();
}
} // namespace Kord

// The test controls' way in, should the program have them (see TestAccess.h).
namespace
{
constexpr Kord::detail::TestAccess kTestAccess{
    .setRunningBrisk = [](bool inBrisk) { Kord::sRunningBrisk = inBrisk; },
    .setApplicationType = [](int inType) { Kord::sApplicationType = inType; },
};
[[maybe_unused]] const bool sTestAccessOffered =
    orvo::platform::OfferTestAccess("Kord", &kTestAccess);
} // namespace
