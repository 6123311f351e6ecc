// A presenter that shows dialogs as real windows, with Qt 5 Widgets.
//
// Each dialog becomes a QDialog built from its controls, in the order of its layout: static
// texts as labels, progress bars as progress bars (a value above the maximum fills the bar),
// text buttons as push buttons in a row at the bottom. The dialog's cancel button is the
// window's reject action: pressing it, Escape (when the dialog's options ask for it) and
// closing the window through the window manager all press that button, which cancels the
// dialog; a dialog without a cancel button is cancelled directly.
//
// Like QProgressDialog, the window appears only once the dialog has run for a short while
// (showDelay), so that work that ends quickly shows nothing; it is centred on its parent's
// window (or given its own position). Controls change from any thread, as often as they like:
// the window follows them at most once per frame of the screen (frameInterval), so a burst of
// progress gives a bounded number of repaints.
//
// While the modal run waits, the presenter runs Qt's event loop; work posted to the main
// thread wakes it at once (the executor's wake-up), so posted messages and the user's input are
// both handled without polling. Needs a QApplication, on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "dialog.h"

class QDialog;
class QWidget;

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::qt
{
// A window of the application that has a Qt widget: dialogs are centred on it.
class QtWindowHost
{
public:
    virtual ~QtWindowHost() = default;
    virtual QWidget* GetQtWidget() const = 0;
};

class QtPresenter : public ui::DialogPresenter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Options
    {
        // How long a dialog runs before its window appears.
        std::chrono::milliseconds showDelay{500};
        // The least time between two changes of the window; zero: one frame of the primary
        // screen (its refresh rate, 60 Hz where it has none).
        std::chrono::milliseconds frameInterval{0};
        // The time the two above are measured with; empty: std::chrono::steady_clock.
        Clock clock;
    };

    QtPresenter();
    explicit QtPresenter(Options inOptions);
    ~QtPresenter() override;

    void DialogShown(ui::OS_Dialog& ioDialog) override;
    void DialogUpdate(ui::OS_Dialog& ioDialog) override;
    void DialogHidden(ui::OS_Dialog& ioDialog) noexcept override;
    void WaitForWork(ui::OS_Dialog& ioDialog, vyrcore::threads::AsyncExecutor& ioExecutor,
                     int inTimeoutMs) override;

    // The window of the innermost dialog that runs now; null before it appears and when no
    // dialog runs.
    QDialog* GetWindow() const;
    // How often that dialog's window took the controls' state since its run began.
    std::size_t GetRefreshCount() const;

private:
    struct Run;
    Run* FindRun(const ui::OS_Dialog& inDialog) const;
    void Refresh(Run& ioRun, bool inForce);

    Options mOptions;
    std::vector<std::unique_ptr<Run>> mRuns; // nested modal runs, innermost last
};
} // namespace vyrui::qt

#pragma GCC visibility pop
