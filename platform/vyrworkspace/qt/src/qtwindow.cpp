/*
 * Keeps a QMainWindow and its docked panels in step with the layout held by the base class, and
 * converts between frames with decorations and the inner geometry Qt sets. A frame given while the
 * window is hidden waits in Inner until Show moves it onto a screen, places it, waits for the
 * window to appear and corrects it for the decorations found. CaptureLayout reads the panels into
 * the layout, and ApplyLayout goes the other way, leaving sizes and the maximised state to Show
 * while the window is not visible. Several of these steps run the event loop, so other handlers
 * can run inside them.
 */
#include "vyrworkspace/qtwindow.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace vyrworkspace::qt
{
namespace
{
// How long Show waits for the window system to show the window (and its window manager to
// put its decorations around it) before it takes the frame as it is.
constexpr int kShowWaitMs = 2000;

QRect ToRect(const Frame& inFrame)
{
    return QRect(inFrame.left, inFrame.top, inFrame.Width(), inFrame.Height());
}

// Adds the width itself because QRect::right() is one less than left + width: x 100 with width 800
// gives right 900 here, where QRect::right() says 899.
Frame ToFrame(const QRect& inRect)
{
    return Frame{inRect.x(), inRect.y(), inRect.x() + inRect.width(),
                 inRect.y() + inRect.height()};
}

// How far apart two rectangles are (0 when they touch or overlap), squared.
long long DistanceSquared(const QRect& inA, const QRect& inB)
{
    // On each axis at most one of the two differences is positive, and that is the gap. The
    // arithmetic is in long long because a gap of 50000 pixels squared no longer fits an int.
    const long long dx = std::max({0LL, static_cast<long long>(inA.x()) - (inB.x() + inB.width()),
                                   static_cast<long long>(inB.x()) - (inA.x() + inA.width())});
    const long long dy = std::max({0LL, static_cast<long long>(inA.y()) - (inB.y() + inB.height()),
                                   static_cast<long long>(inB.y()) - (inA.y() + inA.height())});
    return dx * dx + dy * dy;
}

bool Vertical(Qt::DockWidgetArea inArea)
{
    return inArea == Qt::LeftDockWidgetArea || inArea == Qt::RightDockWidgetArea;
}
} // namespace

struct QtTopLevelWindow::Inner
{
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // In the order of AddPanel. The docks are children of the window, which deletes them; these
    // pointers only refer to them, so a listed dock must not be deleted on its own.
    std::vector<std::pair<vyrcore::UTF8String, QDockWidget*>> panels;
    std::optional<Frame> frame;   // the frame given and not yet shown
    QMargins margins;             // the decorations last seen around the window
    // Set by Show and not cleared again. Until then the docks have not been laid out and their
    // widths and heights mean nothing.
    bool shownOnce = false;

    QMargins CurrentMargins() const
    {
        // In these states the geometry does not show the decorations of the normal frame, so the
        // remembered ones stand in.
        if (!window->isVisible() || window->isMaximized() || window->isFullScreen())
            return margins;
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }

    void Place(const Frame& inFrame, const QMargins& inMargins)
    {
        // setGeometry takes the inside of the window. A frame at 100, 100 of 800 x 600 with
        // margins 4, 30, 4, 4 becomes an inside at 104, 130 of 792 x 566.
        window->setGeometry(ToRect(inFrame).marginsRemoved(inMargins));
    }

    void ApplySizes(const std::vector<workspace::Panel>& inPanels)
    {
        // Size 0 means that no size is known, as CaptureLayout records it, and leaves the dock as
        // it is.
        for (const auto& panel : inPanels)
            for (const auto& [name, dock] : panels)
                if (name == panel.name && !dock->isHidden() && panel.size > 0)
                {
                    const auto area = window->dockWidgetArea(dock);
                    window->resizeDocks({dock}, {panel.size},
                                        Vertical(area) ? Qt::Horizontal : Qt::Vertical);
                }
    }

    void WaitUntilShown()
    {
        QElapsedTimer waited;
        waited.start();
        QWindow* handle = window->windowHandle();
        // Ends once the window is exposed or the time is up, so a window system that never exposes
        // it delays Show but cannot hang it. The short sleep keeps the loop from spinning.
        while (handle != nullptr && !handle->isExposed() && waited.elapsed() < kShowWaitMs)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
    }
};

QtTopLevelWindow::QtTopLevelWindow() : mInner(std::make_unique<Inner>())
{
    mInner->window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // The panels dock around the centre; a program puts its own widget there.
    mInner->window->setCentralWidget(new QWidget);
}

QtTopLevelWindow::~QtTopLevelWindow() = default;

QMainWindow& QtTopLevelWindow::GetMainWindow() const
{
    return *mInner->window;
}

QWidget* QtTopLevelWindow::GetQtWidget() const
{
    return mInner->window.get();
}

QDockWidget* QtTopLevelWindow::AddPanel(const vyrcore::UTF8String& inName, const QString& inTitle,
                                        QWidget* inContent, Qt::DockWidgetArea inArea)
{
    if (inName.empty() || FindPanel(inName) != nullptr)
        return nullptr;
    // The window owns the dock, and the dock takes over inContent. When null is returned above,
    // inContent still belongs to the caller.
    auto* dock = new QDockWidget(inTitle, mInner->window.get());
    dock->setObjectName(QString::fromStdString(inName));
    dock->setWidget(inContent);
    mInner->window->addDockWidget(inArea, dock);
    mInner->panels.emplace_back(inName, dock);
    return dock;
}

QDockWidget* QtTopLevelWindow::FindPanel(const vyrcore::UTF8String& inName) const
{
    for (const auto& [name, dock] : mInner->panels)
        if (name == inName)
            return dock;
    return nullptr;
}

void QtTopLevelWindow::CaptureLayout()
{
    std::vector<workspace::Panel> panels;
    for (const auto& [name, dock] : mInner->panels)
    {
        workspace::Panel panel{name, 0, !dock->isHidden()};
        // Points into the present layout, so it has to be used before SetPanels replaces that
        // layout below.
        const auto known = std::find_if(GetPanels().begin(), GetPanels().end(),
                                        [&name](const auto& p) { return p.name == name; });
        if (mInner->shownOnce && !dock->isHidden())
            panel.size = Vertical(mInner->window->dockWidgetArea(dock)) ? dock->width()
                                                                        : dock->height();
        else if (known != GetPanels().end())
            panel.size = known->size; // not laid out now: what it was last
        else
            panel.size = 0;
        panels.push_back(std::move(panel));
    }
    SetPanels(std::move(panels));
    // Before the first Show the window is not maximised yet; copying its state would lose what the
    // layout asks Show to do.
    if (mInner->shownOnce)
        SetMaximized(mInner->window->isMaximized());
}

void QtTopLevelWindow::ApplyLayout()
{
    for (const auto& panel : GetPanels())
        if (QDockWidget* dock = FindPanel(panel.name))
            dock->setVisible(panel.shown);
    if (!mInner->window->isVisible())
        return; // Show finishes it
    if (IsMaximized() != mInner->window->isMaximized())
        IsMaximized() ? mInner->window->showMaximized() : mInner->window->showNormal();
    // Sizes come after the change of window state, which alters the room the docks share.
    mInner->ApplySizes(GetPanels());
    QCoreApplication::processEvents();
}

Frame QtTopLevelWindow::GetNormalFrame() const
{
    // A frame still waiting for Show takes precedence over the geometry of the hidden window.
    if (mInner->frame)
        return *mInner->frame;
    const QMainWindow& window = *mInner->window;
    const bool normal = !window.isMaximized() && !window.isFullScreen();
    const QRect inner = normal ? window.geometry() : window.normalGeometry();
    return ToFrame(inner.marginsAdded(mInner->CurrentMargins()));
}

void QtTopLevelWindow::SetNormalFrame(const Frame& inFrame)
{
    if (inFrame.Width() <= 0 || inFrame.Height() <= 0)
        return;
    QMainWindow& window = *mInner->window;
    if (!window.isVisible())
    {
        mInner->frame = inFrame;
        return;
    }
    if (window.isMaximized() || window.isFullScreen())
    {
        // Qt has no way to give a maximised window the frame it goes back to; so it goes
        // back, takes the frame, and is maximised again.
        window.showNormal();
        // Uses the remembered margins, since the window system may not have put the decorations
        // back this soon after showNormal.
        mInner->Place(inFrame, mInner->margins);
        window.showMaximized();
        return;
    }
    mInner->Place(inFrame, mInner->CurrentMargins());
}

void QtTopLevelWindow::Show()
{
    QMainWindow& window = *mInner->window;
    const std::optional<Frame> frame =
        mInner->frame ? std::optional<Frame>(OntoNearestScreen(*mInner->frame)) : std::nullopt;
    // From here on GetNormalFrame reads the real window. Placing it before it is shown also gives
    // a maximised window the frame it goes back to.
    mInner->frame.reset();
    if (frame)
        mInner->Place(*frame, mInner->margins);
    if (IsMaximized())
        window.showMaximized();
    else
        window.show();
    mInner->shownOnce = true;
    mInner->WaitUntilShown();
    // Where a window manager put decorations around the window, the frame holds them: the
    // window's inside is the frame less the decorations.
    if (frame && !window.isMaximized())
    {
        const QMargins margins = mInner->CurrentMargins();
        // On the first Show the remembered margins are zero, so an 800 wide frame was used as the
        // inside. With borders of 4 on both sides the window is then 808 wide, and placing it
        // again makes the inside 792.
        if (margins != mInner->margins)
        {
            mInner->Place(*frame, margins);
            QCoreApplication::processEvents();
        }
    }
    // For a maximised window this yields the remembered margins again, so they are not lost.
    mInner->margins = mInner->CurrentMargins();
    mInner->ApplySizes(GetPanels());
    QCoreApplication::processEvents();
}

Frame QtTopLevelWindow::OntoNearestScreen(const Frame& inFrame)
{
    const QRect rect = ToRect(inFrame);
    const QScreen* nearest = nullptr;
    long long nearestDistance = std::numeric_limits<long long>::max();
    for (const QScreen* screen : QGuiApplication::screens())
    {
        const QRect area = screen->availableGeometry();
        // Any overlap is enough, so a frame that is partly off a screen is left where it is.
        if (area.intersects(rect))
            return inFrame;
        const long long distance = DistanceSquared(area, rect);
        if (distance < nearestDistance)
        {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr)
        return inFrame;
    const QRect area = nearest->availableGeometry();
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    // The size was limited first, so the upper bound cannot fall below the lower one, as clamp
    // requires. On an area of 1920 x 1040 at 0, 0, a frame of 800 x 600 at 2500, 100 is moved to
    // 1120, 100.
    const int left = std::clamp(rect.x(), area.x(), area.x() + area.width() - width);
    const int top = std::clamp(rect.y(), area.y(), area.y() + area.height() - height);
    return Frame{left, top, left + width, top + height};
}
} // namespace vyrworkspace::qt
