// Child processes for tests that need more than one process (several writers of one file) or a
// process that may die (killed on purpose, under limits that would hurt the test process).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace orvo::test
{
// Runs inBody in a forked child, which ends with _exit(inBody()) (an exception ends it with
// 100), never returning into the test. Fork before the test starts threads of its own.
pid_t StartChild(const std::function<int()>& inBody);

// Waits until inChild ends and returns its wait status; a child still running after inTimeout
// is killed (SIGKILL) and reaped, and -1 is returned, so a hung child never hangs the test.
int WaitChild(pid_t inChild, std::chrono::milliseconds inTimeout = std::chrono::seconds(60));

// The exit code of a child that ended normally, else -1 (killed, timed out).
int ExitCode(int inWaitStatus);

// Holds children back until the test lets them all go at once.
class StartGate
{
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // In a child: blocks until Open (or until the test process ends).
    void Wait();
    // In the test process: lets every waiting child go.
    void Open();

private:
    int mRead = -1;
    int mWrite = -1;
};
} // namespace orvo::test
