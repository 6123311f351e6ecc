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

// Hands the test controls their way in, when the program has them (see TestAccess.h).
namespace
{
[[maybe_unused]] const bool sTestAccessAttached = []
{
    if (Kord_AttachTestAccess != nullptr)
        Kord_AttachTestAccess(Kord::detail::TestAccess{
            .setRunningBrisk = [](bool inBrisk) { Kord::sRunningBrisk = inBrisk; },
            .setApplicationType = [](int inType) { Kord::sApplicationType = inType; },
        });
    return true;
}();
} // namespace
