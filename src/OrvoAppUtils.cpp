// Application utilities: output file names, reserved names, preset names in paths, display
// strings and the shared drawing surface.
#include "AppUtils.h"

// ==== Output file names and reserved names ====

// ==== Preset name in output paths ====

// ==== Count and summary strings ====
#include <charconv>
#include <cstddef>

#include "vyrcore/string.h"

namespace Orvo::foundation::AppUtils::StringUtils
{
namespace
{
// The one place where a count enters a text: its decimal digits replace "@0" in inTemplate.
UTF16String SubstituteCount(const UTF16String& inTemplate, std::uint32_t inCount)
{
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), inCount);
    (void)error; // ten digits always fit
    const UTF16String countText =
        vyrcore::string::AsciiToUTF16(digits, static_cast<std::size_t>(end - digits));
    return vyrcore::string::ReplaceInString(inTemplate, countText);
}

struct SummaryEntry
{
    std::uint32_t count = 1;
    UTF16String text;
};
} // namespace

UTF16String GetStringForN(std::uint32_t inN, const UTF16String& inSingular,
                          const UTF16String& inPlural, bool inFormatSingular)
{
    if (inN == 1)
        return inFormatSingular ? SubstituteCount(inSingular, inN) : inSingular;
    return SubstituteCount(inPlural, inN);
}

UTF16String GetSummaryString(std::vector<UTF16String> inItems)
{
    // A plain list in order of first occurrence; the number of distinct items shown to a user
    // is small, so a linear search beats keeping an index beside it.
    std::vector<SummaryEntry> entries;
    for (UTF16String& item : inItems)
    {
        auto found = entries.begin();
        while (found != entries.end() && found->text != item)
            ++found;
        if (found != entries.end())
            ++found->count;
        else
            entries.push_back({1, std::move(item)});
    }

    UTF16String result;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (i != 0)
            result += u", ";
        result += entries[i].text;
        if (entries[i].count >= 2)
            result += SubstituteCount(u"(@0)", entries[i].count);
    }
    return result;
}
} // namespace Orvo::foundation::AppUtils::StringUtils

// ==== Ingest preset descriptions ====

// ==== Shared drawing surface ====
