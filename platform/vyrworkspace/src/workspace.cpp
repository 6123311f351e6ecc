/*
 * Checks, saves and restores window layouts, and holds the workspace's main window. SetPanels is
 * the one way to change a window's panels, so its checks cover layouts set by a program and those
 * read from a property list alike. Saving and restoring share the key names and the version, and a
 * restore builds the panels aside before it touches the window. The test controls at the end reach
 * private members through WindowAccess, which both window classes name as a friend.
 */
#include "vyrworkspace/workspace.h"

#include "TestAccess.h"

#include <atomic>
#include <set>
#include <string>

#include "vyrcore/string.h"

namespace vyrworkspace::workspace
{
namespace
{
const char* const kVersionKey = "Version";
const char* const kMaximizedKey = "Maximized";
const char* const kPanelCountKey = "PanelCount";
const char* const kNameKey = "Name";
const char* const kSizeKey = "Size";
const char* const kShownKey = "Shown";
// A restore accepts exactly this number, so raising it makes it refuse every list saved before.
constexpr std::int32_t kStateVersion = 1;

// These count calls, not successes: a restore that is refused is counted too.
std::atomic<std::size_t> sSaveCount{0};
std::atomic<std::size_t> sRestoreCount{0};

std::string PanelKey(std::size_t inIndex)
{
    return "Panel " + std::to_string(inIndex);
}

bool UsablePanelName(const vyrcore::UTF8String& inName)
{
    if (inName.empty() || !vyrcore::string::IsValidUTF8(inName))
        return false;
    // Read as unsigned char, because the bytes of a multi-byte character are 0x80 or above and
    // would be negative, and so below 0x20, where char is signed.
    for (const unsigned char c : inName)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool UsablePanels(const std::vector<Panel>& inPanels)
{
    if (inPanels.size() > TopLevelWindow::kMaxPanels)
        return false;
    std::set<vyrcore::UTF8String> names;
    // insert reports false in second for a name already in the set, which is how a duplicate is
    // found.
    for (const Panel& panel : inPanels)
        if (panel.size < 0 || !UsablePanelName(panel.name) || !names.insert(panel.name).second)
            return false;
    return true;
}
} // namespace

bool TopLevelWindow::SetPanels(std::vector<Panel> inPanels)
{
    if (!UsablePanels(inPanels))
        return false;
    mPanels = std::move(inPanels);
    return true;
}

OS_TopLevelWindow::OS_TopLevelWindow()
    : mOwnSupplier(std::make_unique<vyrui::pictor::MemorySupplier>()),
      mDrawSupplier(mOwnSupplier.get())
{
}

OS_TopLevelWindow::~OS_TopLevelWindow() = default;

void OS_TopLevelWindow::SaveWindowStateData(const TopLevelWindow& inWindow,
                                            vyrcore::proplist::PropList& ioState)
{
    ++sSaveCount;
    // Without this, sub-lists of an earlier, longer layout would stay behind in the list.
    ioState.Clear();
    ioState.SetValue(kVersionKey, kStateVersion);
    ioState.SetValue(kMaximizedKey, inWindow.IsMaximized());
    const std::vector<Panel>& panels = inWindow.GetPanels();
    // The cast loses nothing, since SetPanels lets no window hold more than kMaxPanels panels.
    ioState.SetValue(kPanelCountKey, static_cast<std::int32_t>(panels.size()));
    for (std::size_t i = 0; i < panels.size(); ++i)
    {
        vyrcore::proplist::PropList* entry = ioState.GetOrCreateSubList(PanelKey(i));
        entry->SetValue(kNameKey, vyrcore::string::UTF8ToUTF16(panels[i].name));
        entry->SetValue(kSizeKey, panels[i].size);
        entry->SetValue(kShownKey, panels[i].shown);
    }
}

bool OS_TopLevelWindow::RestoreWindowStateData(TopLevelWindow& ioWindow,
                                               const vyrcore::proplist::PropList& inState)
{
    ++sRestoreCount;
    std::int32_t version = 0;
    bool maximized = false;
    std::int32_t count = -1;
    // The count is checked before the vector is sized from it, so a damaged list cannot ask for a
    // huge allocation. A negative count is refused before the cast would turn it into a large one.
    if (!inState.GetValue(kVersionKey, version) || version != kStateVersion ||
        !inState.GetValue(kMaximizedKey, maximized) || !inState.GetValue(kPanelCountKey, count) ||
        count < 0 || static_cast<std::size_t>(count) > kMaxPanels)
        return false;

    // Filled aside, so a return from the middle of the loop leaves ioWindow as it was.
    std::vector<Panel> panels(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < panels.size(); ++i)
    {
        const vyrcore::proplist::PropList* entry = inState.GetSubList(PanelKey(i));
        vyrcore::UTF16String name;
        if (entry == nullptr || !entry->GetValue(kNameKey, name) ||
            !entry->GetValue(kSizeKey, panels[i].size) ||
            !entry->GetValue(kShownKey, panels[i].shown))
            return false;
        panels[i].name = vyrcore::string::UTF16ToUTF8(name);
    }
    // The last step that can fail. The maximised state is set only after it, so the window takes
    // both parts of the layout or neither.
    if (!ioWindow.SetPanels(std::move(panels)))
        return false;
    ioWindow.SetMaximized(maximized);
    return true;
}

Workspace::Workspace() : mMainWindow(std::make_unique<OS_TopLevelWindow>()) {}

Workspace::~Workspace() = default;

OS_TopLevelWindow* Workspace::GetMainTopLevelWindow() const
{
    // The window goes on existing while it is reported missing, so the same one comes back
    // afterwards, with its layout.
    return mMainWindowShown ? mMainWindow.get() : nullptr;
}

// What the test controls change inside windows and workspaces.
struct WindowAccess
{
    static void SetDrawSupplier(OS_TopLevelWindow& ioWindow,
                                vyrui::pictor::SupplierInterface* inSupplier)
    {
        // The window does not take ownership: inSupplier has to outlive its use here, until
        // RestoreDrawSupplier or another supplier replaces it. Null puts the window in the state
        // where it cannot draw.
        ioWindow.mDrawSupplier = inSupplier;
    }
    static void RestoreDrawSupplier(OS_TopLevelWindow& ioWindow)
    {
        // The window's own supplier was kept all along, so going back needs no new one.
        ioWindow.mDrawSupplier = ioWindow.mOwnSupplier.get();
    }
    static void SetMainTopLevelWindowMissing(Workspace& ioWorkspace, bool inMissing)
    {
        ioWorkspace.mMainWindowShown = !inMissing;
    }
};
} // namespace vyrworkspace::workspace

namespace vyrworkspace::detail
{
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier)
{
    workspace::WindowAccess::SetDrawSupplier(ioWindow, inSupplier);
}

void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow)
{
    workspace::WindowAccess::RestoreDrawSupplier(ioWindow);
}

void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing)
{
    workspace::WindowAccess::SetMainTopLevelWindowMissing(ioWorkspace, inMissing);
}

std::size_t SaveWindowStateDataCount()
{
    return workspace::sSaveCount.load();
}

std::size_t RestoreWindowStateDataCount()
{
    return workspace::sRestoreCount.load();
}

// The test controls' way in, should the program have them (see TestAccess.h).
ORVO_OFFER_TEST_ACCESS(ORVO_VYRWORKSPACE_TEST_CONTROLS);
} // namespace vyrworkspace::detail
