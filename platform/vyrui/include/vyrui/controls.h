// Toolkit nodes and the controls of a dialog.
//
// Every node is reference-counted and held through boost::intrusive_ptr; it is destroyed when
// the last reference goes. A control's state may be set and read from any thread (each
// control guards its own state); pressing a button is for the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include <boost/intrusive_ptr.hpp>

#include "../vyrcore/Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::ui
{
class UI_Node
{
public:
    UI_Node() = default;
    UI_Node(const UI_Node&) = delete;
    UI_Node& operator=(const UI_Node&) = delete;
    virtual ~UI_Node() = default;

private:
    friend void intrusive_ptr_add_ref(const UI_Node* inNode) noexcept
    {
        inNode->mRefCount.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(const UI_Node* inNode) noexcept
    {
        if (inNode->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete inNode;
    }

    mutable std::atomic<int> mRefCount{0};
};

template <class T> using UI_Ref = boost::intrusive_ptr<T>;
} // namespace vyrui::ui

namespace vyrui::controls
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

// A control of a dialog's layout, known by its id. Controls of a kind the toolkit does not
// know are plain UI_Controls.
class UI_Control : public ui::UI_Node
{
public:
    explicit UI_Control(UTF8String inID) : mID(std::move(inID)) {}
    const UTF8String& GetID() const { return mID; }

protected:
    mutable std::mutex mMutex;

private:
    const UTF8String mID;
};

class UI_StaticText : public UI_Control
{
public:
    using UI_Control::UI_Control;
    void SetValue(const UTF16String& inValue);
    UTF16String GetValue() const;

private:
    UTF16String mValue;
};

// A bar that shows value / maximum. A value above the maximum shows a full bar; a maximum of
// 0 shows an empty one.
class UI_ProgressBar : public UI_Control
{
public:
    using UI_Control::UI_Control;
    void SetProgress(std::uint32_t inValue, std::uint32_t inMaximum);
    std::uint32_t GetValue() const;
    std::uint32_t GetMaximum() const;
    // The part of the bar drawn filled, from 0.0 to 1.0.
    double GetShownFraction() const;

private:
    std::uint32_t mValue = 0;
    std::uint32_t mMaximum = 100;
};

class UI_Button : public UI_Control
{
public:
    using UI_Control::UI_Control;
    // What Press does; an empty action makes the button do nothing.
    void SetAction(std::function<void()> inAction);
    // The user presses the button (main thread).
    void Press();

private:
    std::function<void()> mAction;
};

class UI_TextButton : public UI_Button
{
public:
    UI_TextButton(UTF8String inID, UTF16String inText)
        : UI_Button(std::move(inID)), mText(std::move(inText))
    {
    }
    const UTF16String& GetText() const { return mText; }

private:
    const UTF16String mText;
};
} // namespace vyrui::controls

#pragma GCC visibility pop
