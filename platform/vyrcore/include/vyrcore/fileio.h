// The system's file calls that every caller would otherwise write again: an owner of a file
// descriptor, a write that puts a whole buffer out and a read that fills one, each through
// interruptions and short transfers.
// Errors are errno values the caller must look at; filesupport::FileError turns one into the
// file error with the path and the system's text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::fileio
{
// Owns one file descriptor and closes it when destroyed. Moves hand the descriptor on; a
// moved-from or default owner holds none (-1).
class UniqueFD
{
public:
    UniqueFD() = default;
    explicit UniqueFD(int inFD) noexcept : mFD(inFD) {}
    UniqueFD(UniqueFD&& inOther) noexcept : mFD(inOther.Release()) {}
    UniqueFD& operator=(UniqueFD&& inOther) noexcept;
    UniqueFD(const UniqueFD&) = delete;
    UniqueFD& operator=(const UniqueFD&) = delete;
    ~UniqueFD();

    int Get() const noexcept { return mFD; }
    explicit operator bool() const noexcept { return mFD >= 0; }
    // Hands the descriptor to the caller, who closes it.
    int Release() noexcept;
    // Closes now and returns 0, or the errno of close (which may carry an error of a delayed
    // write: callers that must know the data reached the file look at it). Holding none
    // returns 0.
    int Close() noexcept;

private:
    int mFD = -1;
};

// Writes all inSize bytes to inFD, going on after interruptions and short writes: at
// *ioOffset and on (advancing it by what was written, also when a write fails), or, without
// an offset, where the descriptor stands (the end, for a descriptor opened for appending).
// Returns 0, or the errno of the write that failed; the bytes before it are written.
[[nodiscard]] int WriteAll(int inFD, const void* inData, std::size_t inSize,
                           std::uint64_t* ioOffset = nullptr);

// Reads into outData until inSize bytes are there or the file ends, going on after
// interruptions and short reads; outCount is how many bytes were read, also when a read fails.
// A descriptor that has nothing more to give now reads as ended (a terminal with no timeout
// answers so); one that would block fails with EAGAIN. Returns 0, or the errno of the read that
// failed.
//
// inStop, when given, is asked after every read and every interruption: once it answers true
// the read stops and returns EINTR, keeping what it read (so that a signal the caller watches
// for ends a read that interruptions alone would go on with).
[[nodiscard]] int ReadAll(int inFD, void* outData, std::size_t inSize, std::size_t& outCount,
                          bool (*inStop)() = nullptr);

// Takes the exclusive advisory lock (flock) of inFD, waiting for another holder at most
// LockWaitBound(), so that no process that holds a lock (stopped, hung, or another account's
// on a file it may read) holds this one up for ever. Returns 0; ETIMEDOUT when the bound
// passed; ECANCELED when another process holds it and StopLockWaits was called, before or
// during the wait; or the errno of the flock that failed. A lock no one holds is taken even
// after StopLockWaits, so that a stopping program still writes what it writes on its way out.
[[nodiscard]] int LockExclusive(int inFD);

// One try at the exclusive advisory lock (flock) of inFD, without waiting: true when it is
// held now; false when another holds it or the system refused it (errno says which).
[[nodiscard]] bool TryLockExclusive(int inFD) noexcept;

// The longest one lock wait lasts: 10 seconds, far above any save's or log write's hold on
// a lock. The test control vyrcore::testing::SetLockWaitBound changes it.
std::chrono::milliseconds LockWaitBound() noexcept;

// Ends every lock wait of the process within a few milliseconds, and makes every later wait
// (for a lock another process holds) fail at once: for a program that is stopping on a
// signal. Async-signal-safe, so a signal handler may call it; nothing undoes it.
void StopLockWaits() noexcept;
} // namespace vyrcore::fileio

#pragma GCC visibility pop
