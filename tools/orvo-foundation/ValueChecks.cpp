// The value checks and conversions of ValueChecks.h.
#include "ValueChecks.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "Cli.h"
#include "vyrcore/string.h"

namespace orvotool
{
std::string U8(const UTF16String& inText)
{
    return vyrcore::string::UTF16ToUTF8(inText);
}
UTF16String U16(const std::string& inText)
{
    return vyrcore::string::UTF8ToUTF16(inText);
}

void CheckUTF8(const std::string& inWhat, const std::string& inText)
{
    if (!vyrcore::string::IsValidUTF8(inText))
        UsageError(inWhat + " is not valid UTF-8 text");
}

// Stops at the first bad text and names it by its position counted from 1, as the user typed them.
void CheckUTF8(const std::string& inWhat, const std::vector<std::string>& inTexts)
{
    for (std::size_t i = 0; i < inTexts.size(); ++i)
    {
        if (vyrcore::string::IsValidUTF8(inTexts[i]))
            continue;
        // Which one, shown with every byte that is not plain ASCII as \xNN.
        std::string shown;
        for (const char c : inTexts[i])
        {
            // Without the unsigned cast a byte such as 0xFF could be negative where char is
            // signed, and would then pass the < 0x20 test and print as ffffffff.
            const auto byte = static_cast<unsigned char>(c);
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            shown += byte < 0x20 || byte >= 0x7F ? std::string(code) : std::string(1, c);
        }
        UsageError(inWhat + " " + std::to_string(i + 1) + " ('" + shown +
                   "') is not valid UTF-8 text");
    }
}

void CheckExtension(const std::string& inWhat, const std::string& inExt)
{
    if (inExt.find('/') != std::string::npos)
        UsageError(inWhat + " must not hold '/': '" + inExt + "'");
    // An empty extension passes, hence the separate test: find_first_not_of gives npos for "" just
    // as it does for "..". Texts such as ".txt" and "tar.gz" pass too.
    if (!inExt.empty() && inExt.find_first_not_of('.') == std::string::npos)
        UsageError(inWhat + " must be more than dots: '" + inExt + "'");
}

void CheckNotBlank(const std::string& inWhat, const std::string& inText)
{
    // An empty text has no non-blank character either, so this one test covers both cases. Only
    // ASCII blanks count; a no-break space is taken as text.
    if (inText.find_first_not_of(" \t\n\r\v\f") == std::string::npos)
        UsageError(inWhat + " must not be empty or only blanks");
}

// Base 10 throughout, so leading zeros are harmless: "010" is 10. Signs, blanks and an empty text
// give nullopt.
std::optional<std::uint32_t> ParseDecimalUInt(const std::string& inText)
{
    if (inText.empty() || inText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(inText.data(), inText.data() + inText.size(), value);
    // With only digits left, this catches overflow: "4294967295" parses, "4294967296" is out of
    // range.
    if (error != std::errc() || end != inText.data() + inText.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseDecimalTime(const std::string& inText)
{
    // The index where digits must begin: 1 after a minus, otherwise 0. A size equal to it means
    // there are no digits, which rejects both "" and "-"; a leading '+' fails the digit search.
    const std::size_t digits = !inText.empty() && inText[0] == '-' ? 1 : 0;
    if (inText.size() == digits ||
        inText.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    std::int64_t value = 0;
    // The minus is parsed together with the digits, so the lowest 64-bit value,
    // -9223372036854775808, is accepted as well.
    const auto [end, error] = std::from_chars(inText.data(), inText.data() + inText.size(), value);
    if (error != std::errc() || end != inText.data() + inText.size())
        return std::nullopt;
    return value;
}

// Matching is exact and case-sensitive, so "True" gives nullopt. Callers must test the optional
// before its value, since a recognised "false" is an optional that holds false.
std::optional<bool> ParseBool(const std::string& inText)
{
    if (inText == "true" || inText == "1" || inText == "yes" || inText == "on")
        return true;
    if (inText == "false" || inText == "0" || inText == "no" || inText == "off")
        return false;
    return std::nullopt;
}

std::optional<double> ParseDouble(const std::string& inText)
{
    // Decimal notation only, as the other number parsers take it: an optional sign, digits
    // with one optional point, an optional exponent. No blanks, no "0x10", no "inf".
    static const std::regex kDecimal("[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?");
    if (!std::regex_match(inText, kDecimal))
        return std::nullopt;
    double value = 0;
    // from_chars takes a leading minus but no plus, so the plus is stepped over: "+1.5e3" is read
    // from the 1 and gives 1500. Reading inText[0] relies on the pattern having ruled out an empty
    // text.
    const char* begin = inText.data() + (inText[0] == '+' ? 1 : 0);
    const auto [end, error] =
        std::from_chars(begin, inText.data() + inText.size(), value, std::chars_format::general);
    // The pattern limits the form but not the size: "1e999" matches it and is turned away here as
    // out of range.
    if (error != std::errc() || end != inText.data() + inText.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace orvotool
