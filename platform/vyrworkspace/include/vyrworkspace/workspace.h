// The workspace: the set of windows of the application, and its main top-level window.
//
// A top-level window has a layout of its own: its panels in order (each with a name, a size in
// pixels and whether it is shown) and whether the window is maximised. The layout can be
// written into a property list and restored from one, so that it survives a restart.
//
// A window draws through its drawing supplier, which it owns; the windows of this workspace
// draw into memory. Nothing here takes a lock: use the workspace from the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../vyrcore/Types.h"
#include "../vyrcore/proplist.h"
#include "../vyrui/dialog.h"
#include "../vyrui/pictor.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrworkspace::workspace
{
// One panel of a window's layout.
struct Panel
{
    vyrcore::UTF8String name;
    std::int32_t size = 0;
    bool shown = true;

    friend bool operator==(const Panel&, const Panel&) = default;
};

// A top-level window's layout, independent of the system's window.
class TopLevelWindow
{
public:
    static constexpr std::size_t kMaxPanels = 1024;

    TopLevelWindow() = default;
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;
    virtual ~TopLevelWindow() = default;

    // The panels in their order.
    const std::vector<Panel>& GetPanels() const { return mPanels; }
    // Replaces the panels and returns true. Returns false, with the layout unchanged, when a
    // name is empty, is not valid UTF-8, holds a control character, or is given twice, or when
    // a size is negative or there are more than kMaxPanels panels: every layout a window holds
    // can be written and restored.
    bool SetPanels(std::vector<Panel> inPanels);
    bool IsMaximized() const { return mMaximized; }
    void SetMaximized(bool inMaximized) { mMaximized = inMaximized; }

private:
    std::vector<Panel> mPanels;
    bool mMaximized = false;
};

class OS_TopLevelWindow : public TopLevelWindow, public vyrui::ui::OS_Window
{
public:
    OS_TopLevelWindow();
    ~OS_TopLevelWindow() override;

    // The supplier the window draws with, owned by the window; null while the window cannot
    // draw.
    vyrui::pictor::SupplierInterface* GetDrawSupplier() const { return mDrawSupplier; }
    vyrui::pictor::SupplierInterface* UI_GetDrawSupplier() const override
    {
        return GetDrawSupplier();
    }

    // Writes inWindow's layout into ioState, replacing everything ioState held.
    //
    // The form (part of the preference file's format): "Version" 1, "Maximized" (bool),
    // "PanelCount" (integer) and one sub-list per panel, "Panel 0", "Panel 1" ..., each with
    // "Name" (string), "Size" (integer) and "Shown" (bool).
    static void SaveWindowStateData(const TopLevelWindow& inWindow,
                                    vyrcore::proplist::PropList& ioState);
    // Gives ioWindow the layout held in inState and returns true. Returns false, with ioWindow
    // unchanged, for a list that holds no usable layout: another version, a missing or
    // mistyped entry, a panel count below 0 or above kMaxPanels, a missing panel, or panels
    // that SetPanels refuses. Entries it does not know are ignored.
    static bool RestoreWindowStateData(TopLevelWindow& ioWindow,
                                       const vyrcore::proplist::PropList& inState);

private:
    friend struct WindowAccess;
    std::unique_ptr<vyrui::pictor::SupplierInterface> mOwnSupplier;
    vyrui::pictor::SupplierInterface* mDrawSupplier;
};

class Workspace
{
public:
    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    virtual ~Workspace();

    // The application's main window, owned by the workspace; null while there is none.
    OS_TopLevelWindow* GetMainTopLevelWindow() const;

private:
    friend struct WindowAccess;
    std::unique_ptr<OS_TopLevelWindow> mMainWindow;
    bool mMainWindowShown = true;
};
} // namespace vyrworkspace::workspace

#pragma GCC visibility pop
