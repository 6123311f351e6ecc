// Test controls of the secure store.
#pragma once

#include <chrono>

namespace vyrcore::testing
{
// How long each call on the secure store waits for it at most; zero or less restores the default
// (5 seconds).
void SetSecureStoreTimeout(std::chrono::milliseconds inTimeout);
} // namespace vyrcore::testing
