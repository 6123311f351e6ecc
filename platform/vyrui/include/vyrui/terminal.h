// A presenter that draws dialogs on a terminal.
//
// It draws the dialog's title, the value of each static text and each progress bar (a bar and
// its percentage) of the dialog, in the order of the layout, and under them the batch's line
// when the program gives one (SetBatchStatus): "File 2 of 3 · 48 % of the queue", with an
// estimate of the time left once a few seconds have passed.
//
// When the output is a terminal that can move its cursor, the drawing is redrawn in place, at
// most about 20 times a second however often the controls change; a line wider than the
// terminal loses its middle ("…"), so that both its ends stay readable. When the run ends by a
// cancel or an exception, the drawing is cleared; a completed run leaves its final state. In
// every other case (a pipe, a file, TERM=dumb, a terminal whose terminfo entry has no cursor
// addressing) each change is written as a plain line: a line for a new text and for each
// further 10 % of a bar, and the final state when the run ends. Outside a UTF-8 locale the
// presenter's own typography falls back to ASCII ("..." for "…", "-" for "·", "->" for "→").
//
// When the input is a terminal and the dialog has kDialogOption_CancelOnEscape, the presenter
// reads keys while the dialog runs: q or Escape cancel it (through PostCancel, so the cancel
// runs on the main thread). For that the terminal is put in non-canonical mode without echo,
// and its mode is restored when the run ends, however it ends (completion, cancel, an
// exception; a signal that the program turns into a cancel), and at the latest when the
// presenter is destroyed. Only the main thread draws; SetBatchStatus may be called from any.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <termios.h>

#include "dialog.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::ui
{
class TerminalPresenter : public DialogPresenter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // inClock gives the time the estimate of the time left is measured with (the steady clock
    // when empty). The drawing rate is always measured on the steady clock.
    explicit TerminalPresenter(int inOutputFd = 2, int inInputFd = 0, Clock inClock = {});
    ~TerminalPresenter() override;
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;

    void DialogShown(OS_Dialog& ioDialog) override;
    void DialogUpdate(OS_Dialog& ioDialog) override;
    void DialogHidden(OS_Dialog& ioDialog) noexcept override;

    // Where the batch stands as a whole: inItem (from 1) of inItems runs, and inFraction
    // (0 to 1) of all the batch's work is done. Shown from the next drawing on; inItems 0
    // takes the line away. Safe from any thread.
    void SetBatchStatus(std::size_t inItem, std::size_t inItems, double inFraction);

    // Puts the terminal back in the mode it had when the dialog was shown (nothing when it
    // was not changed). Safe to call more than once.
    void RestoreTerminal() noexcept;

private:
    struct Frame
    {
        std::vector<std::string> texts;
        std::vector<int> percents;
        std::string batch; // the batch's line, "" when none
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    Frame Capture(const OS_Dialog& inDialog) const;
    std::string BatchLine() const;
    void Draw(const OS_Dialog& inDialog, const Frame& inFrame);
    void DrawPlain(const Frame& inFrame);
    void Clear();
    void ReadKeys(OS_Dialog& ioDialog);
    void Write(const std::string& inBytes) const;

    const int mOutputFd;
    const int mInputFd;
    const Clock mClock;
    bool mInPlace = false;  // the output is a terminal that can move its cursor
    bool mUnicode = false;  // the locale's characters are UTF-8
    bool mTerminalChanged = false;
    termios mSavedMode{};
    int mDrawnLines = 0;
    bool mDrawnOnce = false;
    Frame mDrawn;
    std::chrono::steady_clock::time_point mLastDraw{};
    std::chrono::steady_clock::time_point mShownAt{};

    mutable std::mutex mBatchMutex;
    std::size_t mBatchItem = 0;
    std::size_t mBatchItems = 0;
    double mBatchFraction = 0.0;
};

// Whether a terminal of type inTerm can redraw in place: false for an empty type, "dumb", and
// a type whose terminfo entry is missing or has no cursor addressing ("cup").
bool TerminalCanMoveCursor(const std::string& inTerm);

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) encodes characters in UTF-8.
bool LocaleIsUTF8();

// inText (UTF-8) in at most inColumns columns, one a character: a longer text keeps its start
// and its end and loses its middle to inEllipsis.
std::string ShortenInTheMiddle(const std::string& inText, int inColumns,
                               const std::string& inEllipsis);

// The estimate of the time left when inFraction of the work took inElapsed: "" until 3
// seconds have passed and some work is done, else "12 s left", "4 min left", "1 h 05 min left".
std::string TimeLeft(std::chrono::steady_clock::duration inElapsed, double inFraction);
} // namespace vyrui::ui

#pragma GCC visibility pop
