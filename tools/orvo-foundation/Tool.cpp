/*
 * Prints a command's result as JSON or plain text, and turns property lists into typed JSON and
 * those typed values into text. ValueToJson wraps one value as an object with "type" and "value";
 * PropListToJson does so for every key, and the two call each other to descend into nested lists.
 * JsonValueToText reads that same wrapped shape. ParseWhere stands apart: it turns a
 * comma-separated list of destinations into a bit mask.
 */
#include "Tool.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "vyrcore/string.h"

namespace orvotool
{
using vyrcore::proplist::PropList;
using vyrcore::proplist::ValueKind;

std::string U8(const UTF16String& inText)
{
    return vyrcore::string::UTF16ToUTF8(inText);
}
UTF16String U16(const std::string& inText)
{
    return vyrcore::string::UTF8ToUTF16(inText);
}

// Just one of the two forms is printed. dump throws on a string that is not valid UTF-8, so texts
// from the command line have to be checked before they reach the document. Text gets a closing
// newline only if it lacks one, and an empty text prints nothing at all.
void Output::Emit(const nlohmann::json& inDocument, const std::string& inText) const
{
    if (json)
        std::cout << inDocument.dump(2) << "\n";
    else
    {
        std::cout << inText;
        if (!inText.empty() && inText.back() != '\n')
            std::cout << "\n";
    }
}

// A key the list does not hold gives nullopt, which differs from a key that holds an empty string
// or list.
std::optional<nlohmann::json> ValueToJson(const PropList& inList, const std::string& inKey)
{
    const auto kind = inList.Kind(inKey);
    if (!kind)
        return std::nullopt;
    nlohmann::json result;
    switch (*kind)
    {
    case ValueKind::kBool:
    {
        bool value = false;
        inList.GetValue(inKey, value);
        result = {{"type", "bool"}, {"value", value}};
        break;
    }
    case ValueKind::kInteger:
    {
        std::int64_t value = 0;
        inList.GetValue(inKey, value);
        // The type name follows the value's range: 0 and 4294967295 are "uint", while -1 and
        // 4294967296 are "integer".
        result = {{"type", value >= 0 && value <= 0xFFFFFFFFll ? "uint" : "integer"},
                  {"value", value}};
        break;
    }
    case ValueKind::kReal:
    {
        double value = 0;
        inList.GetValue(inKey, value);
        // JSON has no infinities or NaN: those travel as text.
        if (std::isfinite(value))
            result = {{"type", "double"}, {"value", value}};
        else
            result = {{"type", "double"},
                      {"value", std::isnan(value) ? "nan"
                                : value > 0       ? "inf"
                                                  : "-inf"}};
        break;
    }
    case ValueKind::kString:
    {
        UTF16String value;
        inList.GetValue(inKey, value);
        result = {{"type", "string"}, {"value", U8(value)}};
        break;
    }
    case ValueKind::kList:
        result = {{"type", "list"}, {"value", PropListToJson(*inList.GetSubList(inKey))}};
        break;
    }
    return result;
}

nlohmann::json PropListToJson(const PropList& inList)
{
    // Starting from object() makes an empty list come out as {} and not as null. The JSON object
    // sorts its keys, so the output does not keep the order of Keys().
    nlohmann::json result = nlohmann::json::object();
    for (const auto& key : inList.Keys())
        result[key] = *ValueToJson(inList, key);
    return result;
}

// Strings come back without quotes, and so do the "nan" and "inf" of a non-finite double; anything
// else is compact JSON on one line. at throws if "type" or "value" is missing.
std::string JsonValueToText(const nlohmann::json& inTyped)
{
    const auto& value = inTyped.at("value");
    if (value.is_string())
        return value.get<std::string>();
    if (inTyped.at("type") == "list")
        return value.dump();
    return value.dump();
}

// Bits are OR-ed together, so order and repeats do not matter: "log,error" gives 1 | 4 = 5. An
// empty part, as in "log,,error", is refused as an unknown name.
std::uint32_t ParseWhere(const std::string& inList)
{
    std::uint32_t where = 0;
    std::stringstream parts(inList);
    std::string part;
    while (std::getline(parts, part, ','))
    {
        if (part == "log")
            where |= 1;
        else if (part == "trace")
            where |= 2;
        else if (part == "error")
            where |= 4;
        else
            UsageError("--where takes a comma-separated list of log, error and trace, not '" +
                       part + "'");
    }
    // Reached with an empty list, where the loop never runs; any accepted name has set a bit.
    if (where == 0)
        UsageError("--where names no destination; give log, error and/or trace");
    return where;
}
} // namespace orvotool
