/*
 * Forks children for tests, collects their wait statuses by polling against a deadline, and holds
 * them at a gate built on a pipe. A StartGate must exist before StartChild is called, because the
 * children inherit its two ends through the fork. The status from WaitChild goes to ExitCode.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "vyrcore/fileio.h"

namespace orvo::test
{
pid_t StartChild(const std::function<int()>& inBody)
{
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid > 0)
        return pid;
    int code = 100;
    try
    {
        code = inBody();
    }
    catch (...)
    {
    }
    // Skips the exit handlers and unflushed stdio buffers copied from the test process.
    _exit(code);
}

int WaitChild(pid_t inChild, std::chrono::milliseconds inTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + inTimeout;
    int status = 0;
    while (true)
    {
        const pid_t done = waitpid(inChild, &status, WNOHANG);
        if (done == inChild)
            return status;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(inChild, SIGKILL);
            waitpid(inChild, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int ExitCode(int inWaitStatus)
{
    // The sign is tested first, so WaitChild's -1 is never decoded as a status.
    return inWaitStatus >= 0 && WIFEXITED(inWaitStatus) ? WEXITSTATUS(inWaitStatus) : -1;
}

StartGate::StartGate()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    mRead = fds[0];
    mWrite = fds[1];
}

StartGate::~StartGate()
{
    Open();
    if (mRead >= 0)
        close(mRead);
}

void StartGate::Wait()
{
    // The child's copy of the write end must go, or the read below would never see the end.
    if (mWrite >= 0)
    {
        close(mWrite);
        mWrite = -1;
    }
    // No byte is ever sent: the read returns at end of file, once every process holding a copy of
    // the write end has closed it or ended.
    char byte;
    std::size_t got = 0;
    static_cast<void>(vyrcore::fileio::ReadAll(mRead, &byte, 1, got));
}

void StartGate::Open()
{
    if (mWrite >= 0)
    {
        close(mWrite);
        mWrite = -1;
    }
}
} // namespace orvo::test
