/*
 * Runs dialogs modally on the main thread and fills them with controls built from a layout.
 * RunModal shows the dialog through the current presenter, then alternates between posted work,
 * presenter updates and short waits until the dialog is closed. Closing and cancelling can be
 * posted; they reach the dialog through a shared state that the posted work keeps alive. The
 * presenter is shared by the whole process and is a headless one until another is set.
 */
#include "vyrui/dialog.h"

#include <atomic>
#include <charconv>
#include <mutex>

#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/threads.h"

namespace vyrui::ui
{
namespace
{
// How long the modal run waits for posted work before it lets the presenter update again.
constexpr int kUpdateIntervalMs = 50;

struct PresenterSlot
{
    std::mutex mutex;
    std::shared_ptr<DialogPresenter> presenter;
};

PresenterSlot& ThePresenter()
{
    static PresenterSlot sSlot;
    return sSlot;
}

// A control without a "text" attribute gets an empty string; otherwise the attribute goes through
// LoadString, so it may be a lookup key with a default.
UTF16String LayoutText(const utility::LayoutControl& inControl,
                       const utility::ResourceManager& inResources)
{
    const auto text = inControl.attributes.find("text");
    return text == inControl.attributes.end() ? UTF16String()
                                              : inResources.LoadString(text->second);
}

// The default node factory. An unrecognised kind still yields a plain control with its ID, so
// FindControl can find it.
UI_Ref<controls::UI_Control> MakeControl(const utility::LayoutControl& inControl,
                                         const utility::ResourceManager& inResources)
{
    if (inControl.kind == "UI_StaticText")
    {
        UI_Ref<controls::UI_StaticText> text(new controls::UI_StaticText(inControl.id));
        text->SetValue(LayoutText(inControl, inResources));
        return text;
    }
    if (inControl.kind == "UI_ProgressBar")
    {
        std::uint32_t maximum = 100;
        const auto given = inControl.attributes.find("maximum");
        if (given != inControl.attributes.end())
        {
            const std::string& value = given->second;
            // from_chars leaves maximum alone when it finds no number or one too large, so "250"
            // gives 250 while "abc" and "5000000000" keep 100.
            std::from_chars(value.data(), value.data() + value.size(), maximum);
        }
        UI_Ref<controls::UI_ProgressBar> bar(new controls::UI_ProgressBar(inControl.id));
        bar->SetProgress(0, maximum);
        return bar;
    }
    if (inControl.kind == "UI_TextButton")
        return new controls::UI_TextButton(inControl.id, LayoutText(inControl, inResources));
    return new controls::UI_Control(inControl.id);
}
} // namespace

// The part of a dialog that posted work may reach: it outlives the dialog for as long as such
// work waits in the main thread's queue.
struct OS_Dialog::ModalState
{
    // Never set back to false, so running a closed dialog again only shows and hides it.
    std::atomic<bool> closed{false};
    std::atomic<bool> cancelled{false};
    OS_Dialog* running = nullptr; // main thread only: the dialog while its modal run goes on
};

OS_Dialog::OS_Dialog(UTF16String inTitle, std::uint32_t inOptions)
    : mTitle(std::move(inTitle)), mOptions(inOptions), mState(std::make_shared<ModalState>())
{
}

OS_Dialog::~OS_Dialog() = default;

void OS_Dialog::RunModal()
{
    const bool mainThread = vyrcore::threads::CurrentThreadIsMainThread();
    VYR_ASSERT_MSG(mainThread, "a dialog runs modally on the main thread only");
    if (!mainThread)
        return;
    const auto executor = vyrcore::threads::GetMainThreadExecutor();
    // Held for the whole run, so a call to SetDialogPresenter meanwhile does not destroy the
    // presenter in use.
    const auto presenter = GetDialogPresenter();
    // Clears the pointer on each way out, exceptions included, so a cancel still queued after the
    // run finds null and does nothing.
    struct Running
    {
        ModalState& state;
        ~Running() { state.running = nullptr; }
    } running{*mState};
    mState->running = this;
    presenter->DialogShown(*this);
    // Declared after DialogShown has returned, so DialogHidden only follows a successful showing.
    // It is destroyed before the other guard, which means the dialog still counts as running while
    // it is being hidden.
    struct Shown
    {
        DialogPresenter& presenter;
        OS_Dialog& dialog;
        ~Shown() { presenter.DialogHidden(dialog); }
    } shown{*presenter, *this};
    while (!mState->closed)
    {
        executor->RunPending();
        // The work just run may have closed the dialog; without this test it would get one more
        // update and a wait of up to 50 ms.
        if (mState->closed)
            break;
        presenter->DialogUpdate(*this);
        presenter->WaitForWork(*this, *executor, kUpdateIntervalMs);
    }
}

void OS_Dialog::PostClose()
{
    // Captures the shared state and not the dialog, which may be gone by the time this runs.
    vyrcore::threads::GetMainThreadExecutor()->Post([state = mState] { state->closed = true; });
}

void OS_Dialog::PostCancel()
{
    vyrcore::threads::GetMainThreadExecutor()->Post(
        [state = mState]
        {
            // A cancel that arrives before or after the modal run is dropped.
            if (state->running != nullptr)
                state->running->DefaultCloseCancel();
        });
}

void OS_Dialog::DefaultCloseCancel()
{
    // Set before closed, so a thread that sees the dialog closed by a cancel also sees that it was
    // cancelled.
    mState->cancelled = true;
    mState->closed = true;
}

bool OS_Dialog::IsClosed() const
{
    return mState->closed;
}

bool OS_Dialog::WasCancelled() const
{
    return mState->cancelled;
}

UI_Dialog::~UI_Dialog()
{
    // The button is held by reference and may outlive the dialog, while its action captures this.
    if (mCancelButton)
        mCancelButton->SetAction({});
}

void UI_Dialog::SetCancelButton(const UI_Ref<controls::UI_Button>& inButton)
{
    // The previous button must stop cancelling this dialog before it is let go. Passing an empty
    // reference leaves the dialog without a cancel button.
    if (mCancelButton)
        mCancelButton->SetAction({});
    mCancelButton = inButton;
    if (mCancelButton)
        mCancelButton->SetAction([this] { DefaultCloseCancel(); });
}

controls::UI_Control* UI_Dialog::FindControl(std::string_view inID) const
{
    for (const auto& control : mControls)
    {
        if (control->GetID() == inID)
            return control.get();
    }
    return nullptr;
}

void UI_Dialog::ThrowInvalidTypeConversion()
{
    vyrcore::config::ThrowError(
        1, "$$$/vyrcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
}

// Builds the controls in the order of the layout. When the resource manager is null or the layout
// cannot be loaded, the dialog still exists but has no controls from it.
UI_ArchivedDialog::UI_ArchivedDialog(pictor::SupplierInterface* inSupplier,
                                     utility::ResourceManager* inResources,
                                     const UTF8String& inLayoutName, const UTF16String& inTitle,
                                     OS_Window* inParent, bool inModal, bool inResizable,
                                     Point inPosition, NodeFactory inFactory, bool inFloating,
                                     std::uint32_t inOptions)
    : UI_Dialog(inTitle, inOptions), mSupplier(inSupplier), mParent(inParent), mModal(inModal),
      mResizable(inResizable), mPosition(inPosition), mFloating(inFloating)
{
    VYR_ASSERT_MSG(inResources != nullptr, "an archived dialog needs a resource manager");
    utility::Layout layout;
    if (inResources == nullptr || !inResources->LoadLayout(inLayoutName, layout))
        return;
    // The conditional yields a temporary, which this reference keeps alive until the constructor
    // ends.
    const NodeFactory& factory = inFactory ? inFactory : NodeFactory(MakeControl);
    for (const auto& entry : layout.controls)
    {
        // A factory may return null to leave an entry out.
        if (auto control = factory(entry, *inResources))
            mControls.push_back(std::move(control));
    }
}

void DialogPresenter::WaitForWork(OS_Dialog&, vyrcore::threads::AsyncExecutor& ioExecutor,
                                  int inTimeoutMs)
{
    ioExecutor.WaitForWork(inTimeoutMs);
}

void HeadlessPresenter::DialogShown(OS_Dialog& ioDialog)
{
    if (mOnShown)
        mOnShown(ioDialog);
}

void HeadlessPresenter::DialogUpdate(OS_Dialog& ioDialog)
{
    if (mOnUpdate)
        mOnUpdate(ioDialog);
}

void SetDialogPresenter(std::shared_ptr<DialogPresenter> inPresenter)
{
    auto& slot = ThePresenter();
    std::lock_guard lock(slot.mutex);
    slot.presenter = std::move(inPresenter);
}

std::shared_ptr<DialogPresenter> GetDialogPresenter()
{
    auto& slot = ThePresenter();
    std::lock_guard lock(slot.mutex);
    // Also reached after SetDialogPresenter was given null, so callers always get a presenter.
    if (!slot.presenter)
        slot.presenter = std::make_shared<HeadlessPresenter>();
    return slot.presenter;
}
} // namespace vyrui::ui
