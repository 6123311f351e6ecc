// Test controls of the host application's kind.
#pragma once

namespace Kord::testing
{
void SetRunningBrisk(bool inBrisk);
void SetApplicationType(int inType);
} // namespace Kord::testing
