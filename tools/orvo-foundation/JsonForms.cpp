// The JSON forms of JsonForms.h.
#include "JsonForms.h"

#include <cmath>
#include <cstdint>

#include "ValueChecks.h"

namespace orvotool
{
using vyrcore::proplist::PropList;
using vyrcore::proplist::ValueKind;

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
        if (!inList.GetValue(inKey, value))
            result = {{"type", "integer"}, {"value", nullptr}};
        else
            result = {{"type", value >= 0 && value <= 0xFFFFFFFFll ? "uint" : "integer"},
                      {"value", value}};
        break;
    }
    case ValueKind::kReal:
    {
        double value = 0;
        if (!inList.GetValue(inKey, value))
        {
            result = {{"type", "double"}, {"value", nullptr}};
            break;
        }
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
    // Kept in the file as they are, without a typed form to show (so are an integer or a
    // real above, when the typed read refuses them).
    case ValueKind::kArray:
        result = {{"type", "array"}, {"value", nullptr}};
        break;
    case ValueKind::kData:
        result = {{"type", "data"}, {"value", nullptr}};
        break;
    case ValueKind::kDate:
        result = {{"type", "date"}, {"value", nullptr}};
        break;
    }
    return result;
}

nlohmann::json PropListToJson(const PropList& inList)
{
    nlohmann::json result = nlohmann::json::object();
    for (const auto& key : inList.Keys())
        result[key] = *ValueToJson(inList, key);
    return result;
}

std::string JsonValueToText(const nlohmann::json& inTyped)
{
    const auto& value = inTyped.at("value");
    return value.is_string() ? value.get<std::string>() : value.dump();
}
} // namespace orvotool
