/*
 * Keeps a stack of running dialogs and mirrors each one's controls into a QDialog. DialogShown
 * only registers a run and hooks Qt's event loop to the main thread's executor; the window is
 * built later, by the first Refresh after the show delay. DialogUpdate and the frame timer in
 * WaitForWork both lead to Refresh, which limits the rate and copies only changed values into
 * widgets. In the other direction, buttons, Escape and window closing reach the dialog, and the
 * window stays up until DialogHidden drops the run.
 */
#include "vyrui/qtpresenter.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "vyrcore/string.h"

namespace vyrui::qt
{
namespace
{
using controls::UI_ProgressBar;
using controls::UI_StaticText;
using controls::UI_TextButton;

// The bar's steps: fine enough that every percentage and fraction of one shows.
constexpr int kBarSteps = 10000;
constexpr int kMinimumWidth = 420;

// The length is passed explicitly, so the text needs no terminating null; Qt 5 takes it as an int,
// hence the cast.
QString ToQString(const vyrcore::UTF16String& inText)
{
    return QString::fromUtf16(inText.data(), static_cast<int>(inText.size()));
}

// Adding 0.5 before the cast, which truncates, rounds to the nearest step: two thirds gives
// 6666.67 + 0.5 and so 6667 of 10000.
int BarValue(const UI_ProgressBar& inBar)
{
    return static_cast<int>(inBar.GetShownFraction() * kBarSteps + 0.5);
}

// The division is cut to whole milliseconds, so 60 Hz gives 16 and 144 Hz gives 6. The lower bound
// of 1 keeps a rate above 1000 Hz from giving an interval of zero. A missing screen, or one that
// reports less than 1 Hz, counts as 60 Hz.
std::chrono::milliseconds ScreenFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen != nullptr && screen->refreshRate() >= 1.0 ? screen->refreshRate()
                                                                          : 60.0;
    return std::chrono::milliseconds(std::max(1, static_cast<int>(1000.0 / rate)));
}

// Presses the dialog's cancel button, or cancels a dialog that has none (main thread).
void CancelDialog(ui::OS_Dialog& ioDialog)
{
    // A second request, such as a close following a button press, finds the dialog already closed
    // and does nothing.
    if (ioDialog.IsClosed())
        return;
    auto* withButton = dynamic_cast<ui::UI_Dialog*>(&ioDialog);
    if (withButton != nullptr && withButton->GetCancelButton())
        withButton->GetCancelButton()->Press();
    else
        ioDialog.DefaultCloseCancel();
}

// The dialog's window: reject (Escape, the window manager's close) cancels the dialog, which
// closes it through its modal run; the window itself stays until the run ends.
class DialogWindow : public QDialog
{
public:
    DialogWindow(ui::OS_Dialog& ioDialog, QWidget* inParent)
        : QDialog(inParent), mDialog(ioDialog)
    {
    }

    // QDialog::reject() is deliberately not called, because it would hide the window before the
    // modal run has ended.
    void reject() override { CancelDialog(mDialog); }

protected:
    void keyPressEvent(QKeyEvent* inEvent) override
    {
        if (inEvent->key() == Qt::Key_Escape && inEvent->modifiers() == Qt::NoModifier)
        {
            if ((mDialog.GetOptions() & ui::kDialogOption_CancelOnEscape) != 0)
                reject();
            // Plain Escape is accepted even when the option is off. Passed on to QDialog, it would
            // call reject() and cancel a dialog that did not ask for it.
            inEvent->accept();
            return;
        }
        QDialog::keyPressEvent(inEvent);
    }
    void closeEvent(QCloseEvent* inEvent) override
    {
        CancelDialog(mDialog);
        // Ignoring the event makes Qt leave the window open; DialogHidden takes it down once the
        // run ends.
        inEvent->ignore();
    }

private:
    ui::OS_Dialog& mDialog;
};

// One control and the widget that shows it, with what the widget shows now.
struct Shown
{
    // Borrowed from the dialog. Of the two widget pointers below, exactly one is set in an entry
    // that MakeWindow stores, and the window owns that widget as its Qt parent.
    const controls::UI_Control* control = nullptr;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    vyrcore::UTF16String text;
    // Lies outside the bar's range of 0 to kBarSteps, so the first refresh sets the bar even when
    // its value is 0.
    int value = -1;
};
} // namespace

// The state of one modal run, from DialogShown to DialogHidden. Destroying it deletes the window
// and with it the widgets that the entries in shown point to.
struct QtPresenter::Run
{
    ui::OS_Dialog* dialog = nullptr;
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::time_point lastRefresh;
    bool refreshedOnce = false;
    std::unique_ptr<DialogWindow> window; // made when it first appears
    std::vector<Shown> shown;
    std::size_t refreshes = 0;
};

QtPresenter::QtPresenter() : QtPresenter(Options{}) {}

// After this the clock can be called and the frame interval is above zero, which Refresh and
// WaitForWork rely on. The screen's rate is read once, here, and not again if the screen changes.
QtPresenter::QtPresenter(Options inOptions) : mOptions(std::move(inOptions))
{
    if (!mOptions.clock)
        mOptions.clock = [] { return std::chrono::steady_clock::now(); };
    if (mOptions.frameInterval <= std::chrono::milliseconds::zero())
        mOptions.frameInterval = ScreenFrame();
}

// Defaulted here and not in the header, because destroying the vector needs the complete type Run.
QtPresenter::~QtPresenter() = default;

QtPresenter::Run* QtPresenter::FindRun(const ui::OS_Dialog& inDialog) const
{
    for (auto it = mRuns.rbegin(); it != mRuns.rend(); ++it)
        if ((*it)->dialog == &inDialog)
            return it->get();
    return nullptr;
}

void QtPresenter::DialogShown(ui::OS_Dialog& ioDialog)
{
    auto run = std::make_unique<Run>();
    run->dialog = &ioDialog;
    run->began = mOptions.clock();
    // The vector holds pointers, so a nested dialog that makes it grow does not move the outer Run
    // that a waiting WaitForWork still refers to.
    mRuns.push_back(std::move(run));
    // Work posted to the main thread ends the event loop's wait at once.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // wakeUp() may be called from any thread; it interrupts the blocked processEvents() in
    // WaitForWork, which then looks at the pending count again. DialogHidden removes the hook with
    // the last run.
    if (dispatcher != nullptr)
        vyrcore::threads::GetMainThreadExecutor()->SetWakeUp([dispatcher] { dispatcher->wakeUp(); });
}

// Prefers the widget of the dialog's own parent. Without a parent that is a QtWindowHost, the
// application's active window serves, which may be null and then leaves the dialog without a
// parent.
static QWidget* ParentWidget(const ui::OS_Dialog& inDialog)
{
    const auto* archived = dynamic_cast<const ui::UI_ArchivedDialog*>(&inDialog);
    if (archived != nullptr)
        if (const auto* host = dynamic_cast<const QtWindowHost*>(archived->GetParent()))
            return host->GetQtWidget();
    return QApplication::activeWindow();
}

static std::unique_ptr<DialogWindow> MakeWindow(ui::OS_Dialog& ioDialog, std::vector<Shown>& outShown)
{
    QWidget* parent = ParentWidget(ioDialog);
    auto window = std::make_unique<DialogWindow>(ioDialog, parent);
    window->setWindowTitle(ToQString(ioDialog.GetTitle()));
    const auto* archived = dynamic_cast<const ui::UI_ArchivedDialog*>(&ioDialog);
    // A dialog that is not a UI_ArchivedDialog cannot say whether it is modal and is treated as
    // modal.
    const bool modal = archived == nullptr || archived->IsModal();
    window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    if (archived != nullptr && archived->IsFloating())
        window->setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* column = new QVBoxLayout(window.get());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto* withButton = dynamic_cast<const ui::UI_Dialog*>(&ioDialog);
    for (const auto& control : ioDialog.GetControls())
    {
        Shown entry;
        entry.control = control.get();
        if (const auto* text = dynamic_cast<const UI_StaticText*>(control.get()))
        {
            entry.label = new QLabel(window.get());
            entry.label->setObjectName(QString::fromStdString(text->GetID()));
            entry.label->setWordWrap(true);
            column->addWidget(entry.label);
        }
        else if (const auto* bar = dynamic_cast<const UI_ProgressBar*>(control.get()))
        {
            entry.bar = new QProgressBar(window.get());
            entry.bar->setObjectName(QString::fromStdString(bar->GetID()));
            entry.bar->setRange(0, kBarSteps);
            entry.bar->setTextVisible(false);
            column->addWidget(entry.bar);
        }
        else if (const auto* textButton = dynamic_cast<const UI_TextButton*>(control.get()))
        {
            auto* button = new QPushButton(ToQString(textButton->GetText()), window.get());
            button->setObjectName(QString::fromStdString(textButton->GetID()));
            // Keeps Qt from making the button the window's default, so Enter does not press it by
            // accident.
            button->setAutoDefault(false);
            const bool cancels = withButton != nullptr &&
                                 withButton->GetCancelButton().get() == textButton;
            ui::UI_Ref<UI_TextButton> pressed(const_cast<UI_TextButton*>(textButton));
            DialogWindow* target = window.get();
            // The window is the connection's context object, so the connection ends with it and
            // target cannot dangle. A cancel button goes through reject() to share the closed
            // check with Escape and window closing; it presses the dialog's control, not this
            // widget, so there is no loop.
            QObject::connect(button, &QPushButton::clicked, target,
                             [target, pressed, cancels]
                             {
                                 if (cancels)
                                     target->reject();
                                 else
                                     pressed->Press();
                             });
            buttons->addWidget(button);
            // Buttons get no entry in outShown: their text is set once, above, and refreshes leave
            // them alone.
            continue;
        }
        else
            continue;
        outShown.push_back(entry);
    }
    column->addLayout(buttons);
    // With this constraint the window follows its layout's size hint and the user cannot resize
    // it. The minimum width set below then keeps short or wrapped texts from making it narrow.
    if (archived == nullptr || !archived->IsResizable())
        column->setSizeConstraint(QLayout::SetFixedSize);
    for (const Shown& entry : outShown)
        if (entry.label != nullptr || entry.bar != nullptr)
            (entry.label != nullptr ? static_cast<QWidget*>(entry.label) : entry.bar)
                ->setMinimumWidth(kMinimumWidth);
    return window;
}

// Applies the controls' state, or returns without effect when it is too early. With a 500 ms delay
// and a 16 ms frame, a call at 400 ms does nothing, one at 500 ms builds and fills the window, one
// at 510 ms is dropped and one at 516 ms is applied. A dropped call is not queued; a later call
// reads the controls' current values.
void QtPresenter::Refresh(Run& ioRun, bool inForce)
{
    const auto now = mOptions.clock();
    if (!ioRun.window)
    {
        if (!inForce && now - ioRun.began < mOptions.showDelay)
            return;
        ioRun.window = MakeWindow(*ioRun.dialog, ioRun.shown);
    }
    else if (!inForce && ioRun.refreshedOnce && now - ioRun.lastRefresh < mOptions.frameInterval)
        return;
    ioRun.lastRefresh = now;
    ioRun.refreshedOnce = true;
    ++ioRun.refreshes;
    for (Shown& entry : ioRun.shown)
    {
        if (entry.label != nullptr)
        {
            auto text = static_cast<const UI_StaticText*>(entry.control)->GetValue();
            // The stored text starts empty, so the first refresh sets the label whatever the
            // comparison says.
            if (text != entry.text || ioRun.refreshes == 1)
            {
                entry.label->setText(ToQString(text));
                entry.text = std::move(text);
            }
        }
        else if (entry.bar != nullptr)
        {
            const int value = BarValue(*static_cast<const UI_ProgressBar*>(entry.control));
            if (value != entry.value)
            {
                entry.bar->setValue(value);
                entry.value = value;
            }
        }
    }
    // Placed after the loop so that the size is computed from the filled labels, and the window is
    // centred and shown with its content in place.
    if (!ioRun.window->isVisible())
    {
        ioRun.window->adjustSize();
        const auto* archived = dynamic_cast<const ui::UI_ArchivedDialog*>(ioRun.dialog);
        const ui::Point position = archived != nullptr ? archived->GetPosition() : ui::Point{};
        QWidget* parent = ioRun.window->parentWidget();
        // A position of (0, 0) means none was given, so the window is centred instead.
        if (position.x != 0 || position.y != 0)
            ioRun.window->move(position.x, position.y);
        else
        {
            const QRect around = parent != nullptr && parent->isVisible()
                                     ? parent->frameGeometry()
                                 : QGuiApplication::primaryScreen() != nullptr
                                     ? QGuiApplication::primaryScreen()->availableGeometry()
                                     : QRect();
            // Takes the larger of hint and current size in each direction. A 440 x 120 window on a
            // free area of 1920 x 1080 at the origin has its centre put at (959, 539) and its
            // corner at (740, 480).
            QRect frame(QPoint(), ioRun.window->sizeHint().expandedTo(ioRun.window->size()));
            frame.moveCenter(around.center());
            ioRun.window->move(frame.topLeft());
        }
        ioRun.window->show();
        ioRun.window->raise();
        ioRun.window->activateWindow();
    }
}

void QtPresenter::DialogUpdate(ui::OS_Dialog& ioDialog)
{
    if (Run* run = FindRun(ioDialog))
        Refresh(*run, false);
}

void QtPresenter::WaitForWork(ui::OS_Dialog& ioDialog, vyrcore::threads::AsyncExecutor& ioExecutor,
                              int inTimeoutMs)
{
    Run* run = FindRun(ioDialog);
    if (run == nullptr)
    {
        DialogPresenter::WaitForWork(ioDialog, ioExecutor, inTimeoutMs);
        return;
    }
    // The timer ends the wait; the frame timer lets the window follow the controls meanwhile.
    bool timedOut = false;
    // Declared after timedOut, so the timer is destroyed first and its handler cannot write to a
    // dead variable.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&timedOut] { timedOut = true; });
    // A negative timeout counts as zero.
    timeout.start(std::max(0, inTimeoutMs));
    QTimer frame;
    QObject::connect(&frame, &QTimer::timeout, [this, run] { Refresh(*run, false); });
    // Before the window exists the timer only has to notice that the show delay is over, so it
    // ticks more slowly: with 500 ms and 16 ms, every 125 ms. The interval is chosen once per
    // call, even if the window appears during the wait.
    frame.start(static_cast<int>(run->window ? mOptions.frameInterval.count()
                                             : std::max(mOptions.frameInterval,
                                                        mOptions.showDelay / 4)
                                                   .count()));
    // The window system's events first, so that posted work arriving all the time does not
    // keep the window from its input and its repaints.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Each pass sleeps until an event arrives (input, a timer or the wake-up) and then tests all
    // three reasons to stop again.
    while (!timedOut && !ioDialog.IsClosed() && ioExecutor.PendingCount() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtPresenter::DialogHidden(ui::OS_Dialog& ioDialog) noexcept
{
    const auto it = std::find_if(mRuns.begin(), mRuns.end(),
                                 [&ioDialog](const auto& run) { return run->dialog == &ioDialog; });
    if (it == mRuns.end())
        return;
    if ((*it)->window)
        (*it)->window->hide();
    mRuns.erase(it);
    // While an outer dialog still runs, its wait needs the wake-up, so only the end of the last
    // run removes it.
    if (mRuns.empty())
        vyrcore::threads::GetMainThreadExecutor()->SetWakeUp({});
}

// The presenter keeps ownership; the pointer is valid only until DialogHidden ends that run.
QDialog* QtPresenter::GetWindow() const
{
    return mRuns.empty() ? nullptr : mRuns.back()->window.get();
}

// When a nested dialog ends, this goes back to the count of the dialog around it.
std::size_t QtPresenter::GetRefreshCount() const
{
    return mRuns.empty() ? 0 : mRuns.back()->refreshes;
}
} // namespace vyrui::qt
