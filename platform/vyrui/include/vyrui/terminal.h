// A presenter that draws dialogs on a terminal.
//
// It draws the dialog's title, the value of each static text and each progress bar (a bar and
// its percentage) of the dialog, in the order of the layout. When the output is a terminal
// the drawing is redrawn in place, at most about 20 times a second however often the controls
// change; otherwise each change is written as a plain line: a line for a new text and for each
// further 10 % of a bar. The final state is drawn when the dialog's run ends.
//
// When the input is a terminal and the dialog has kDialogOption_CancelOnEscape, the presenter
// reads keys while the dialog runs: q or Escape cancel it (through PostCancel, so the cancel
// runs on the main thread). For that the terminal is put in non-canonical mode without echo,
// and its mode is restored when the run ends, however it ends (completion, cancel, an
// exception; a signal that the program turns into a cancel), and at the latest when the
// presenter is destroyed. Only the main thread uses a presenter.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <termios.h>

#include "vyrui/dialog.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::ui
{
class TerminalPresenter : public DialogPresenter
{
public:
    explicit TerminalPresenter(int inOutputFd = 2, int inInputFd = 0);
    ~TerminalPresenter() override;
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;

    void DialogShown(OS_Dialog& ioDialog) override;
    void DialogUpdate(OS_Dialog& ioDialog) override;
    void DialogHidden(OS_Dialog& ioDialog) noexcept override;

    // Puts the terminal back in the mode it had when the dialog was shown (nothing when it
    // was not changed). Safe to call more than once.
    void RestoreTerminal() noexcept;

private:
    struct Frame
    {
        std::vector<std::string> texts;
        std::vector<int> percents;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    Frame Capture(const OS_Dialog& inDialog) const;
    void Draw(const OS_Dialog& inDialog, const Frame& inFrame);
    void ReadKeys(OS_Dialog& ioDialog);
    void Write(const std::string& inBytes) const;

    const int mOutputFd;
    const int mInputFd;
    bool mOutputIsTerminal = false;
    bool mTerminalChanged = false;
    termios mSavedMode{};
    int mDrawnLines = 0;
    bool mDrawnOnce = false;
    Frame mDrawn;
    std::chrono::steady_clock::time_point mLastDraw{};
};
} // namespace vyrui::ui

#pragma GCC visibility pop
