#include "vyrcore/utility.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include "vyrcore/debug.h"

namespace vyrcore::utility
{
namespace
{
int HexValue(char inChar)
{
    if (inChar >= '0' && inChar <= '9')
        return inChar - '0';
    if (inChar >= 'a' && inChar <= 'f')
        return inChar - 'a' + 10;
    if (inChar >= 'A' && inChar <= 'F')
        return inChar - 'A' + 10;
    return -1;
}
} // namespace

bool Guid::Parse(std::string_view inText, Guid& outGuid)
{
    if (inText.size() != 36)
        return false;
    Guid result;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < inText.size();)
    {
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (inText[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int high = HexValue(inText[i]);
        const int low = HexValue(inText[i + 1]);
        if (high < 0 || low < 0)
            return false;
        result.mBytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    outGuid = result;
    return true;
}

Guid::Guid(std::string_view inText)
{
    const bool parsed = Parse(inText, *this);
    VYR_ASSERT_MSG(parsed, "malformed GUID text");
}

bool Guid::IsNil() const
{
    for (auto b : mBytes)
        if (b != 0)
            return false;
    return true;
}

std::string Guid::ToString() const
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < mBytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(kDigits[mBytes[i] >> 4]);
        text.push_back(kDigits[mBytes[i] & 0xF]);
    }
    return text;
}

namespace
{
struct InternTable
{
    std::mutex mutex;
    // Node-based: the strings never move, so pointers to them stay valid.
    std::unordered_set<std::string> strings;
};

InternTable& Table()
{
    // Never destroyed: interned strings may be used by other statics during exit.
    static InternTable* sTable = new InternTable;
    return *sTable;
}

const std::string* Intern(std::string_view inText)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    return &*table.strings.emplace(inText).first;
}
} // namespace

ImmutableString::ImmutableString() : mText(Intern({})) {}
ImmutableString::ImmutableString(std::string_view inText) : mText(Intern(inText)) {}
} // namespace vyrcore::utility
