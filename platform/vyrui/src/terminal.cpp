#include "vyrui/terminal.h"

#include <cerrno>
#include <cmath>

#include <sys/ioctl.h>
#include <unistd.h>

#include "vyrcore/string.h"

namespace vyrui::ui
{
namespace
{
constexpr auto kMinRedrawInterval = std::chrono::milliseconds(50);
constexpr int kBarWidth = 30;
constexpr char kEscape = '\x1b';

int TerminalColumns(int inFd)
{
    winsize size{};
    if (ioctl(inFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The first inColumns characters of inText (UTF-8, one column per character).
std::string FitToColumns(const std::string& inText, int inColumns)
{
    int columns = 0;
    for (std::size_t i = 0; i < inText.size(); ++i)
    {
        const bool startsCharacter = (static_cast<unsigned char>(inText[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++columns > inColumns)
            return inText.substr(0, i);
    }
    return inText;
}

std::string BarLine(int inPercent)
{
    const int filled = inPercent * kBarWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
           std::to_string(inPercent) + "%";
}

bool CancelsOnKeys(const OS_Dialog& inDialog)
{
    return (inDialog.GetOptions() & kDialogOption_CancelOnEscape) != 0;
}
} // namespace

TerminalPresenter::TerminalPresenter(int inOutputFd, int inInputFd)
    : mOutputFd(inOutputFd), mInputFd(inInputFd)
{
}

TerminalPresenter::~TerminalPresenter()
{
    RestoreTerminal();
}

void TerminalPresenter::DialogShown(OS_Dialog& ioDialog)
{
    mOutputIsTerminal = isatty(mOutputFd) == 1;
    mDrawnLines = 0;
    mDrawnOnce = false;
    if (CancelsOnKeys(ioDialog) && isatty(mInputFd) == 1 && tcgetattr(mInputFd, &mSavedMode) == 0)
    {
        termios keys = mSavedMode;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        mTerminalChanged = tcsetattr(mInputFd, TCSANOW, &keys) == 0;
    }
    if (!mOutputIsTerminal)
        Write(vyrcore::string::UTF16ToUTF8(ioDialog.GetTitle()) + "\n");
    Draw(ioDialog, Capture(ioDialog));
}

void TerminalPresenter::DialogUpdate(OS_Dialog& ioDialog)
{
    ReadKeys(ioDialog);
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastDraw < kMinRedrawInterval)
        return;
    Frame frame = Capture(ioDialog);
    if (frame != mDrawn)
        Draw(ioDialog, frame);
}

void TerminalPresenter::DialogHidden(OS_Dialog& ioDialog) noexcept
{
    RestoreTerminal();
    try
    {
        Frame frame = Capture(ioDialog);
        if (frame != mDrawn)
            Draw(ioDialog, frame);
    }
    catch (...)
    {
        // Nothing more can be drawn; the terminal's mode is back already.
    }
}

void TerminalPresenter::RestoreTerminal() noexcept
{
    if (mTerminalChanged)
    {
        tcsetattr(mInputFd, TCSANOW, &mSavedMode);
        mTerminalChanged = false;
    }
}

TerminalPresenter::Frame TerminalPresenter::Capture(const OS_Dialog& inDialog) const
{
    Frame frame;
    for (const auto& control : inDialog.GetControls())
    {
        if (const auto* text = dynamic_cast<const controls::UI_StaticText*>(control.get()))
            frame.texts.push_back(vyrcore::string::UTF16ToUTF8(text->GetValue()));
        else if (const auto* bar = dynamic_cast<const controls::UI_ProgressBar*>(control.get()))
            frame.percents.push_back(static_cast<int>(std::floor(bar->GetShownFraction() * 100.0)));
    }
    return frame;
}

void TerminalPresenter::Draw(const OS_Dialog& inDialog, const Frame& inFrame)
{
    mLastDraw = std::chrono::steady_clock::now();
    if (!mOutputIsTerminal)
    {
        // Plain lines: a new text, or a bar that reached a further tenth.
        bool changed = !mDrawnOnce || inFrame.texts != mDrawn.texts ||
                       inFrame.percents.size() != mDrawn.percents.size();
        for (std::size_t i = 0; !changed && i < inFrame.percents.size(); ++i)
            changed = inFrame.percents[i] / 10 != mDrawn.percents[i] / 10 ||
                      (inFrame.percents[i] == 100) != (mDrawn.percents[i] == 100);
        if (changed)
        {
            std::string line;
            for (const auto& text : inFrame.texts)
                line += (line.empty() ? "" : " ") + text;
            for (const int percent : inFrame.percents)
                line += (line.empty() ? "" : " ") + std::to_string(percent) + "%";
            Write(line + "\n");
            mDrawn = inFrame;
            mDrawnOnce = true;
        }
        return;
    }
    const int columns = TerminalColumns(mOutputFd) - 1;
    std::vector<std::string> lines{vyrcore::string::UTF16ToUTF8(inDialog.GetTitle())};
    lines.insert(lines.end(), inFrame.texts.begin(), inFrame.texts.end());
    for (const int percent : inFrame.percents)
        lines.push_back(BarLine(percent));
    const auto* dialog = dynamic_cast<const UI_Dialog*>(&inDialog);
    if (mTerminalChanged && dialog != nullptr && dialog->GetCancelButton())
    {
        if (const auto* button =
                dynamic_cast<const controls::UI_TextButton*>(dialog->GetCancelButton().get()))
            lines.back() += "  (q: " + vyrcore::string::UTF16ToUTF8(button->GetText()) + ")";
    }
    std::string out;
    if (mDrawnLines > 0)
        out += "\r\x1b[" + std::to_string(mDrawnLines) + "A";
    for (const auto& line : lines)
        out += "\x1b[2K" + FitToColumns(line, columns) + "\n";
    Write(out);
    mDrawnLines = static_cast<int>(lines.size());
    mDrawn = inFrame;
    mDrawnOnce = true;
}

void TerminalPresenter::ReadKeys(OS_Dialog& ioDialog)
{
    if (!mTerminalChanged)
        return;
    char keys[64];
    const ssize_t got = read(mInputFd, keys, sizeof keys);
    if (got <= 0)
        return;
    const std::string_view pressed(keys, static_cast<std::size_t>(got));
    // A lone Escape; Escape followed by more is a key sequence (an arrow key, ...).
    const bool escape = pressed.size() == 1 && pressed[0] == kEscape;
    if (escape || pressed.find_first_of("qQ") != std::string_view::npos)
        ioDialog.PostCancel();
}

void TerminalPresenter::Write(const std::string& inBytes) const
{
    std::size_t done = 0;
    while (done < inBytes.size())
    {
        const ssize_t n = write(mOutputFd, inBytes.data() + done, inBytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
} // namespace vyrui::ui
