// Small value types: an owning pointer with transfer-on-copy, GUIDs and interned strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::utility
{
// An owning pointer whose copy transfers ownership (the source becomes null). Kept for code
// written against that idiom; new code uses std::unique_ptr.
template <class T> class deprecated_auto_ptr
{
public:
    explicit deprecated_auto_ptr(T* inPtr = nullptr) noexcept : mPtr(inPtr) {}
    deprecated_auto_ptr(deprecated_auto_ptr& ioOther) noexcept : mPtr(ioOther.release()) {}
    deprecated_auto_ptr& operator=(deprecated_auto_ptr& ioOther) noexcept
    {
        reset(ioOther.release());
        return *this;
    }
    ~deprecated_auto_ptr() { delete mPtr; }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    T* release() noexcept { return std::exchange(mPtr, nullptr); }
    void reset(T* inPtr = nullptr) noexcept
    {
        if (inPtr != mPtr)
        {
            delete mPtr;
            mPtr = inPtr;
        }
    }

private:
    T* mPtr;
};

// A 128-bit identifier made from its 36-character text form
// ("42818BF4-7F63-412e-B268-FA9FC1F65E5D"). Hex digits compare equal whatever their case.
class Guid
{
public:
    Guid() = default; // the nil GUID
    // A malformed text gives the nil GUID and reports an assertion.
    explicit Guid(std::string_view inText);

    bool IsNil() const;
    // Upper-case canonical text form.
    std::string ToString() const;

    friend bool operator==(const Guid& inA, const Guid& inB) { return inA.mBytes == inB.mBytes; }
    friend bool operator!=(const Guid& inA, const Guid& inB) { return !(inA == inB); }

    // False for a text that is not 8-4-4-4-12 hex digits.
    static bool Parse(std::string_view inText, Guid& outGuid);

private:
    std::array<std::uint8_t, 16> mBytes{};
};

// An interned, immutable string. Equal texts share one stored copy for the life of the
// process, so copies are cheap and comparison is a pointer comparison. Safe to create from
// any thread.
class ImmutableString
{
public:
    ImmutableString(); // the empty string
    explicit ImmutableString(std::string_view inText);
    ImmutableString(const char* inText) : ImmutableString(std::string_view(inText)) {}

    const std::string& str() const { return *mText; }
    const char* c_str() const { return mText->c_str(); }

    friend bool operator==(const ImmutableString& inA, const ImmutableString& inB)
    {
        return inA.mText == inB.mText;
    }
    friend bool operator!=(const ImmutableString& inA, const ImmutableString& inB)
    {
        return !(inA == inB);
    }
    friend bool operator<(const ImmutableString& inA, const ImmutableString& inB)
    {
        return *inA.mText < *inB.mText;
    }

private:
    const std::string* mText;
};
} // namespace vyrcore::utility

#pragma GCC visibility pop
