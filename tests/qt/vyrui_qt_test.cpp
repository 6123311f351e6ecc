// The toolkit's Qt presenter on Qt's offscreen platform: the window follows the dialog's layout
// and controls (the library's progress dialog and its operation's messages too), every way of
// cancelling cancels, the window waits for its delay and never
// appears for a dialog that ends first, and bursts of progress from threads give a bounded
// number of repaints. Time is a clock the test moves.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "OrvoBatchProgressDialog.h"
#include "QtTestSupport.h"
#include "Tarn/testing/BatchOperation.h"
#include "TestSupport.h"
#include "vyrcore/threads.h"
#include "vyrui/dialog.h"
#include "vyrui/qtpresenter.h"
#include "vyrui/resourcemanager.h"

namespace
{
using namespace std::chrono_literals;
using vyrui::controls::UI_ProgressBar;
using vyrui::controls::UI_StaticText;
using vyrui::controls::UI_TextButton;
using vyrui::qt::QtPresenter;
using vyrui::ui::UI_ArchivedDialog;
using vyrui::ui::UI_Ref;

// Both are spans of the test's own clock, so no case sleeps for them. The cases step to 1 ms short
// of a limit, look, and then step over it.
constexpr auto kDelay = 500ms;
constexpr auto kFrame = 16ms;

// The parent window handed to the dialogs. It has no draw supplier to give, so it answers null.
class Window : public vyrui::ui::OS_Window
{
public:
    vyrui::pictor::SupplierInterface* UI_GetDrawSupplier() const override { return nullptr; }
};

// Counts the events of one type that widgets of class T receive.
template <class T> class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type inType) : mType(inType)
    {
        // The filter sits on the application, so it sees the events of widgets the presenter makes
        // later, which the test has no pointer to yet.
        orvo::test::TheApplication().installEventFilter(this);
    }
    ~EventCounter() override { orvo::test::TheApplication().removeEventFilter(this); }
    int Count() const { return mCount; }

protected:
    bool eventFilter(QObject* inObject, QEvent* inEvent) override
    {
        // The cast goes by the object's real class, so subclasses of T count too, and an event of
        // the right type for another kind of widget does not.
        if (inEvent->type() == mType && qobject_cast<T*>(inObject) != nullptr)
            ++mCount;
        // False lets the event go on to its widget. True would swallow the very shows and paints
        // being counted.
        return false;
    }

private:
    const QEvent::Type mType;
    std::atomic<int> mCount{0};
};

// Gives each case a presenter driven by a movable clock and a dialog built from a layout written
// to disk. A case either calls the presenter's DialogShown, DialogUpdate and DialogHidden itself,
// or lets a modal run do the work while a second thread moves the clock.
class QtPresenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        orvo::test::TheApplication();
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
            "</layout>");
        // Only the Cancel text has an entry here. The button therefore reads "Stop", while the
        // label falls back to "Starting", the text after the equals sign in the layout.
        orvo::test::WriteFileBytes(folder / "strings" / "en.strings", "$$$/T/Cancel=Stop\n");
        mResources =
            std::make_unique<vyrui::utility::OS_ResourceManager>(orvo::test::U16(folder.string()));
        // The clock callback captures this fixture and reads mNow at each call, so an Advance
        // shows at the presenter's next look at the time.
        mPresenter = std::make_shared<QtPresenter>(QtPresenter::Options{
            kDelay, kFrame, [this] { return std::chrono::steady_clock::time_point(mNow.load()); }});
        vyrui::ui::SetDialogPresenter(mPresenter);
    }
    // Takes the presenter out of the toolkit's global slot while the fixture its clock callback
    // points into still exists.
    void TearDown() override { vyrui::ui::SetDialogPresenter(nullptr); }

    UI_Ref<UI_ArchivedDialog> MakeDialog(std::uint32_t inOptions)
    {
        UI_Ref<UI_ArchivedDialog> dialog(new UI_ArchivedDialog(
            nullptr, mResources.get(), "Progress", u"Encoding", &mWindow, true, false, {}, {},
            false, inOptions));
        // Ties the layout's button to cancelling, which the case that clicks it relies on.
        dialog->SetCancelButton(dialog->GetTypedControlForID<UI_TextButton>("Cancel"));
        return dialog;
    }
    // The load and the store are two steps, so two threads advancing at once could lose one of
    // them. Keep to one thread moving the clock at a time, as the cases do: the driver during a
    // modal run, otherwise the main thread.
    void Advance(std::chrono::steady_clock::duration inBy) { mNow = mNow.load() + inBy; }
    // From a thread of the test's own: waits until a modal run has begun (work posted to the
    // main thread runs inside the run, so once it ran the run is under way), then lets the
    // window's delay pass, measured from there.
    void WaitForTheRunThenItsDelay()
    {
        // Call this only off the main thread. There the wait would block the thread that has to
        // run the posted work.
        std::promise<void> running;
        vyrcore::threads::GetMainThreadExecutor()->Post([&] { running.set_value(); });
        running.get_future().wait();
        Advance(kDelay);
    }
    // Shows inDialog as a modal run would, its delay passed.
    QDialog* Show(UI_ArchivedDialog& ioDialog)
    {
        // The delay counts from DialogShown, and the window comes with the first update after it
        // has passed, so the order of these three calls matters. The pointer returned is good
        // until DialogHidden.
        mPresenter->DialogShown(ioDialog);
        Advance(kDelay);
        mPresenter->DialogUpdate(ioDialog);
        return mPresenter->GetWindow();
    }

    // Atomic because a driver thread moves it while the modal run on the main thread reads it.
    std::atomic<std::chrono::steady_clock::duration> mNow{std::chrono::hours(1)};
    // The dialogs hold a pointer to this window. They are locals of the test bodies, so they let
    // go of it before the fixture is destroyed.
    Window mWindow;
    std::unique_ptr<vyrui::utility::OS_ResourceManager> mResources;
    std::shared_ptr<QtPresenter> mPresenter;
    // The threaded cases block on futures and modal runs, which would hang rather than fail if
    // posted work never ran.
    orvo::test::Watchdog mWatchdog{60s, "the Qt presenter test"};
};

TEST_F(QtPresenterTest, WindowShowsTheLayoutAndFollowsTheControls)
{
    const auto dialog = MakeDialog(vyrui::ui::kDialogOption_CancelOnEscape);
    QDialog* window = Show(*dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Encoding");
    auto* label = window->findChild<QLabel*>("Text");
    auto* bar = window->findChild<QProgressBar*>("Bar");
    auto* button = window->findChild<QPushButton*>("Cancel");
    ASSERT_TRUE(label && bar && button);
    EXPECT_EQ(label->text(), "Starting");
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(bar->value(), bar->minimum());

    const auto text = dialog->GetTypedControlForID<UI_StaticText>("Text");
    const auto progress = dialog->GetTypedControlForID<UI_ProgressBar>("Bar");
    // 50 of 200 fills a quarter. 250 of 200 is held at full, and a maximum of 0 gives an empty bar
    // instead of a division by zero.
    struct Case
    {
        std::uint32_t value, maximum;
        double shown; // the part of the bar filled
    } const cases[] = {{50, 200, 0.25}, {200, 200, 1.0}, {250, 200, 1.0}, {7, 0, 0.0}, {0, 100, 0.0}};
    for (const Case& c : cases)
    {
        progress->SetProgress(c.value, c.maximum);
        text->SetValue(u"Copying " + orvo::test::U16(std::to_string(c.value)));
        // Without a whole frame between rows the update would leave the previous row's values in
        // the window.
        Advance(kFrame);
        mPresenter->DialogUpdate(*dialog);
        // Measured against the widget's own range, so the check holds whatever number of steps the
        // presenter gives the bar.
        const double filled =
            double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
        EXPECT_DOUBLE_EQ(filled, c.shown) << c.value << "/" << c.maximum;
        EXPECT_EQ(label->text(), QString("Copying %1").arg(c.value));
    }
    mPresenter->DialogHidden(*dialog);
    EXPECT_EQ(mPresenter->GetWindow(), nullptr);
}

TEST_F(QtPresenterTest, TheControlsShowAtMostOncePerFrame)
{
    const auto dialog = MakeDialog(0);
    QDialog* window = Show(*dialog);
    auto* label = window->findChild<QLabel*>("Text");
    const auto text = dialog->GetTypedControlForID<UI_StaticText>("Text");
    text->SetValue(u"first");
    // The update inside Show was the last change. 15 ms after it the new text is still held back,
    // and at exactly 16 ms it goes through, so the limit itself counts as passed.
    Advance(kFrame - 1ms);
    mPresenter->DialogUpdate(*dialog);
    EXPECT_EQ(label->text(), "Starting") << "changed within a frame of the last change";
    Advance(1ms);
    mPresenter->DialogUpdate(*dialog);
    EXPECT_EQ(label->text(), "first");
    mPresenter->DialogHidden(*dialog);
}

TEST_F(QtPresenterTest, EveryWayOfCancellingCancels)
{
    struct Case
    {
        const char* way;
        std::uint32_t options;
        bool cancels;
    } const cases[] = {
        {"Escape", vyrui::ui::kDialogOption_CancelOnEscape, true},
        {"Escape", 0, false},
        {"button", 0, true},
        {"close", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.way) + " options " + std::to_string(c.options));
        // A new dialog for each row, since a cancelled one is closed and could not show what the
        // next row does.
        const auto dialog = MakeDialog(c.options);
        QDialog* window = Show(*dialog);
        ASSERT_NE(window, nullptr);
        const std::string way = c.way;
        if (way == "Escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else if (way == "button")
            QTest::mouseClick(window->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        else
            window->close();
        // Cancelling also closes the dialog, so both answers move together. Escape without its
        // option must leave both false.
        EXPECT_EQ(dialog->WasCancelled(), c.cancels);
        EXPECT_EQ(dialog->IsClosed(), c.cancels);
        mPresenter->DialogHidden(*dialog);
    }
}

TEST_F(QtPresenterTest, TheWindowWaitsForItsDelay)
{
    const auto dialog = MakeDialog(0);
    mPresenter->DialogShown(*dialog);
    // At 499 ms there is no window yet, and at exactly 500 ms there is one.
    Advance(kDelay - 1ms);
    mPresenter->DialogUpdate(*dialog);
    EXPECT_EQ(mPresenter->GetWindow(), nullptr);
    Advance(1ms);
    mPresenter->DialogUpdate(*dialog);
    ASSERT_NE(mPresenter->GetWindow(), nullptr);
    EXPECT_TRUE(mPresenter->GetWindow()->isVisible());
    mPresenter->DialogHidden(*dialog);
}

TEST_F(QtPresenterTest, ADialogThatEndsBeforeItsDelayNeverAppears)
{
    // Counting show events also catches a window that came and went during the run, which a look
    // at GetWindow afterwards would miss.
    EventCounter<QDialog> shows(QEvent::Show);
    // Closed before its run, and closed by a worker while the run goes on (the clock still).
    const auto early = MakeDialog(0);
    early->PostClose();
    early->RunModal();
    const auto quick = MakeDialog(0);
    // The close may be posted before or after RunModal begins, and either order must end the run
    // without a window.
    std::thread worker([&] { quick->PostClose(); });
    quick->RunModal();
    worker.join();
    EXPECT_TRUE(early->IsClosed());
    EXPECT_TRUE(quick->IsClosed());
    EXPECT_EQ(shows.Count(), 0);
}

TEST_F(QtPresenterTest, BurstsOfProgressFromThreadsGiveBoundedRepaints)
{
    // 10 bursts of 4 threads with 2000 calls each make 80,000 progress changes, against a limit of
    // 2 * (10 + 2) = 24 paints at the end.
    constexpr int kBursts = 10;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    EventCounter<QProgressBar> paints(QEvent::Paint);
    int burstsShown = 0; // main thread only
    const auto dialog = MakeDialog(0);
    const auto bar = dialog->GetTypedControlForID<UI_ProgressBar>("Bar");
    const auto executor = vyrcore::threads::GetMainThreadExecutor();
    // RunModal holds the main thread until the dialog closes, so the bursts and the clock have to
    // be driven from another one.
    std::thread driver(
        [&]
        {
            WaitForTheRunThenItsDelay();
            for (int burst = 0; burst < kBursts; ++burst)
            {
                std::vector<std::thread> workers;
                for (int t = 0; t < kThreads; ++t)
                    workers.emplace_back(
                        [&, t]
                        {
                            // 2000 is a multiple of 200, so a thread's last value is (1999 + t) %
                            // 200: 199, 0, 1 or 2. Which of them stays depends on the thread that
                            // writes last, so the check below asks the control instead of
                            // expecting a fixed number.
                            for (int i = 0; i < kPerThread; ++i)
                                bar->SetProgress(std::uint32_t((burst * kPerThread + i + t) % 200),
                                                 200);
                        });
                for (auto& worker : workers)
                    worker.join();
                // Posted work wakes the run, which shows the burst once its frame has passed;
                // work posted by that work runs after the run's next update, so once it ran
                // the burst has been shown.
                Advance(kFrame);
                // A promise can be set only once, so each burst has its own.
                std::promise<void> shown;
                executor->Post(
                    [&]
                    {
                        executor->Post(
                            [&]
                            {
                                QDialog* window = mPresenter->GetWindow();
                                auto* widget =
                                    window ? window->findChild<QProgressBar*>("Bar") : nullptr;
                                // Adding 0.5 before the cast rounds to the nearest step. With a
                                // maximum of 1000, a fraction of 0.995 gives 995.5, cut to 995.
                                const int wanted =
                                    int(bar->GetShownFraction() * (widget ? widget->maximum() : 0) +
                                        0.5);
                                // Adds 1 or 0. A missing window or bar counts as a burst not
                                // shown, and the null check comes before the widget is read.
                                burstsShown += widget != nullptr && widget->value() == wanted;
                                shown.set_value();
                            });
                    });
                shown.get_future().wait();
            }
            // Ends the modal run. Without it RunModal would not return and the join after it would
            // not be reached.
            dialog->PostClose();
        });
    dialog->RunModal();
    driver.join();
    EXPECT_EQ(burstsShown, kBursts) << "each burst is in the window a frame later";
    // A frame per burst, the first showing, and a repaint of each for the window system.
    EXPECT_LE(paints.Count(), 2 * (kBursts + 2));
}

TEST_F(QtPresenterTest, TheLibrarysProgressDialogShowsItsOperationsMessagesAndEscapeCancelsIt)
{
    // The case keeps its own reference to the operation, so it can ask for the cancel count after
    // the run.
    const auto operation = Tarn::testing::ManualBatchOperation::Make(
        [](Tarn::testing::ManualBatchOperation& ioOperation)
        {
            ioOperation.PostDescription(u"Encoding clip.mov \u2192 clip.mp4");
            ioOperation.PostProgress(0.4f);
        });
    UI_Ref<Orvo::foundation::OrvoBatchProgressDialog> dialog(
        new Orvo::foundation::OrvoBatchProgressDialog(&mWindow, u"Encoding 1 source", u"Starting",
                                                      Tarn::IBatchOperationRef(operation)));
    QString title, text, button;
    // No bar can give a negative fill, so -1 left at the end means the window was never found.
    double filled = -1;
    const auto executor = vyrcore::threads::GetMainThreadExecutor();
    std::thread driver(
        [&]
        {
            WaitForTheRunThenItsDelay();
            // Work posted by work runs after the run's next update, the messages before it
            // shown.
            std::promise<void> seen;
            executor->Post(
                [&]
                {
                    executor->Post(
                        [&]
                        {
                            if (QDialog* window = mPresenter->GetWindow())
                            {
                                title = window->windowTitle();
                                // The widgets carry the control ids of the library's own layout as
                                // their object names, just as "Text" and "Bar" do for the layout
                                // written in SetUp.
                                text = window->findChild<QLabel*>("UI_ProgressText")->text();
                                button = window->findChild<QPushButton*>("UI_CancelButton")->text();
                                const auto* bar = window->findChild<QProgressBar*>("UI_ProgressBar");
                                filled = double(bar->value() - bar->minimum()) /
                                         double(bar->maximum() - bar->minimum());
                                // Sent after the readings, because cancelling ends the run and the
                                // window goes with it.
                                QTest::keyClick(window, Qt::Key_Escape);
                            }
                            seen.set_value();
                        });
                });
            seen.get_future().wait();
        });
    // Blocks here until the driver's Escape ends the run, and a cancelled run answers false.
    EXPECT_FALSE(dialog->BeginBatchOperation());
    driver.join();
    EXPECT_EQ(title, "Encoding 1 source");
    EXPECT_EQ(text, "Encoding clip.mov \u2192 clip.mp4");
    EXPECT_EQ(button, "Cancel");
    // The float 0.4f is not equal to the double 0.4. The match comes from the bar holding whole
    // steps: on a range of 1000, for example, it stands at 400, and 400 / 1000 is 0.4.
    EXPECT_DOUBLE_EQ(filled, 0.4);
    // One Escape must reach the operation as exactly one cancel, not a second one when the dialog
    // closes.
    EXPECT_EQ(operation->CancelCount(), 1);
}
} // namespace
