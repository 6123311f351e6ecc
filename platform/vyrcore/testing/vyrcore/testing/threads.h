// Test controls of the main-thread registration.
#pragma once

#include <cstddef>

namespace vyrcore::testing
{
// How often RegisterCurrentThreadAsMainThread has been called in this process.
std::size_t MainThreadRegistrationCount();
} // namespace vyrcore::testing
