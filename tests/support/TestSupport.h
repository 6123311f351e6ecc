// Shared test fixtures: every test process runs with HOME pointing at its own temporary
// folder (set up by TestMain before any test runs), and can capture assertion reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vyrcore/Types.h"
#include "vyrcore/debug.h"

namespace orvo::test
{
// The temporary HOME of this test process.
std::filesystem::path TestHome();

// A fresh, empty folder inside the test home.
std::filesystem::path MakeTempDir(const std::string& inPrefix = "dir");

std::string ReadFileBytes(const std::filesystem::path& inPath);
void WriteFileBytes(const std::filesystem::path& inPath, const std::string& inBytes);

vyrcore::UTF16String U16(const std::string& inUTF8);
std::string U8(const vyrcore::UTF16String& inText);

// How often inWhat occurs in inText (overlapping occurrences count).
std::size_t Occurrences(const std::string& inText, const std::string& inWhat);

// Captures assertion reports while alive; the previous handler comes back on destruction.
class AssertCapture
{
public:
    explicit AssertCapture(
        vyrcore::debug::AssertAction inAnswer = vyrcore::debug::AssertAction::kContinue);
    ~AssertCapture();
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;

    const std::vector<vyrcore::debug::AssertReport>& Reports() const { return mReports; }
    std::size_t Count() const { return mReports.size(); }
    // The condition texts of the reports, in order.
    std::vector<std::string> Conditions() const;
    void Clear() { mReports.clear(); }

private:
    std::vector<vyrcore::debug::AssertReport> mReports;
    vyrcore::debug::AssertHandler mPrevious;
};
// Turns a hang into a failure: when the watchdog is still alive after inLimit, it writes
// inWhat to standard error and ends the test process with status 1.
class Watchdog
{
public:
    Watchdog(std::chrono::milliseconds inLimit, std::string inWhat);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false;
    std::thread mThread;
};
} // namespace orvo::test
