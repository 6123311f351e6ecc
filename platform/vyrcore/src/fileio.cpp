#include "vyrcore/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include <sys/file.h>
#include <unistd.h>

#include "TestAccess.h"

namespace vyrcore::fileio
{
UniqueFD& UniqueFD::operator=(UniqueFD&& inOther) noexcept
{
    if (this != &inOther)
    {
        Close();
        mFD = inOther.Release();
    }
    return *this;
}

UniqueFD::~UniqueFD()
{
    Close();
}

int UniqueFD::Release() noexcept
{
    const int fd = mFD;
    mFD = -1;
    return fd;
}

int UniqueFD::Close() noexcept
{
    if (mFD < 0)
        return 0;
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
}

int WriteAll(int inFD, const void* inData, std::size_t inSize, std::uint64_t* ioOffset)
{
    const auto* bytes = static_cast<const char*>(inData);
    while (inSize > 0)
    {
        const ssize_t written = ioOffset
                                    ? ::pwrite(inFD, bytes, inSize, static_cast<off_t>(*ioOffset))
                                    : ::write(inFD, bytes, inSize);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        inSize -= static_cast<std::size_t>(written);
        if (ioOffset)
            *ioOffset += static_cast<std::uint64_t>(written);
    }
    return 0;
}

int ReadAll(int inFD, void* outData, std::size_t inSize, std::size_t& outCount, bool (*inStop)())
{
    auto* bytes = static_cast<char*>(outData);
    outCount = 0;
    while (outCount < inSize)
    {
        const ssize_t got = ::read(inFD, bytes + outCount, inSize - outCount);
        const int error = got < 0 ? errno : 0;
        if (got > 0)
            outCount += static_cast<std::size_t>(got);
        if (inStop != nullptr && inStop())
            return EINTR;
        if (error == EINTR)
            continue;
        if (error != 0)
            return error;
        if (got == 0)
            break;
    }
    return 0;
}

namespace
{
constexpr std::chrono::milliseconds kDefaultLockWaitBound{10'000};
std::atomic<std::int64_t> sLockWaitBoundMs{kDefaultLockWaitBound.count()};
// Lock-free, so that a signal handler may set it.
std::atomic<bool> sStopLockWaits{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

std::chrono::milliseconds LockWaitBound() noexcept
{
    return std::chrono::milliseconds(sLockWaitBoundMs.load());
}

void StopLockWaits() noexcept
{
    sStopLockWaits.store(true);
}

bool TryLockExclusive(int inFD) noexcept
{
    return flock(inFD, LOCK_EX | LOCK_NB) == 0;
}

int LockExclusive(int inFD)
{
    // A blocking flock can be ended neither by a deadline nor by a flag, so the lock is tried
    // without blocking, with pauses that grow from a millisecond to 20: an uncontended lock
    // costs one call, and a stop or the bound is noticed within 20 ms.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + LockWaitBound();
    std::chrono::microseconds pause{1000};
    while (true)
    {
        if (TryLockExclusive(inFD))
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (sStopLockWaits.load())
            return ECANCELED;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return ETIMEDOUT;
        const auto sleep = std::min<std::chrono::microseconds>(
            pause, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
        const timespec interval{static_cast<std::time_t>(sleep.count() / 1'000'000),
                                static_cast<long>(sleep.count() % 1'000'000) * 1000};
        nanosleep(&interval, nullptr); // a signal ends it early, which is what is wanted
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}
} // namespace vyrcore::fileio

namespace vyrcore::detail
{
void SetLockWaitBound(std::chrono::milliseconds inBound)
{
    fileio::sLockWaitBoundMs.store(inBound.count() > 0 ? inBound.count()
                                                       : fileio::kDefaultLockWaitBound.count());
}
} // namespace vyrcore::detail
