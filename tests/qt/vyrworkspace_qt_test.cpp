// The workspace's main window on a real top-level window, on Qt's offscreen platform (one
// 800x600 screen, no window manager): its normal frame round trip, the docked panels and the
// maximised state through the workspace's saved form, and frames off every screen.
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "vyrcore/proplist.h"
#include "vyrworkspace/qtwindow.h"

namespace
{
using vyrworkspace::qt::Frame;
using vyrworkspace::qt::QtTopLevelWindow;
using vyrworkspace::workspace::OS_TopLevelWindow;
using vyrworkspace::workspace::Panel;

class QtWindowTest : public testing::Test
{
protected:
    void SetUp() override { orvo::test::TheApplication(); }

    static void AddPanels(QtTopLevelWindow& ioWindow)
    {
        ioWindow.AddPanel("Queue", "Queue", new QLabel("queue"), Qt::LeftDockWidgetArea);
        ioWindow.AddPanel("Log", "Log", new QLabel("log"), Qt::BottomDockWidgetArea);
        ioWindow.AddPanel("Presets", "Presets", new QLabel("presets"), Qt::RightDockWidgetArea);
    }
};

TEST_F(QtWindowTest, TheNormalFrameComesBackAsItWasGiven)
{
    QtTopLevelWindow window;
    const Frame frame{100, 100, 909, 735};
    window.SetNormalFrame(frame);
    EXPECT_EQ(window.GetNormalFrame(), frame) << "before it is shown";
    window.Show();
    EXPECT_EQ(window.GetNormalFrame(), frame);
    EXPECT_EQ(window.GetMainWindow().frameGeometry(), QRect(100, 100, 809, 635));

    // Moved and resized while shown, then maximised: the normal frame is the one it goes back to.
    const Frame moved{50, 40, 650, 540};
    window.SetNormalFrame(moved);
    EXPECT_EQ(window.GetNormalFrame(), moved);
    window.GetMainWindow().showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.GetMainWindow().isMaximized());
    EXPECT_EQ(window.GetNormalFrame(), moved);

    window.SetNormalFrame({10, 10, 10, 300}); // empty: ignored
    EXPECT_EQ(window.GetNormalFrame(), moved);
}

TEST_F(QtWindowTest, PanelsAndMaximisedStateSurviveTheSavedForm)
{
    vyrcore::proplist::PropList state;
    {
        QtTopLevelWindow window;
        AddPanels(window);
        window.SetNormalFrame({0, 0, 700, 500});
        window.Show();
        window.GetMainWindow().resizeDocks({window.FindPanel("Queue")}, {230}, Qt::Horizontal);
        window.FindPanel("Presets")->hide();
        window.GetMainWindow().showMaximized();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window.CaptureLayout();
        ASSERT_EQ(window.GetPanels().size(), 3u);
        EXPECT_EQ(window.GetPanels()[0], (Panel{"Queue", 230, true}));
        EXPECT_EQ(window.GetPanels()[2].shown, false);
        EXPECT_TRUE(window.IsMaximized());
        OS_TopLevelWindow::SaveWindowStateData(window, state);
    }
    QtTopLevelWindow restored;
    AddPanels(restored);
    ASSERT_TRUE(OS_TopLevelWindow::RestoreWindowStateData(restored, state));
    restored.ApplyLayout();
    restored.Show();
    EXPECT_TRUE(restored.GetMainWindow().isMaximized());
    EXPECT_FALSE(restored.FindPanel("Presets")->isVisible());
    EXPECT_TRUE(restored.FindPanel("Log")->isVisible());
    EXPECT_EQ(restored.FindPanel("Queue")->width(), 230);
    restored.CaptureLayout();
    EXPECT_EQ(restored.GetPanels()[0], (Panel{"Queue", 230, true}));
}

TEST_F(QtWindowTest, AFrameOffEveryScreenMovesOntoTheNearest)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 800, 600)) << "the offscreen platform's screen";
    struct Case
    {
        Frame given, shown;
    } const cases[] = {
        {{100, 100, 909, 735}, {100, 100, 909, 735}},      // partly on the screen: as it is
        {{2000, 100, 2400, 400}, {400, 100, 800, 400}},     // right of it
        {{-900, -700, -500, -400}, {0, 0, 400, 300}},       // above and left of it
        {{100, 5000, 300, 5100}, {100, 500, 300, 600}},     // below it
        {{3000, 3000, 4000, 4000}, {0, 0, 800, 600}},       // larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtTopLevelWindow::OntoNearestScreen(c.given), c.shown)
            << c.given.left << "," << c.given.top;

    QtTopLevelWindow window;
    window.SetNormalFrame({2000, 100, 2400, 400});
    EXPECT_EQ(window.GetNormalFrame(), (Frame{2000, 100, 2400, 400})) << "no clamping on a get";
    window.Show();
    EXPECT_EQ(window.GetNormalFrame(), (Frame{400, 100, 800, 400}));
}
} // namespace
