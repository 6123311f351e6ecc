/*
 * Helpers the tests share: paths and folders below HOME, whole-file reads and writes, UTF-8 and
 * UTF-16 conversion, a recorder of assertion reports, and a guard against hangs. The folder helper
 * builds on TestHome, so HOME must already point at the temporary folder. The path and file
 * helpers throw std::runtime_error on failure, which GoogleTest reports as a failed case.
 * AssertCapture and Watchdog work by lifetime: construction arms them, destruction disarms them.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "vyrcore/string.h"

namespace orvo::test
{
std::filesystem::path TestHome()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        throw std::runtime_error("HOME is not set");
    return home;
}

std::filesystem::path MakeTempDir(const std::string& inPrefix)
{
    std::string pattern = (TestHome() / (inPrefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in the buffer it is given, so after the call pattern holds the
    // real folder name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::size_t Occurrences(const std::string& inText, const std::string& inWhat)
{
    std::size_t count = 0;
    // Stepping on by one character, not by the length of inWhat, counts overlaps: "aa" occurs
    // twice in "aaa".
    for (auto at = inText.find(inWhat); at != std::string::npos; at = inText.find(inWhat, at + 1))
        ++count;
    return count;
}

std::string ReadFileBytes(const std::filesystem::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + inPath.string());
    std::ostringstream out;
    // An empty file inserts nothing and sets the fail bit of out; str() still returns the empty
    // string that is wanted.
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::filesystem::path& inPath, const std::string& inBytes)
{
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << inBytes;
    if (!out)
        throw std::runtime_error("cannot write " + inPath.string());
}

vyrcore::UTF16String U16(const std::string& inUTF8)
{
    return vyrcore::string::UTF8ToUTF16(inUTF8);
}
std::string U8(const vyrcore::UTF16String& inText)
{
    return vyrcore::string::UTF16ToUTF8(inText);
}

AssertCapture::AssertCapture(vyrcore::debug::AssertAction inAnswer)
{
    // The handler holds this, so the object must stay where it is while installed. Nested captures
    // must end in reverse order, as each puts back the handler it found.
    mPrevious = vyrcore::debug::SetAssertHandler(
        [this, inAnswer](const vyrcore::debug::AssertReport& inReport)
        {
            mReports.push_back(inReport);
            return inAnswer;
        });
}

AssertCapture::~AssertCapture()
{
    vyrcore::debug::SetAssertHandler(mPrevious);
}

std::vector<std::string> AssertCapture::Conditions() const
{
    std::vector<std::string> result;
    for (const auto& report : mReports)
        result.push_back(report.condition);
    return result;
}

Watchdog::Watchdog(std::chrono::milliseconds inLimit, std::string inWhat)
    : mThread(
          [this, inLimit, what = std::move(inWhat)]
          {
              std::unique_lock lock(mMutex);
              if (mDone.wait_for(lock, inLimit, [this] { return mFinished; }))
                  return;
              std::fprintf(stderr, "watchdog: %s did not finish in %lld ms\n", what.c_str(),
                           static_cast<long long>(inLimit.count()));
              std::fflush(stderr);
              // _Exit runs no destructors or exit handlers, which could block on whatever hangs.
              std::_Exit(1);
          })
{
}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex, the flag cannot slip in between the thread's check and its sleep; a
        // missed wake-up would make join() last the whole limit.
        std::lock_guard lock(mMutex);
        mFinished = true;
    }
    mDone.notify_all();
    mThread.join();
}
} // namespace orvo::test
