/*
 * Keeps the values and actions of the controls under mMutex, so one thread can set a text or a
 * progress while another reads it for drawing.
 */
#include "vyrui/controls.h"

namespace vyrui::controls
{
void UI_StaticText::SetValue(const UTF16String& inValue)
{
    std::lock_guard lock(mMutex);
    mValue = inValue;
}

UTF16String UI_StaticText::GetValue() const
{
    std::lock_guard lock(mMutex);
    return mValue;
}

void UI_ProgressBar::SetProgress(std::uint32_t inValue, std::uint32_t inMaximum)
{
    std::lock_guard lock(mMutex);
    mValue = inValue;
    mMaximum = inMaximum;
}

std::uint32_t UI_ProgressBar::GetValue() const
{
    std::lock_guard lock(mMutex);
    return mValue;
}

std::uint32_t UI_ProgressBar::GetMaximum() const
{
    std::lock_guard lock(mMutex);
    return mMaximum;
}

double UI_ProgressBar::GetShownFraction() const
{
    std::lock_guard lock(mMutex);
    // Tested first, so a maximum of zero shows an empty bar; 30 of 120 gives 0.25, and 130 of 120
    // gives 1.0.
    if (mMaximum == 0)
        return 0.0;
    if (mValue >= mMaximum)
        return 1.0;
    return static_cast<double>(mValue) / mMaximum;
}

void UI_Button::SetAction(std::function<void()> inAction)
{
    std::lock_guard lock(mMutex);
    mAction = std::move(inAction);
}

void UI_Button::Press()
{
    // Called from a copy and outside the lock, so the action may itself call SetAction on this
    // button without a deadlock.
    std::function<void()> action;
    {
        std::lock_guard lock(mMutex);
        action = mAction;
    }
    if (action)
        action();
}
} // namespace vyrui::controls
