// The toolkit's dialogs and their presenters: an archived dialog built from its layout, the
// modal run, and the terminal presenter on a pipe and on a pseudo-terminal (in-place redraw at
// a bounded rate, q and Escape cancel, the terminal's mode restored however the run ends; the
// batch's line and time left, long lines shortened in the middle, the drawing cleared after a
// cancel, plain lines on a terminal that cannot move its cursor, ASCII outside UTF-8).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/threads.h"
#include "vyrui/dialog.h"
#include "vyrui/resourcemanager.h"
#include "vyrui/terminal.h"

namespace
{
using namespace std::chrono_literals;
using vyrui::controls::UI_ProgressBar;
using vyrui::controls::UI_StaticText;
using vyrui::controls::UI_TextButton;
using vyrui::ui::UI_Ref;

class Window : public vyrui::ui::OS_Window
{
public:
    vyrui::pictor::SupplierInterface* UI_GetDrawSupplier() const override { return nullptr; }
};

class ToolkitDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        vyrcore::threads::RegisterCurrentThreadAsMainThread();
        const auto folder = orvo::test::MakeTempDir("resources");
        std::filesystem::create_directories(folder / "layouts");
        std::filesystem::create_directories(folder / "strings");
        orvo::test::WriteFileBytes(
            folder / "layouts" / "Progress.xml",
            "<layout name=\"Progress\">"
            "<control id=\"Text\" kind=\"UI_StaticText\" text=\"$$$/T/Start=Starting\"/>"
            "<control id=\"Bar\" kind=\"UI_ProgressBar\" maximum=\"200\"/>"
            "<control id=\"Cancel\" kind=\"UI_TextButton\" text=\"$$$/T/Cancel=Cancel\"/>"
            "<control id=\"Logo\" kind=\"UI_Picture\"/>"
            "</layout>");
        orvo::test::WriteFileBytes(folder / "strings" / "en.strings", "$$$/T/Cancel=Stop\n");
        mResources =
            std::make_unique<vyrui::utility::OS_ResourceManager>(orvo::test::U16(folder.string()));
        // A terminal that can move its cursor and a UTF-8 locale, whatever the test was
        // started from.
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    void TearDown() override { vyrui::ui::SetDialogPresenter(nullptr); }

    UI_Ref<vyrui::ui::UI_ArchivedDialog>
    MakeDialog(std::uint32_t inOptions = vyrui::ui::kDialogOption_CancelOnEscape)
    {
        UI_Ref<vyrui::ui::UI_ArchivedDialog> dialog(
            new vyrui::ui::UI_ArchivedDialog(nullptr, mResources.get(), "Progress", u"Title",
                                             &mWindow, true, false, {}, {}, false, inOptions));
        dialog->SetCancelButton(dialog->GetTypedControlForID<UI_TextButton>("Cancel"));
        return dialog;
    }

    Window mWindow;
    std::unique_ptr<vyrui::utility::OS_ResourceManager> mResources;
    orvo::test::Watchdog mWatchdog{30s, "the toolkit dialog test"};
};

TEST_F(ToolkitDialog, ArchivedDialogMakesTheLayoutsControlsWithTheirTexts)
{
    const auto dialog = MakeDialog();
    ASSERT_EQ(dialog->GetControls().size(), 4u);
    EXPECT_EQ(dialog->GetTypedControlForID<UI_StaticText>("Text")->GetValue(), u"Starting");
    EXPECT_EQ(dialog->GetTypedControlForID<UI_ProgressBar>("Bar")->GetMaximum(), 200u);
    EXPECT_EQ(dialog->GetTypedControlForID<UI_TextButton>("Cancel")->GetText(), u"Stop");
    EXPECT_EQ(dialog->GetControls()[3]->GetID(), "Logo");
    EXPECT_THROW(dialog->GetTypedControlForID<UI_StaticText>("Logo"), vyrcore::config::Error);
}

TEST_F(ToolkitDialog, CancelButtonAndPostCancelCloseAsCancelledOnlyWhileRunning)
{
    const auto dialog = MakeDialog();
    dialog->PostCancel(); // before the run: the posted cancel finds no running dialog...
    vyrcore::threads::GetMainThreadExecutor()->RunPending();
    EXPECT_FALSE(dialog->IsClosed());
    std::thread([&] { dialog->PostCancel(); }).join(); // ...this one runs inside the run
    dialog->RunModal();
    EXPECT_TRUE(dialog->WasCancelled());

    const auto pressed = MakeDialog();
    vyrui::ui::SetDialogPresenter(std::make_shared<vyrui::ui::HeadlessPresenter>(
        [](vyrui::ui::OS_Dialog& ioDialog)
        { static_cast<vyrui::ui::UI_Dialog&>(ioDialog).GetCancelButton()->Press(); }));
    pressed->RunModal();
    EXPECT_TRUE(pressed->WasCancelled());

    vyrui::ui::SetDialogPresenter(nullptr);
    const auto closed = MakeDialog();
    std::thread([&] { closed->PostClose(); }).join();
    closed->RunModal();
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_FALSE(closed->WasCancelled());
}

// Reads what arrives on inFd until inDone is set and nothing more comes for 100 ms (at most
// 10 s in all).
std::string ReadUntil(int inFd, const std::atomic<bool>& inDone)
{
    std::string out;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until)
    {
        const bool done = inDone;
        pollfd p{inFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
        {
            if (done)
                break;
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(inFd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

TEST_F(ToolkitDialog, TerminalPresenterWritesPlainLinesWhenNotOnATerminal)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    vyrui::ui::SetDialogPresenter(std::make_shared<vyrui::ui::TerminalPresenter>(out[1], out[0]));
    const auto dialog = MakeDialog();
    const auto text = dialog->GetTypedControlForID<UI_StaticText>("Text");
    const auto bar = dialog->GetTypedControlForID<UI_ProgressBar>("Bar");
    std::string written;
    std::thread feeder(
        [&]
        {
            // Each step waits until its line is out, so no two steps fall into one redraw.
            const auto readLine = [&]
            {
                for (char c = 0; c != '\n' && read(out[0], &c, 1) == 1;)
                    written += c;
            };
            readLine(); // the title
            for (std::uint32_t value = 0; value <= 200; value += 20)
            {
                if (value == 100)
                    text->SetValue(u"Encoding a.mov \u2192 a.mp4");
                bar->SetProgress(value, 200);
                readLine();
            }
            dialog->PostClose();
        });
    dialog->RunModal();
    feeder.join();
    close(out[1]);
    close(out[0]);
    EXPECT_EQ(written, "Title\n"
                       "Starting 0%\nStarting 10%\nStarting 20%\nStarting 30%\nStarting 40%\n"
                       "Encoding a.mov \u2192 a.mp4 50%\nEncoding a.mov \u2192 a.mp4 60%\n"
                       "Encoding a.mov \u2192 a.mp4 70%\nEncoding a.mov \u2192 a.mp4 80%\n"
                       "Encoding a.mov \u2192 a.mp4 90%\nEncoding a.mov \u2192 a.mp4 100%\n");
}

// A pseudo-terminal: the presenter draws on and reads keys from its terminal side; the test
// reads the drawing from, and types on, the other side.
struct PseudoTerminal
{
    int master = -1;
    int terminal = -1;
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0)
            throw std::runtime_error("no pseudo-terminal");
    }
    ~PseudoTerminal()
    {
        close(terminal);
        close(master);
    }
    tcflag_t LocalModes() const
    {
        termios mode{};
        tcgetattr(terminal, &mode);
        return mode.c_lflag;
    }
};

TEST_F(ToolkitDialog, TerminalPresenterRedrawsInPlaceAtABoundedRateAndCancelsOnQ)
{
    PseudoTerminal pty;
    const tcflag_t before = pty.LocalModes();
    ASSERT_NE(before & ICANON, 0u);
    vyrui::ui::SetDialogPresenter(
        std::make_shared<vyrui::ui::TerminalPresenter>(pty.terminal, pty.terminal));
    const auto dialog = MakeDialog();
    const auto bar = dialog->GetTypedControlForID<UI_ProgressBar>("Bar");
    std::atomic<bool> stop{false};
    std::atomic<tcflag_t> whileRunning{before};
    std::thread feeder(
        [&]
        {
            // Progress far faster than anyone can read: 1000 changes in about half a second.
            for (std::uint32_t value = 0; value < 1000 && !stop; ++value)
            {
                bar->SetProgress(value % 201, 200);
                std::this_thread::sleep_for(500us);
            }
            whileRunning = pty.LocalModes();
            (void)!write(pty.master, "q", 1);
        });
    std::string drawn;
    std::atomic<bool> done{false};
    std::thread reader([&] { drawn = ReadUntil(pty.master, done); });
    const auto start = std::chrono::steady_clock::now();
    dialog->RunModal();
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    stop = true;
    done = true;
    feeder.join();
    reader.join();
    EXPECT_TRUE(dialog->WasCancelled());
    EXPECT_EQ(whileRunning & (ICANON | ECHO), 0u);
    EXPECT_EQ(pty.LocalModes(), before);
    // Every frame after the first moves back up over the three lines it replaces, and so does
    // the clearing that the cancel ends with.
    const std::size_t frames = orvo::test::Occurrences(drawn, "Title");
    EXPECT_GE(frames, 2u);
    EXPECT_LE(frames, static_cast<std::size_t>(ran.count() / 50 + 2)); // 20 a second at most
    EXPECT_EQ(orvo::test::Occurrences(drawn, "\r\x1b[3A"), frames);
    EXPECT_TRUE(drawn.ends_with("\r\x1b[3A\x1b[J"));
    EXPECT_NE(drawn.find("(q: Stop)"), std::string::npos);
}

TEST_F(ToolkitDialog, TerminalPresenterEscapeCancelsButAnArrowKeyDoesNot)
{
    PseudoTerminal pty;
    vyrui::ui::SetDialogPresenter(
        std::make_shared<vyrui::ui::TerminalPresenter>(pty.terminal, pty.terminal));
    const auto dialog = MakeDialog();
    std::thread typist(
        [&]
        {
            std::this_thread::sleep_for(100ms);
            (void)!write(pty.master, "\x1b[A", 3);
            std::this_thread::sleep_for(200ms);
            EXPECT_FALSE(dialog->IsClosed());
            (void)!write(pty.master, "\x1b", 1);
        });
    std::atomic<bool> done{false};
    std::thread reader([&] { ReadUntil(pty.master, done); });
    dialog->RunModal();
    done = true;
    typist.join();
    reader.join();
    EXPECT_TRUE(dialog->WasCancelled());
}

TEST_F(ToolkitDialog, TerminalModeIsRestoredWhenTheRunEndsByAnException)
{
    PseudoTerminal pty;
    const tcflag_t before = pty.LocalModes();
    vyrui::ui::SetDialogPresenter(
        std::make_shared<vyrui::ui::TerminalPresenter>(pty.terminal, pty.terminal));
    const auto dialog = MakeDialog();
    std::atomic<bool> done{false};
    std::thread reader([&] { ReadUntil(pty.master, done); });
    vyrcore::threads::GetMainThreadExecutor()->Post([] { throw std::runtime_error("lost"); });
    EXPECT_THROW(dialog->RunModal(), std::runtime_error);
    done = true;
    reader.join();
    EXPECT_EQ(pty.LocalModes(), before);
}
} // namespace

TEST(TerminalText, LongLinesLoseTheirMiddleAndTheTimeLeftIsEstimatedAfterAFewSeconds)
{
    struct Shorten
    {
        const char* text;
        int columns;
        const char* ellipsis;
        const char* shown;
    };
    const Shorten kShorten[] = {
        {"Encoding a.mov \u2192 a.mp4", 40, "\u2026", "Encoding a.mov \u2192 a.mp4"},
        {"abcdefghij", 10, "\u2026", "abcdefghij"},
        {"abcdefghijk", 10, "\u2026", "abcd\u2026ghijk"},
        {"abcdefghijk", 10, "...", "abc...hijk"},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9xyz\u00e8\u00e8\u00e8", 7, "\u2026", "\u00e9\u00e9\u00e9\u2026\u00e8\u00e8\u00e8"},
        {"abcdef", 1, "\u2026", "a"},
    };
    for (const auto& c : kShorten)
        EXPECT_EQ(vyrui::ui::ShortenInTheMiddle(c.text, c.columns, c.ellipsis), c.shown) << c.text;

    struct Left
    {
        std::chrono::seconds elapsed;
        double fraction;
        const char* shown;
    };
    const Left kLeft[] = {
        {2s, 0.5, ""},           // too early to tell
        {10s, 0.0, ""},          // nothing done yet
        {10s, 1.0, ""},          // done
        {10s, 0.48, "11 s left"},
        {30s, 0.25, "2 min left"},
        {600s, 0.1, "1 h 30 min left"},
        {3600s, 0.5, "1 h 00 min left"},
    };
    for (const auto& c : kLeft)
        EXPECT_EQ(vyrui::ui::TimeLeft(c.elapsed, c.fraction), c.shown) << c.elapsed.count();
}

TEST(TerminalText, OnlyATerminalWithCursorAddressingRedrawsInPlace)
{
    // A terminal type of the test's own whose entry has no cursor addressing.
    const auto folder = orvo::test::MakeTempDir("terminfo");
    orvo::test::WriteFileBytes(folder / "glass.src",
                               "glass|a terminal that cannot move its cursor,\n"
                               "\tam, cols#80, bel=^G, cr=\\r, cud1=\\n,\n");
    ASSERT_EQ(std::system(("tic -o " + (folder / "db").string() + " " +
                           (folder / "glass.src").string() + " 2>/dev/null")
                              .c_str()),
              0);
    setenv("TERMINFO", (folder / "db").c_str(), 1);
    EXPECT_FALSE(vyrui::ui::TerminalCanMoveCursor("glass"));
    unsetenv("TERMINFO");
    EXPECT_FALSE(vyrui::ui::TerminalCanMoveCursor(""));
    EXPECT_FALSE(vyrui::ui::TerminalCanMoveCursor("dumb"));
    EXPECT_FALSE(vyrui::ui::TerminalCanMoveCursor("no-such-terminal"));
    EXPECT_TRUE(vyrui::ui::TerminalCanMoveCursor("xterm"));
}

// The presenter on a pseudo-terminal of 32 columns, with a clock the test moves.
class TerminalDrawing : public ToolkitDialog
{
protected:
    void SetUp() override
    {
        ToolkitDialog::SetUp();
        winsize size{};
        size.ws_col = 32;
        size.ws_row = 24;
        ioctl(mPty.terminal, TIOCSWINSZ, &size);
    }

    // Runs a dialog whose text is inText and whose batch is at file 2 of 3, 48 % done; after
    // a first drawing the clock moves on by 10 s and the run ends by inEnd. What was drawn.
    std::string Run(const std::u16string& inText,
                    const std::function<void(vyrui::ui::OS_Dialog&)>& inEnd)
    {
        const auto presenter = std::make_shared<vyrui::ui::TerminalPresenter>(
            mPty.terminal, mPty.terminal,
            [this] { return std::chrono::steady_clock::time_point(mNow.load()); });
        vyrui::ui::SetDialogPresenter(presenter);
        const auto dialog = MakeDialog();
        dialog->GetTypedControlForID<UI_StaticText>("Text")->SetValue(inText);
        dialog->GetTypedControlForID<UI_ProgressBar>("Bar")->SetProgress(50, 200);
        presenter->SetBatchStatus(2, 3, 0.48);
        std::thread ender(
            [&]
            {
                std::this_thread::sleep_for(150ms);
                mNow = std::chrono::seconds(10);
                std::this_thread::sleep_for(150ms);
                inEnd(*dialog);
            });
        std::atomic<bool> done{false};
        std::string drawn;
        std::thread reader([&] { drawn = ReadUntil(mPty.master, done); });
        dialog->RunModal();
        done = true;
        ender.join();
        reader.join();
        return drawn;
    }

    PseudoTerminal mPty;
    std::atomic<std::chrono::steady_clock::duration> mNow{};
};

TEST_F(TerminalDrawing, ShowsTheBatchLineAndTheTimeLeftAndKeepsBothEndsOfALongName)
{
    const std::string drawn =
        Run(u"Encoding a-very-long-source-name.mov \u2192 output.mp4",
            [](vyrui::ui::OS_Dialog& ioDialog) { ioDialog.PostClose(); });
    // 31 columns: the name's start and the output's name both stay (the terminal ends each
    // line with "\r\n").
    EXPECT_NE(drawn.find("\x1b[2KEncoding a-very\u2026ov \u2192 output.mp4\r\n"),
              std::string::npos)
        << drawn;
    EXPECT_NE(drawn.find("\x1b[2KFile 2 of 3 \u00b7 48 % of the queue\r\n"), std::string::npos)
        << drawn;
    // After 10 s at 48 %, about 11 s are left; the line no longer fits and loses its middle.
    EXPECT_NE(drawn.find("\x1b[2KFile 2 of 3 \u00b7 4\u2026eue \u00b7 11 s left\r\n"),
              std::string::npos)
        << drawn;
    // A completed run leaves its last drawing.
    EXPECT_TRUE(drawn.ends_with("left\r\n\x1b[J")) << drawn;
}

TEST_F(TerminalDrawing, OutsideUTF8TheTypographyIsAscii)
{
    setenv("LC_ALL", "C", 1);
    const std::string drawn = Run(u"Encoding a-very-long-source-name.mov \u2192 output.mp4",
                                  [](vyrui::ui::OS_Dialog& ioDialog) { ioDialog.PostClose(); });
    EXPECT_NE(drawn.find("\x1b[2KEncoding a-ver... -> output.mp4\r\n"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\x1b[2KFile 2 of 3 - 48 % of the queue\r\n"), std::string::npos)
        << drawn;
    EXPECT_EQ(drawn.find("\xe2"), std::string::npos) << drawn; // no "…", "·" nor "→"
}

TEST_F(TerminalDrawing, ACancelClearsTheDrawing)
{
    const std::string drawn = Run(u"Encoding a.mov",
                                  [](vyrui::ui::OS_Dialog& ioDialog) { ioDialog.PostCancel(); });
    // Up over the title, the text, the bar and the batch's line, and clear to the end.
    EXPECT_TRUE(drawn.ends_with("\r\x1b[4A\x1b[J")) << drawn;
}

TEST_F(TerminalDrawing, ADumbTerminalGetsPlainLinesWithoutCursorCodes)
{
    setenv("TERM", "dumb", 1);
    const std::string drawn = Run(u"Encoding a.mov",
                                  [](vyrui::ui::OS_Dialog& ioDialog) { ioDialog.PostCancel(); });
    EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Encoding a.mov 25% \u00b7 File 2 of 3 \u00b7 48 % of the queue\r\n"),
              std::string::npos)
        << drawn;
}
