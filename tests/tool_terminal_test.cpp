// orvo-foundation queue in a real terminal: the tool runs in a tmux pane, draws its progress
// dialog in place, a q typed into the pane cancels the queue, Ctrl-\ ends it as SIGQUIT, and
// help is wrapped to the pane's width.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "ToolSupport.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using orvo::test::kTool;
using orvo::test::Quote;

// Runs a shell command and returns what it printed.
std::string Capture(const std::string& inCommand)
{
    std::string out;
    if (FILE* pipe = popen(inCommand.c_str(), "r"))
    {
        char buffer[4096];
        while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// A tmux server of this test alone, with one pane of inWidth x 20 running inCommand.
class Tmux
{
public:
    explicit Tmux(const std::string& inCommand, int inWidth = 100)
        : mTmux("tmux -u -f /dev/null -L orvo-test-" + std::to_string(getpid()))
    {
        setenv("TMUX_TMPDIR", orvo::test::TestHome().c_str(), 1);
        unsetenv("TMUX");
        mStarted = std::system((mTmux + " new-session -d -x " + std::to_string(inWidth) +
                                " -y 20 " + Quote(inCommand))
                                   .c_str()) == 0;
    }
    ~Tmux() { (void)!std::system((mTmux + " kill-server 2>/dev/null").c_str()); }
    bool Started() const { return mStarted; }
    std::string Pane() const { return Capture(mTmux + " capture-pane -p"); }
    // The pane with the lines that the terminal wrapped joined again, as they were written.
    std::string WrittenLines() const { return Capture(mTmux + " capture-pane -p -J"); }
    void Type(const std::string& inKeys) const
    {
        (void)!std::system((mTmux + " send-keys " + Quote(inKeys)).c_str());
    }
    // Waits (at most 20 s) until the pane shows inText; the pane as it was then.
    std::string WaitFor(const std::string& inText) const
    {
        std::string pane;
        for (int i = 0; i < 400 && pane.find(inText) == std::string::npos; ++i)
        {
            std::this_thread::sleep_for(50ms);
            pane = Pane();
        }
        return pane;
    }

private:
    std::string mTmux;
    bool mStarted = false;
};

TEST(ToolInATerminal, QueueDrawsItsDialogInPlaceAndQCancelsIt)
{
    orvo::test::Watchdog watchdog(90s, "the queue in tmux");
    ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is not installed";
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "first.mov", std::string(50000, 'a'));
    orvo::test::WriteFileBytes(dir / "second.mov", std::string(4000000, 'b'));
    orvo::test::WriteFileBytes(dir / "third.mov", std::string(1000, 'c'));
    const fs::path status = dir / "status";
    // The terminal's mode before and after the tool, and the tool's exit status.
    const std::string script =
        "stty -g > " + Quote((dir / "before").string()) + "; LC_ALL=C.UTF-8 " + Quote(kTool) +
        " queue --rate 1000000 " + Quote((dir / "first.mov").string()) + " " +
        Quote((dir / "second.mov").string()) + " " + Quote((dir / "third.mov").string()) +
        "; echo $? > " + Quote((dir / "exit").string()) + "; stty -g > " +
        Quote((dir / "after").string()) + "; touch " + Quote(status.string()) + "; sleep 60";
    Tmux tmux(script);
    ASSERT_TRUE(tmux.Started());

    const std::string drawing = tmux.WaitFor("Encoding second.mov \u2192 second.mp4");
    ASSERT_NE(drawing.find("Encoding second.mov \u2192 second.mp4"), std::string::npos) << drawing;
    std::this_thread::sleep_for(500ms);
    const std::string later = tmux.Pane();
    // Drawn in place: one title, one description and one bar however often it was redrawn.
    EXPECT_EQ(orvo::test::Occurrences(later, "Encoding 3 sources"), 1u) << later;
    EXPECT_EQ(orvo::test::Occurrences(later, "Encoding second.mov"), 1u) << later;
    EXPECT_EQ(orvo::test::Occurrences(later, "] "), 1u) << later;
    EXPECT_NE(later.find("(q: Cancel)"), std::string::npos) << later;
    // The second of three files; the first's 50,000 bytes are done of 4,051,000.
    EXPECT_NE(later.find("File 2 of 3 \u00b7 "), std::string::npos) << later;
    EXPECT_NE(drawing, later) << "the bar did not move";

    tmux.Type("q");
    for (int i = 0; i < 400 && !fs::exists(status); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(status)) << tmux.Pane();
    const std::string pane = tmux.Pane();
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "exit"), "3\n") << pane;
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "after"), orvo::test::ReadFileBytes(dir / "before"));
    EXPECT_NE(pane.find("1 file encoded from mov; cancelled; 1 not started"), std::string::npos)
        << pane;
    // The cancel took the drawing away.
    EXPECT_EQ(pane.find("Encoding 3 sources"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("] "), std::string::npos) << pane;

    // No half output and no temporary file: the first source's output whole, nothing else.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"after", "before", "exit", "first.mov", "first.mp4",
                                            "second.mov", "status", "third.mov"}));
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "first.mp4"), std::string(50000, 'a'));

    const nlohmann::json shown = nlohmann::json::parse(Capture(Quote(kTool) + " log show --json"));
    std::string log; // one line per record
    for (const auto& record : shown["records"])
        log += record["text"].get<std::string>() + "\n";
    EXPECT_NE(log.find("\nEncoding of " + (dir / "second.mov").string() + " cancelled\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nEncoding of " + (dir / "third.mov").string() +
                       " not started: the queue was cancelled\nQueue cancelled\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nLog File Closed: "), std::string::npos) << log;
}
} // namespace

namespace
{
// Ctrl-\ (SIGQUIT from the terminal) ends the queue like the other stopping signals: exit
// 128 + 3, the terminal's mode as it was (echo back on), no temporary file left.
TEST(ToolInATerminal, CtrlBackslashEndsTheQueueAndGivesTheTerminalBack)
{
    orvo::test::Watchdog watchdog(90s, "the queue in tmux");
    ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is not installed";
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "big.mov", std::string(4000000, 'b'));
    const fs::path status = dir / "status";
    const std::string script =
        "stty -g > " + Quote((dir / "before").string()) + "; LC_ALL=C.UTF-8 " + Quote(kTool) +
        " queue --rate 1000000 " + Quote((dir / "big.mov").string()) + "; echo $? > " +
        Quote((dir / "exit").string()) + "; stty -g > " + Quote((dir / "after").string()) +
        "; touch " + Quote(status.string()) + "; sleep 60";
    Tmux tmux(script);
    ASSERT_TRUE(tmux.Started());
    const std::string drawing = tmux.WaitFor("Encoding big.mov");
    ASSERT_NE(drawing.find("Encoding big.mov"), std::string::npos) << drawing;

    tmux.Type("C-\\");
    for (int i = 0; i < 400 && !fs::exists(status); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(status)) << tmux.Pane();
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "exit"), "131\n") << tmux.Pane();
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "after"), orvo::test::ReadFileBytes(dir / "before"));
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"after", "before", "big.mov", "exit", "status"}));
}
} // namespace

namespace
{
// Help on a terminal is wrapped to the terminal's width, not to the 80 columns used elsewhere.
TEST(ToolInATerminal, HelpIsWrappedToTheTerminalsWidth)
{
    orvo::test::Watchdog watchdog(60s, "help in tmux");
    ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is not installed";
    const fs::path done = orvo::test::MakeTempDir("help") / "done";
    Tmux tmux("LC_ALL=C.UTF-8 " + Quote(kTool) + " help queue; touch " + Quote(done.string()) +
                  "; sleep 60",
              60);
    ASSERT_TRUE(tmux.Started());
    for (int i = 0; i < 400 && !fs::exists(done); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(done)) << tmux.Pane();
    const std::string written = tmux.WrittenLines();
    ASSERT_NE(written.find("--rate BYTES_PER_S"), std::string::npos) << written;
    std::size_t start = 0;
    for (std::size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = written.substr(start, end - start);
        // An example stays one line, so that it can be copied as it is.
        if (line.rfind("  orvo-foundation ", 0) == 0)
            continue;
        std::size_t columns = 0;
        for (const char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(columns, 60u) << line;
    }
}
} // namespace
