// Windows and dialogs.
//
// A dialog is a toolkit node (counted through UI_Ref) that holds the controls of its layout.
// RunModal shows it through the application's presenter and runs the main thread's pending
// work (and with it the messages posted to the main thread) until the dialog is closed:
// PostClose closes it from any thread, DefaultCloseCancel closes it as cancelled on the main
// thread, and PostCancel hands a cancel from any thread to the main thread, where the dialog's
// DefaultCloseCancel runs as if its cancel button had been pressed. A dialog is closed once;
// closing it before its modal run begins makes the run end at once.
//
// The presenter decides how a dialog is shown: HeadlessPresenter (the default) shows nothing
// and lets a program or a test look at the dialog while it runs; TerminalPresenter
// (vyrui/terminal.h) draws it on a terminal. SetDialogPresenter chooses one for the process.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "../vyrcore/Types.h"
#include "../vyrcore/threads.h"
#include "controls.h"
#include "pictor.h"
#include "resourcemanager.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::ui
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

// A window of the application.
class OS_Window
{
public:
    OS_Window() = default;
    OS_Window(const OS_Window&) = delete;
    OS_Window& operator=(const OS_Window&) = delete;
    virtual ~OS_Window() = default;
    // The supplier the window draws with, owned by the window; null while it cannot draw.
    virtual pictor::SupplierInterface* UI_GetDrawSupplier() const = 0;
};

struct Point
{
    int x = 0;
    int y = 0;
};

// Option flags of a dialog.
enum : std::uint32_t
{
    kDialogOption_CancelOnEscape = 1, // the Escape key (and the terminal's q) cancels
};

class OS_Dialog : public UI_Node
{
public:
    OS_Dialog(UTF16String inTitle, std::uint32_t inOptions);
    ~OS_Dialog() override;

    const UTF16String& GetTitle() const { return mTitle; }
    std::uint32_t GetOptions() const { return mOptions; }
    // The dialog's controls, in the order of its layout.
    const std::vector<UI_Ref<controls::UI_Control>>& GetControls() const { return mControls; }

    // Main thread. Returns once the dialog is closed (also when it was closed before). A
    // call on another thread reports a debug assertion and returns at once.
    void RunModal();
    // Any thread: closes the dialog once the main thread runs the work posted before.
    void PostClose();
    // Any thread: the user's cancel, handed to the main thread. Does nothing once the dialog's
    // modal run has ended.
    void PostCancel();
    // Main thread: closes the dialog as cancelled.
    virtual void DefaultCloseCancel();

    bool IsClosed() const;
    bool WasCancelled() const;

protected:
    std::vector<UI_Ref<controls::UI_Control>> mControls;

private:
    struct ModalState;
    const UTF16String mTitle;
    const std::uint32_t mOptions;
    std::shared_ptr<ModalState> mState;
};

class UI_Dialog : public OS_Dialog
{
public:
    using OS_Dialog::OS_Dialog;
    ~UI_Dialog() override;

    // Pressing inButton calls DefaultCloseCancel.
    void SetCancelButton(const UI_Ref<controls::UI_Button>& inButton);
    const UI_Ref<controls::UI_Button>& GetCancelButton() const { return mCancelButton; }

    // The control inID as a T. A missing control, or one of another kind, raises
    // vyrcore::config::Error (level 1, "Invalid type conversion.").
    template <class T> UI_Ref<T> GetTypedControlForID(std::string_view inID) const
    {
        T* typed = dynamic_cast<T*>(FindControl(inID));
        if (typed == nullptr)
            ThrowInvalidTypeConversion();
        return UI_Ref<T>(typed);
    }

private:
    controls::UI_Control* FindControl(std::string_view inID) const;
    [[noreturn]] static void ThrowInvalidTypeConversion();

    UI_Ref<controls::UI_Button> mCancelButton;
};

// Makes the control of one layout entry; may return null to leave it out.
using NodeFactory = std::function<UI_Ref<controls::UI_Control>(
    const utility::LayoutControl& inControl, const utility::ResourceManager& inResources)>;

// A dialog built from an archived layout of a resource manager. Controls of the kinds
// "UI_StaticText" (attribute text: its first value), "UI_ProgressBar" (attribute maximum,
// 100 unless given) and "UI_TextButton" (attribute text) are made as such; others as plain
// controls. Texts of the layout are localisation keys, looked up in inResources. A layout
// that cannot be read gives a dialog without controls (the resource manager reports it).
class UI_ArchivedDialog : public UI_Dialog
{
public:
    // inModal: the dialog is run modally; inResizable: the user may resize it; inPosition:
    // its top left corner, (0, 0) centring it on inParent; inFactory: makes the controls
    // (empty: the toolkit's own); inFloating: it stays above every window of the
    // application; inOptions: kDialogOption_ flags.
    UI_ArchivedDialog(pictor::SupplierInterface* inSupplier, utility::ResourceManager* inResources,
                      const UTF8String& inLayoutName, const UTF16String& inTitle,
                      OS_Window* inParent, bool inModal, bool inResizable, Point inPosition,
                      NodeFactory inFactory, bool inFloating, std::uint32_t inOptions);

    pictor::SupplierInterface* GetDrawSupplier() const { return mSupplier; }
    OS_Window* GetParent() const { return mParent; }
    bool IsModal() const { return mModal; }
    bool IsResizable() const { return mResizable; }
    bool IsFloating() const { return mFloating; }
    Point GetPosition() const { return mPosition; }

private:
    pictor::SupplierInterface* const mSupplier;
    OS_Window* const mParent;
    const bool mModal;
    const bool mResizable;
    const Point mPosition;
    const bool mFloating;
};

// Shows dialogs. All calls come on the main thread, inside RunModal: DialogShown when the run
// begins, DialogUpdate after the pending work ran and at least every 50 ms while it goes on,
// WaitForWork between two updates, DialogHidden when it ends (also when it ends by an
// exception; it must not throw).
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    virtual void DialogShown(OS_Dialog& ioDialog) = 0;
    virtual void DialogUpdate(OS_Dialog& ioDialog) = 0;
    virtual void DialogHidden(OS_Dialog& ioDialog) noexcept = 0;
    // Returns once work is posted to ioExecutor, the dialog is closed, or inTimeoutMs passed.
    // This one waits on the executor alone; a presenter with an event loop of its own runs
    // that loop here instead.
    virtual void WaitForWork(OS_Dialog& ioDialog, vyrcore::threads::AsyncExecutor& ioExecutor,
                             int inTimeoutMs);
};

// Shows nothing. Programs without a screen use it, and tests, which look at the dialog's
// controls and press its buttons from the hooks (main thread).
class HeadlessPresenter : public DialogPresenter
{
public:
    using Hook = std::function<void(OS_Dialog&)>;
    explicit HeadlessPresenter(Hook inOnShown = {}, Hook inOnUpdate = {})
        : mOnShown(std::move(inOnShown)), mOnUpdate(std::move(inOnUpdate))
    {
    }
    void DialogShown(OS_Dialog& ioDialog) override;
    void DialogUpdate(OS_Dialog& ioDialog) override;
    void DialogHidden(OS_Dialog&) noexcept override {}

private:
    Hook mOnShown;
    Hook mOnUpdate;
};

// The presenter RunModal uses from now on; null restores the headless default.
void SetDialogPresenter(std::shared_ptr<DialogPresenter> inPresenter);
std::shared_ptr<DialogPresenter> GetDialogPresenter();
} // namespace vyrui::ui

#pragma GCC visibility pop
