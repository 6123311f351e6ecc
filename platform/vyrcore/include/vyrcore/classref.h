// Counted interface handles.
//
// InterfaceRef<T> shares ownership of an object through std::shared_ptr. Constructing a
// handle of one interface from a handle of another is an interface query (dynamic_cast): the
// result is null when the object does not implement the interface. Dereferencing a null
// handle reports the assertion "mIPtr != NULL" and raises NullInterfaceException.
#pragma once

#include <memory>
#include <stdexcept>

#include "debug.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::classref
{
class NullInterfaceException : public std::logic_error
{
public:
    NullInterfaceException() : std::logic_error("null interface dereferenced") {}
};

template <class T> class InterfaceRef
{
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    explicit InterfaceRef(std::shared_ptr<T> inPtr) : mIPtr(std::move(inPtr)) {}

    // Interface query from a handle of another interface.
    template <class U>
    InterfaceRef(const InterfaceRef<U>& inOther)
        : mIPtr(std::dynamic_pointer_cast<T>(inOther.GetShared()))
    {
    }

    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    T* get() const { return mIPtr.get(); }
    const std::shared_ptr<T>& GetShared() const { return mIPtr; }
    bool IsNull() const { return !mIPtr; }
    explicit operator bool() const { return static_cast<bool>(mIPtr); }

    friend bool operator==(const InterfaceRef& inA, const InterfaceRef& inB)
    {
        return inA.mIPtr == inB.mIPtr;
    }

private:
    T& Checked() const
    {
        if (!mIPtr)
        {
            VYR_ASSERT_TEXT(mIPtr != nullptr, "mIPtr != NULL", "");
            throw NullInterfaceException();
        }
        return *mIPtr;
    }

    std::shared_ptr<T> mIPtr;
};
} // namespace vyrcore::classref

#pragma GCC visibility pop
