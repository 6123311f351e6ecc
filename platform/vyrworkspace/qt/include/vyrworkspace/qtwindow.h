// The workspace's main window on a real top-level window (Qt 5 Widgets).
//
// A QtTopLevelWindow is an OS_TopLevelWindow whose layout is a QMainWindow's: each panel of
// the layout is one of the window's docked panels (QDockWidget), its size the panel's width
// (docked left or right) or height (top or bottom), shown whether the panel is open; the
// maximised state is the window's. CaptureLayout takes the window's layout into the
// TopLevelWindow before it is saved (SaveWindowStateData); ApplyLayout gives the window what a
// restore (RestoreWindowStateData) put there. The saved form stays the workspace's own.
//
// Its rectangle is the window's normal frame, the way the desktop shows it with the window
// manager's decorations: left, top, right = left + width, bottom = top + height, also while
// the window is maximised (then the frame it goes back to). Show places the window at the
// frame it was given and moves a frame that lies off every screen onto the nearest one.
// Main thread only; needs a QApplication.
#pragma once

#include <memory>

#include <QMainWindow>

#include "../vyrcore/Types.h"
#include "../vyrui/qtpresenter.h"
#include "workspace.h"

class QDockWidget;

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrworkspace::qt
{
struct Frame
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Frame&, const Frame&) = default;
};

class QtTopLevelWindow : public workspace::OS_TopLevelWindow, public vyrui::qt::QtWindowHost
{
public:
    QtTopLevelWindow();
    ~QtTopLevelWindow() override;

    QMainWindow& GetMainWindow() const;
    QWidget* GetQtWidget() const override;

    // Docks inContent as the panel inName (unique, the name the layout knows it by) with the
    // title inTitle in inArea and returns the panel; null (nothing docked) for a name the
    // window has already.
    QDockWidget* AddPanel(const vyrcore::UTF8String& inName, const QString& inTitle,
                          QWidget* inContent, Qt::DockWidgetArea inArea);
    QDockWidget* FindPanel(const vyrcore::UTF8String& inName) const;

    // The window's panels (in the order they were added) and maximised state, into the layout.
    void CaptureLayout();
    // The layout's panels and maximised state, onto the window. Panels the window does not
    // have are ignored; the window's other panels keep what they show.
    void ApplyLayout();

    // The normal frame; before the window was first shown, the frame it was given.
    Frame GetNormalFrame() const;
    // Places the window's normal frame; a maximised window goes back to it when restored.
    // A frame that is empty or negative in size leaves the window as it was.
    void SetNormalFrame(const Frame& inFrame);
    // Shows the window (maximised when the layout says so) at its frame, moved onto the
    // nearest screen when it lies off every screen.
    void Show();

    // inFrame, moved onto the nearest of the screens' available areas when it overlaps none
    // of them (and made as small as that area where it is larger); otherwise inFrame itself.
    static Frame OntoNearestScreen(const Frame& inFrame);

private:
    struct Inner;
    std::unique_ptr<Inner> mInner;
};
} // namespace vyrworkspace::qt

#pragma GCC visibility pop
