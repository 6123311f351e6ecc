/*
 * Draws a dialog on a terminal as text. Each update reads the keys typed so far, captures the
 * controls and the batch status into a frame, and draws only if that frame differs from the last
 * one drawn. Where the cursor can be moved, the drawing is replaced in place, which relies on
 * mDrawnLines matching what is on the screen; elsewhere, whole lines are appended at larger steps.
 * DialogShown may switch the input to reading single keys, and DialogHidden or the destructor
 * restores it.
 */
#include "vyrui/terminal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <sys/ioctl.h>
#include <unistd.h>

#include "vyrcore/fileio.h"
#include "vyrcore/string.h"

namespace vyrui::ui
{
namespace
{
using namespace std::chrono_literals;

constexpr auto kMinRedrawInterval = 50ms;
constexpr auto kTimeLeftAfter = 3s;
constexpr int kBarWidth = 30;
constexpr char kEscape = '\x1b';

// Falls back to 80 when the descriptor is no terminal or the terminal reports a width of zero.
int TerminalColumns(int inFd)
{
    winsize size{};
    if (ioctl(inFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character. The three
// bytes of an ellipsis, E2 80 A6, therefore count as one.
bool StartsCharacter(char inByte)
{
    return (static_cast<unsigned char>(inByte) & 0xC0) != 0x80;
}

std::size_t CountCharacters(const std::string& inText)
{
    std::size_t count = 0;
    for (const char byte : inText)
        count += StartsCharacter(byte) ? 1 : 0;
    return count;
}

// The byte offset at which the character numbered inCharacter (from 0) starts.
std::size_t OffsetOfCharacter(const std::string& inText, std::size_t inCharacter)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < inText.size(); ++i)
    {
        // The counter advances only on bytes that start a character, because the right side is not
        // evaluated for the others.
        if (StartsCharacter(inText[i]) && seen++ == inCharacter)
            return i;
    }
    // A number past the last character gives the end of the text, so callers can pass the result
    // to substr.
    return inText.size();
}

// The presenter's own typography, in ASCII where the locale is not UTF-8.
struct Typography
{
    const char* unicode;
    const char* ascii;
};
constexpr Typography kEllipsis{"\u2026", "..."};
constexpr Typography kDot{"\u00b7", "-"};
constexpr Typography kArrow{"\u2192", "->"};

std::string ToAscii(std::string inText)
{
    for (const Typography& mark : {kEllipsis, kDot, kArrow})
    {
        const std::string from = mark.unicode;
        // The search resumes behind the replacement, so inserted text is not scanned again.
        for (std::size_t at = inText.find(from); at != std::string::npos;
             at = inText.find(from, at + std::strlen(mark.ascii)))
            inText.replace(at, from.size(), mark.ascii);
    }
    return inText;
}

std::string BarLine(int inPercent)
{
    // Rounded down, so the bar is full only at 100: 50 percent fills 15 of the 30 places and 99
    // percent fills 29.
    const int filled = inPercent * kBarWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
           std::to_string(inPercent) + "%";
}

bool CancelsOnKeys(const OS_Dialog& inDialog)
{
    return (inDialog.GetOptions() & kDialogOption_CancelOnEscape) != 0;
}

std::string Environment(const char* inName)
{
    const char* value = std::getenv(inName);
    return value != nullptr ? value : "";
}
} // namespace

// Keeps the start and the end of a text that is too long. Ten letters "abcdefghij" in 8 columns
// with "..." leave 5 to keep, 2 in front and 3 behind: "ab...hij". Widths are counted in
// characters, not bytes, so no UTF-8 sequence is split.
std::string ShortenInTheMiddle(const std::string& inText, int inColumns,
                               const std::string& inEllipsis)
{
    const std::size_t columns = inColumns > 0 ? static_cast<std::size_t>(inColumns) : 0;
    const std::size_t length = CountCharacters(inText);
    if (length <= columns)
        return inText;
    const std::size_t mark = CountCharacters(inEllipsis);
    // With no room for anything beside the ellipsis, the text is simply cut off; zero or negative
    // columns give an empty string.
    if (columns <= mark)
        return inText.substr(0, OffsetOfCharacter(inText, columns));
    const std::size_t kept = columns - mark;
    const std::size_t head = kept / 2;
    const std::size_t tail = kept - head;
    return inText.substr(0, OffsetOfCharacter(inText, head)) + inEllipsis +
           inText.substr(OffsetOfCharacter(inText, length - tail));
}

// Assumes that the rest goes at the average speed so far: 10 s for a fraction of 0.25 gives "30 s
// left". From a minute on it rounds to whole minutes, so 90 s gives "2 min left" and 3700 s gives
// "1 h 02 min left".
std::string TimeLeft(std::chrono::steady_clock::duration inElapsed, double inFraction)
{
    // Too early an estimate would jump about, and a fraction of zero would divide by zero. The
    // negated comparison also turns away a NaN.
    if (inElapsed < kTimeLeftAfter || !(inFraction > 0.0) || inFraction >= 1.0)
        return {};
    const double elapsed = std::chrono::duration<double>(inElapsed).count();
    const auto left = static_cast<long long>(std::ceil(elapsed * (1.0 - inFraction) / inFraction));
    if (left < 60)
        return std::to_string(left) + " s left";
    const long long minutes = (left + 30) / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min left";
    const long long rest = minutes % 60;
    return std::to_string(minutes / 60) + " h " + (rest < 10 ? "0" : "") + std::to_string(rest) +
           " min left";
}

TerminalPresenter::TerminalPresenter(int inOutputFd, int inInputFd, Clock inClock)
    : mOutputFd(inOutputFd), mInputFd(inInputFd),
      mClock(inClock ? std::move(inClock) : Clock(&std::chrono::steady_clock::now))
{
}

TerminalPresenter::~TerminalPresenter()
{
    RestoreTerminal();
}

// May be called from another thread than the one drawing; BatchLine reads the three values under
// the same lock, so they belong together. Zero items hide the batch line.
void TerminalPresenter::SetBatchStatus(std::size_t inItem, std::size_t inItems, double inFraction)
{
    const std::lock_guard lock(mBatchMutex);
    mBatchItem = inItem;
    mBatchItems = inItems;
    mBatchFraction = std::clamp(inFraction, 0.0, 1.0);
}

void TerminalPresenter::DialogShown(OS_Dialog& ioDialog)
{
    mInPlace = isatty(mOutputFd) == 1 && TerminalCanMoveCursor(Environment("TERM"));
    mUnicode = LocaleIsUTF8();
    mShownAt = mClock();
    mDrawnLines = 0;
    mDrawnOnce = false;
    // Keys are read only if the dialog allows cancelling by key, the input is a terminal and its
    // present mode could be saved for restoring.
    if (CancelsOnKeys(ioDialog) && isatty(mInputFd) == 1 && tcgetattr(mInputFd, &mSavedMode) == 0)
    {
        termios keys = mSavedMode;
        // Without ICANON a key arrives before Enter is pressed, and without ECHO it does not
        // appear in the middle of the drawing.
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        // This flag also decides whether ReadKeys reads at all, whether Draw shows the key hint
        // and whether there is a mode to restore.
        mTerminalChanged = tcsetattr(mInputFd, TCSANOW, &keys) == 0;
    }
    // Plain output names the dialog once here; an in-place drawing repeats the title as its first
    // line.
    if (!mInPlace)
        Write(vyrcore::string::UTF16ToUTF8(ioDialog.GetTitle()) + "\n");
    Draw(ioDialog, Capture(ioDialog));
}

void TerminalPresenter::DialogUpdate(OS_Dialog& ioDialog)
{
    // Comes before the check of the interval, so a key is noticed even when nothing is drawn.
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
    // Done first, so that a failure while drawing cannot leave the terminal in its changed mode.
    RestoreTerminal();
    try
    {
        // A cancelled or failed run takes its drawing away: what it showed is no longer true,
        // and the program's own report follows.
        if (mInPlace && (ioDialog.WasCancelled() || std::uncaught_exceptions() > 0))
        {
            Clear();
            return;
        }
        // Ignores the redraw interval, so the last state is shown even if it came right after a
        // drawing.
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

std::string TerminalPresenter::BatchLine() const
{
    std::size_t item, items;
    double fraction;
    {
        // Held only for the copying; the line is formatted without blocking SetBatchStatus.
        const std::lock_guard lock(mBatchMutex);
        item = mBatchItem;
        items = mBatchItems;
        fraction = mBatchFraction;
    }
    if (items == 0)
        return {};
    const std::string dot = std::string(" ") + kDot.unicode + " ";
    std::string line = "File " + std::to_string(item) + " of " + std::to_string(items) + dot +
                       std::to_string(static_cast<int>(std::floor(fraction * 100.0))) +
                       " % of the queue";
    // The time counts from DialogShown, so it measures the queue correctly only while one dialog
    // stays up for all of it.
    if (const std::string left = TimeLeft(mClock() - mShownAt, fraction); !left.empty())
        line += dot + left;
    return line;
}

// Texts and bars are collected separately, so a drawing lists the texts before the bars whatever
// their order in the dialog. Other kinds of control are left out.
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
    frame.batch = BatchLine();
    return frame;
}

void TerminalPresenter::DrawPlain(const Frame& inFrame)
{
    // A new text, or a bar that reached a further tenth; the batch's line alone draws nothing.
    bool changed = !mDrawnOnce || inFrame.texts != mDrawn.texts ||
                   inFrame.percents.size() != mDrawn.percents.size();
    // Compared with the last line written, as mDrawn changes only then: after 40 percent, 47
    // writes nothing and 50 writes a new line.
    for (std::size_t i = 0; !changed && i < inFrame.percents.size(); ++i)
        changed = inFrame.percents[i] / 10 != mDrawn.percents[i] / 10 ||
                  (inFrame.percents[i] == 100) != (mDrawn.percents[i] == 100);
    if (!changed)
        return;
    std::string line;
    for (const auto& text : inFrame.texts)
        line += (line.empty() ? "" : " ") + text;
    for (const int percent : inFrame.percents)
        line += (line.empty() ? "" : " ") + std::to_string(percent) + "%";
    if (!inFrame.batch.empty())
        line += (line.empty() ? "" : std::string(" ") + kDot.unicode + " ") + inFrame.batch;
    Write((mUnicode ? line : ToAscii(line)) + "\n");
    mDrawn = inFrame;
    mDrawnOnce = true;
}

void TerminalPresenter::Draw(const OS_Dialog& inDialog, const Frame& inFrame)
{
    mLastDraw = std::chrono::steady_clock::now();
    if (!mInPlace)
        return DrawPlain(inFrame);
    // One column stays free so that a full line does not wrap; a wrapped line would take two rows
    // and spoil the count of lines to move up.
    const int columns = TerminalColumns(mOutputFd) - 1;
    std::vector<std::string> lines{vyrcore::string::UTF16ToUTF8(inDialog.GetTitle())};
    lines.insert(lines.end(), inFrame.texts.begin(), inFrame.texts.end());
    for (const int percent : inFrame.percents)
        lines.push_back(BarLine(percent));
    const auto* dialog = dynamic_cast<const UI_Dialog*>(&inDialog);
    if (mTerminalChanged && dialog != nullptr && dialog->GetCancelButton())
    {
        // Added before the batch line, so the hint stands on the last bar or, without bars, on the
        // last text or the title. The title guarantees that there is a last line.
        if (const auto* button =
                dynamic_cast<const controls::UI_TextButton*>(dialog->GetCancelButton().get()))
            lines.back() += "  (q: " + vyrcore::string::UTF16ToUTF8(button->GetText()) + ")";
    }
    if (!inFrame.batch.empty())
        lines.push_back(inFrame.batch);
    const std::string ellipsis = mUnicode ? kEllipsis.unicode : kEllipsis.ascii;
    std::string out;
    // Each line ends in a newline, so the cursor rests below the drawing; after three lines it
    // goes up three to start over.
    if (mDrawnLines > 0)
        out += "\r\x1b[" + std::to_string(mDrawnLines) + "A";
    // Each row is erased before it is written, so a shorter text leaves no remains of a longer
    // one.
    for (const auto& line : lines)
        out += "\x1b[2K" + ShortenInTheMiddle(mUnicode ? line : ToAscii(line), columns, ellipsis) +
               "\n";
    // A drawing with fewer lines than the last leaves none of the last one's below it.
    out += "\x1b[J";
    Write(out);
    mDrawnLines = static_cast<int>(lines.size());
    mDrawn = inFrame;
    mDrawnOnce = true;
}

void TerminalPresenter::Clear()
{
    if (mDrawnLines > 0)
        Write("\r\x1b[" + std::to_string(mDrawnLines) + "A\x1b[J");
    // The next Draw then starts at the cursor and does not move up over lines that are gone.
    mDrawnLines = 0;
}

void TerminalPresenter::ReadKeys(OS_Dialog& ioDialog)
{
    if (!mTerminalChanged)
        return;
    char keys[64];
    // The terminal answers at once (no minimum, no timeout): what was typed so far, or nothing.
    std::size_t got = 0;
    // The result is not needed, since got alone tells whether there are keys to look at.
    static_cast<void>(vyrcore::fileio::ReadAll(mInputFd, keys, sizeof keys, got));
    if (got == 0)
        return;
    const std::string_view pressed(keys, got);
    // A lone Escape; Escape followed by more is a key sequence (an arrow key, ...).
    const bool escape = pressed.size() == 1 && pressed[0] == kEscape;
    // Posted, so the cancel takes effect when the modal loop next runs its pending work, not in
    // the middle of this update.
    if (escape || pressed.find_first_of("qQ") != std::string_view::npos)
        ioDialog.PostCancel();
}

void TerminalPresenter::Write(const std::string& inBytes) const
{
    // Nothing to do about a terminal that cannot be written to: the dialog goes on without it.
    static_cast<void>(vyrcore::fileio::WriteAll(mOutputFd, inBytes.data(), inBytes.size()));
}
} // namespace vyrui::ui
