// String conversions and helpers.
//
// Conversions between UTF-8 and UTF-16 go through ICU. Invalid input never leads to undefined
// behaviour: every ill-formed sequence (bad UTF-8 bytes, unpaired surrogates) becomes one
// U+FFFD REPLACEMENT CHARACTER in the output. Callers that must not lose data check the input
// first with IsValidUTF8 / IsValidUTF16.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::string
{
// Widens narrow text one code unit per byte (bytes 0x80..0xFF become U+0080..U+00FF).
UTF16String AsciiToUTF16(const char* inText, std::size_t inLength);
UTF16String AsciiToUTF16(std::string_view inText);

// The decimal digits of inValue, "-" first when it is negative: no grouping, no padding and no
// "+", whatever the process locale. Any integer type is taken as it is.
UTF16String DecimalString(std::int64_t inValue);
UTF16String DecimalString(std::uint64_t inValue);
template <std::integral Integer> UTF16String DecimalString(Integer inValue)
{
    if constexpr (std::is_signed_v<Integer>)
        return DecimalString(static_cast<std::int64_t>(inValue));
    else
        return DecimalString(static_cast<std::uint64_t>(inValue));
}

UTF16String UTF8ToUTF16(std::string_view inText);
UTF8String UTF16ToUTF8(std::u16string_view inText);

bool IsValidUTF8(std::string_view inText);
// False when the text holds an unpaired surrogate.
bool IsValidUTF16(std::u16string_view inText);

// Full Unicode lower-case mapping with ICU's root locale: the same input gives the same output
// on every machine, whatever the process locale. Supplementary-plane characters (surrogate
// pairs) are mapped too; unpaired surrogates pass through unchanged. The result can differ in
// length from the input (U+0130 maps to two code units). ICU is opened at the first call; where
// it cannot be opened, only the ASCII letters are lowered.
UTF16String ToLowerCase(const UTF16String& inText);

// Replaces each placeholder "@0" .. "@9" in inTemplate by the value of that index. Every
// occurrence of a placeholder is replaced, not only the first. Replacement is a single pass
// over the template: an "@1" that arrives inside a substituted value is left as it is. An "@"
// not followed by a digit is kept.
UTF16String ReplaceInString(const UTF16String& inTemplate, const UTF16String& in0 = {},
                            const UTF16String& in1 = {}, const UTF16String& in2 = {},
                            const UTF16String& in3 = {}, const UTF16String& in4 = {},
                            const UTF16String& in5 = {}, const UTF16String& in6 = {},
                            const UTF16String& in7 = {}, const UTF16String& in8 = {},
                            const UTF16String& in9 = {});
} // namespace vyrcore::string

namespace vyrcore
{
// A small output stream that composes UTF16String text. Numbers are written in the classic
// ("C") form whatever the process locale.
class UTF16StringStream
{
public:
    UTF16StringStream() = default;
    explicit UTF16StringStream(UTF16String inInitial) : mText(std::move(inInitial)) {}

    UTF16StringStream& operator<<(const UTF16String& inText);
    UTF16StringStream& operator<<(std::u16string_view inText);
    UTF16StringStream& operator<<(const char16_t* inText);
    UTF16StringStream& operator<<(char16_t inCodeUnit);
    UTF16StringStream& operator<<(int inValue);
    UTF16StringStream& operator<<(unsigned int inValue);
    UTF16StringStream& operator<<(long inValue);
    UTF16StringStream& operator<<(unsigned long inValue);
    UTF16StringStream& operator<<(long long inValue);
    UTF16StringStream& operator<<(unsigned long long inValue);
    UTF16StringStream& operator<<(double inValue);
    // Narrow text is not accepted implicitly: say whether it is ASCII or UTF-8.
    UTF16StringStream& operator<<(const char*) = delete;

    const UTF16String& str() const { return mText; }
    void str(UTF16String inText) { mText = std::move(inText); }
    void clear() { mText.clear(); }

private:
    UTF16String mText;
};
} // namespace vyrcore

#pragma GCC visibility pop
