#include "vyrcore/fileio.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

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

int LockExclusive(int inFD)
{
    while (flock(inFD, LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}
} // namespace vyrcore::fileio
