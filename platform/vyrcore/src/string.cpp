#include "vyrcore/string.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdio>

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace vyrcore::string
{
UTF16String AsciiToUTF16(const char* inText, std::size_t inLength)
{
    UTF16String result;
    result.reserve(inLength);
    for (std::size_t i = 0; i < inLength; ++i)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(inText[i])));
    return result;
}

UTF16String AsciiToUTF16(std::string_view inText)
{
    return AsciiToUTF16(inText.data(), inText.size());
}

namespace
{
template <class T> UTF16String FormatInteger(T inValue)
{
    char buffer[24]; // 20 digits and a sign hold every 64-bit value
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, inValue);
    (void)ec;
    return AsciiToUTF16(buffer, static_cast<std::size_t>(end - buffer));
}
} // namespace

UTF16String DecimalString(std::int64_t inValue)
{
    return FormatInteger(inValue);
}

UTF16String DecimalString(std::uint64_t inValue)
{
    return FormatInteger(inValue);
}

namespace
{
// Marks an ill-formed sequence in a walk: not a code point.
constexpr UChar32 kIllFormed = -1;

// Calls inVisit(UChar32) with each code point of inText in order, and with kIllFormed once for
// each ill-formed sequence (overlong forms, surrogates, truncated sequences: whatever U8_NEXT
// rejects), until inVisit returns false. True when the walk reached the end.
template <class Visit> bool WalkUTF8(std::string_view inText, Visit&& inVisit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(inText.data());
    const int32_t length = static_cast<int32_t>(inText.size());
    int32_t i = 0;
    while (i < length)
    {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (!inVisit(c < 0 ? kIllFormed : c))
            return false;
    }
    return true;
}

// The same walk over UTF-16: an unpaired surrogate is the ill-formed sequence.
template <class Visit> bool WalkUTF16(std::u16string_view inText, Visit&& inVisit)
{
    const auto* units = reinterpret_cast<const UChar*>(inText.data());
    const int32_t length = static_cast<int32_t>(inText.size());
    int32_t i = 0;
    while (i < length)
    {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (!inVisit(U_IS_SURROGATE(c) ? kIllFormed : c))
            return false;
    }
    return true;
}

constexpr UChar32 ReplaceIllFormed(UChar32 inCodePoint)
{
    return inCodePoint == kIllFormed ? 0xFFFD : inCodePoint;
}
} // namespace

UTF16String UTF8ToUTF16(std::string_view inText)
{
    UTF16String result;
    result.reserve(inText.size());
    WalkUTF8(inText,
             [&result](UChar32 inCodePoint)
             {
                 const UChar32 c = ReplaceIllFormed(inCodePoint);
                 if (c <= 0xFFFF)
                     result.push_back(static_cast<char16_t>(c));
                 else
                 {
                     result.push_back(static_cast<char16_t>(U16_LEAD(c)));
                     result.push_back(static_cast<char16_t>(U16_TRAIL(c)));
                 }
                 return true;
             });
    return result;
}

UTF8String UTF16ToUTF8(std::u16string_view inText)
{
    UTF8String result;
    result.reserve(inText.size());
    WalkUTF16(inText,
              [&result](UChar32 inCodePoint)
              {
                  uint8_t buffer[4];
                  int32_t n = 0;
                  UBool error = false;
                  U8_APPEND(buffer, n, 4, ReplaceIllFormed(inCodePoint), error);
                  (void)error; // cannot fail: four bytes hold every code point
                  result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
                  return true;
              });
    return result;
}

bool IsValidUTF8(std::string_view inText)
{
    return WalkUTF8(inText, [](UChar32 inCodePoint) { return inCodePoint != kIllFormed; });
}

bool IsValidUTF16(std::u16string_view inText)
{
    return WalkUTF16(inText, [](UChar32 inCodePoint) { return inCodePoint != kIllFormed; });
}

namespace
{
#define VYR_ICU_NAME_TEXT(inName) #inName
#define VYR_ICU_NAME(inName) VYR_ICU_NAME_TEXT(inName)

// ICU's common library is opened when a text is first lowered (dlopen), not when a program
// starts: most programs never lower a text, and ICU's two libraries are a large part of a
// start's mapping and relocation. Its functions carry the version in their names
// (u_strToLower_72), which the header's renaming macro spells for us. Null when ICU cannot be
// opened.
decltype(&::u_strToLower) IcuToLower()
{
    static const auto sToLower = []() -> decltype(&::u_strToLower)
    {
        void* handle = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        return reinterpret_cast<decltype(&::u_strToLower)>(
            dlsym(handle, VYR_ICU_NAME(u_strToLower)));
    }();
    return sToLower;
}
#undef VYR_ICU_NAME
#undef VYR_ICU_NAME_TEXT

// Without ICU only ASCII letters are lowered.
UTF16String AsciiToLower(const UTF16String& inText)
{
    UTF16String result(inText);
    for (char16_t& c : result)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return result;
}
} // namespace

UTF16String ToLowerCase(const UTF16String& inText)
{
    if (inText.empty())
        return {};
    const auto toLower = IcuToLower();
    if (toLower == nullptr)
        return AsciiToLower(inText);
    // The root locale ("") gives the language-neutral mapping, independent of the process
    // locale; the result can be longer than the input.
    UErrorCode status = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(inText.data());
    const int32_t srcLength = static_cast<int32_t>(inText.size());
    UTF16String result(inText.size() + 8, u'\0');
    int32_t length = toLower(reinterpret_cast<UChar*>(result.data()),
                             static_cast<int32_t>(result.size()), src, srcLength, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        status = U_ZERO_ERROR;
        result.assign(static_cast<std::size_t>(length), u'\0');
        length =
            toLower(reinterpret_cast<UChar*>(result.data()), length, src, srcLength, "", &status);
    }
    if (U_FAILURE(status))
        return inText;
    result.resize(static_cast<std::size_t>(length));
    return result;
}

UTF16String ReplaceInString(const UTF16String& inTemplate, const UTF16String& in0,
                            const UTF16String& in1, const UTF16String& in2, const UTF16String& in3,
                            const UTF16String& in4, const UTF16String& in5, const UTF16String& in6,
                            const UTF16String& in7, const UTF16String& in8, const UTF16String& in9)
{
    const UTF16String* values[10] = {&in0, &in1, &in2, &in3, &in4, &in5, &in6, &in7, &in8, &in9};
    UTF16String result;
    result.reserve(inTemplate.size());
    for (std::size_t i = 0; i < inTemplate.size(); ++i)
    {
        const char16_t c = inTemplate[i];
        if (c == u'@' && i + 1 < inTemplate.size() && inTemplate[i + 1] >= u'0' &&
            inTemplate[i + 1] <= u'9')
        {
            result += *values[inTemplate[i + 1] - u'0'];
            ++i;
        }
        else
            result.push_back(c);
    }
    return result;
}
} // namespace vyrcore::string

namespace vyrcore
{
UTF16StringStream& UTF16StringStream::operator<<(const UTF16String& inText)
{
    mText += inText;
    return *this;
}
UTF16StringStream& UTF16StringStream::operator<<(std::u16string_view inText)
{
    mText += inText;
    return *this;
}
UTF16StringStream& UTF16StringStream::operator<<(const char16_t* inText)
{
    if (inText != nullptr)
        mText += inText;
    return *this;
}
UTF16StringStream& UTF16StringStream::operator<<(char16_t inCodeUnit)
{
    mText.push_back(inCodeUnit);
    return *this;
}
UTF16StringStream& UTF16StringStream::operator<<(int inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(unsigned int inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(long inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(unsigned long inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(long long inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(unsigned long long inValue)
{
    return *this << string::DecimalString(inValue);
}
UTF16StringStream& UTF16StringStream::operator<<(double inValue)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, inValue);
    (void)ec;
    return *this << string::AsciiToUTF16(buffer, static_cast<std::size_t>(end - buffer));
}
} // namespace vyrcore
