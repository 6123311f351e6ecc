// Window placement: the rectangles of the application's three windows and the main window's
// layout, each in a sub-list of the "Orvo" list (the names are in PreferenceKeys.h).
#include "Preferences.h"

#include "vyrworkspace/workspace.h"

namespace Orvo::foundation
{
using vyrcore::proplist::PropList;

namespace
{
// Window rectangles a getter yields while none is stored.
struct WindowRect
{
    int left, top, right, bottom;
};
// Left, top, right and bottom in that order: 100 to 909 by 100 to 735, so 809 wide and 635 high.
const WindowRect kDefault_WindowPos{100, 100, 909, 735};
const WindowRect kDefault_SettingsWindowPos{0, 0, 1151, 686};

void PutRect(const WindowRect& inRect, int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    outLeft = inRect.left;
    outTop = inRect.top;
    outRight = inRect.right;
    outBottom = inRect.bottom;
}
} // namespace

// Looks the list up once and keeps the pointer. While the list is absent and inCreate is false,
// the pointer stays null, so a later call searches again and can still create it. A pointer once
// set is returned without a lookup, so it must be reset whenever the list it points to goes away.
PropList* CPreferences::FindOrvoPropList(bool inCreate)
{
    if (mOrvoPropList == nullptr)
        mOrvoPropList = inCreate ? mRootPropList.GetOrCreateSubList(kOrvoPrefsListKey)
                                 : mRootPropList.GetSubList(kOrvoPrefsListKey);
    return mOrvoPropList;
}

// Returns false with the four outputs untouched when either list is missing. True only says that
// the rectangle's list exists: the results of the four reads are not checked.
bool CPreferences::GetWindowPosIntern(const UTF8String& inName, int& outLeft, int& outTop,
                                      int& outRight, int& outBottom)
{
    const PropList* orvo = FindOrvoPropList(false);
    const PropList* rect = orvo != nullptr ? orvo->GetSubList(inName) : nullptr;
    if (rect == nullptr)
        return false;
    rect->GetValue(kRectLeftKey, outLeft);
    rect->GetValue(kRectTopKey, outTop);
    rect->GetValue(kRectRightKey, outRight);
    rect->GetValue(kRectBottomKey, outBottom);
    return true;
}

// Creates both lists as needed and changes only the list in memory. The edges are stored as given,
// with no check that left lies before right or top before bottom.
bool CPreferences::SetWindowPosIntern(const UTF8String& inName, int inLeft, int inTop, int inRight,
                                      int inBottom)
{
    PropList* rect = FindOrvoPropList(true)->GetOrCreateSubList(inName);
    rect->SetValue(kRectLeftKey, inLeft);
    rect->SetValue(kRectTopKey, inTop);
    rect->SetValue(kRectRightKey, inRight);
    rect->SetValue(kRectBottomKey, inBottom);
    return true;
}

bool CPreferences::GetWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    // The defaults go in first, so the caller has a usable rectangle even when the result is
    // false.
    PutRect(kDefault_WindowPos, outLeft, outTop, outRight, outBottom);
    return GetWindowPosIntern(kWindowPosListKey, outLeft, outTop, outRight, outBottom);
}

bool CPreferences::GetSettingsWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    PutRect(kDefault_SettingsWindowPos, outLeft, outTop, outRight, outBottom);
    return GetWindowPosIntern(kSettingsWindowPosListKey, outLeft, outTop, outRight, outBottom);
}

// Unlike the other two windows, this one has no default. On false the outputs hold whatever the
// caller had in them, so the result must be looked at first.
bool CPreferences::GetMetadataWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    return GetWindowPosIntern(kMetadataWindowPosListKey, outLeft, outTop, outRight, outBottom);
}

bool CPreferences::SetWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kWindowPosListKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetSettingsWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kSettingsWindowPosListKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetMetadataWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kMetadataWindowPosListKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetMainWindowState(const vyrworkspace::workspace::TopLevelWindow& inWindow)
{
    // The workspace library fills this sub-list itself, so its entries are not known here.
    PropList* state = FindOrvoPropList(true)->GetOrCreateSubList(kMainWindowStateListKey);
    vyrworkspace::workspace::OS_TopLevelWindow::SaveWindowStateData(inWindow, *state);
    return true;
}

// False means either that no layout is stored or that the library's restore returned false.
bool CPreferences::GetMainWindowState(vyrworkspace::workspace::TopLevelWindow& ioWindow)
{
    const PropList* orvo = FindOrvoPropList(false);
    const PropList* state = orvo != nullptr ? orvo->GetSubList(kMainWindowStateListKey) : nullptr;
    if (state == nullptr)
        return false;
    return vyrworkspace::workspace::OS_TopLevelWindow::RestoreWindowStateData(ioWindow, *state);
}
} // namespace Orvo::foundation
