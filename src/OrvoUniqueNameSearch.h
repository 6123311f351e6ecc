// The number search of GenerateAutomaticFileName, apart from the disk and the reserved names
// it asks about, so that its order and its end can be tested with a narrow counter.
#pragma once

#include <limits>

#include "vyrcore/Types.h"
#include "vyrcore/debug.h"

namespace Orvo::foundation::AppUtils::PathUtils::UniqueName
{
namespace detail
{
// The number search of GenerateAutomaticFileName, written for any unsigned counter type so
// that its end can be reached with a narrow counter. inIsTaken(name) says whether a name is in
// use; inNumberBlocked(n) whether a related path numbered with n exists; inNumbered(n) gives
// the base path numbered with n. inBase is tried first, then the numbers 1, 2 ... up to and
// including the counter's largest value, each once. When every one is taken the assertion
// "number < max" is reported and the result is empty.
//
// inKnownTaken(n) may tell without any test that n is taken (a folder listing that holds one
// of its names): such a number is skipped untested, and every other number is tested in full.
// So as long as inKnownTaken claims only numbers that the tests would find taken, the result
// is that of the plain search, whatever it leaves unclaimed.
template <class Counter, class IsTaken, class NumberBlocked, class Numbered, class KnownTaken>
vyrcore::UTF16String SearchFreeName(const vyrcore::UTF16String& inBase, IsTaken&& inIsTaken,
                                    NumberBlocked&& inNumberBlocked, Numbered&& inNumbered,
                                    KnownTaken&& inKnownTaken)
{
    static_assert(std::numeric_limits<Counter>::is_integer &&
                  !std::numeric_limits<Counter>::is_signed);
    if (!inIsTaken(inBase))
        return inBase;
    constexpr Counter kMax = std::numeric_limits<Counter>::max();
    for (Counter number = 1;; ++number)
    {
        if (!inKnownTaken(number) && !inNumberBlocked(number))
        {
            vyrcore::UTF16String name = inNumbered(number);
            if (!inIsTaken(name))
                return name;
        }
        if (number == kMax)
            break;
    }
    VYR_ASSERT_FAIL("number < max", "every numbered output name is taken");
    return {};
}
} // namespace detail
} // namespace Orvo::foundation::AppUtils::PathUtils::UniqueName
