// The JSON forms of JsonForms.h.
#include "JsonForms.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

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
        std::string text;
        std::uint64_t large = 0;
        if (!inList.GetValue(inKey, value) && inList.GetKeptText(inKey, text))
        {
            // Above the signed range: a JSON number still; what no number holds, as its text.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), large);
            if (error == std::errc() && end == text.data() + text.size())
                result = {{"type", "integer"}, {"value", large}};
            else
                result = {{"type", "integer"}, {"value", text}};
        }
        else
            result = {{"type", value >= 0 && value <= 0xFFFFFFFFll ? "uint" : "integer"},
                      {"value", value}};
        break;
    }
    case ValueKind::kReal:
    {
        double value = 0;
        if (std::string text; !inList.GetValue(inKey, value) && inList.GetKeptText(inKey, text))
        {
            result = {{"type", "double"}, {"value", text}};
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
    case ValueKind::kArray:
    {
        std::vector<PropList> items;
        inList.GetArrayItems(inKey, items);
        nlohmann::json values = nlohmann::json::array();
        for (const PropList& item : items)
            values.push_back(*ValueToJson(item, ""));
        result = {{"type", "array"}, {"value", std::move(values)}};
        break;
    }
    // Data in base64 (the file's text without its line breaks), a date in ISO 8601 as the
    // file holds it.
    case ValueKind::kData:
    {
        std::string text;
        inList.GetKeptText(inKey, text);
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        result = {{"type", "data"}, {"value", text}};
        break;
    }
    case ValueKind::kDate:
    {
        std::string text;
        inList.GetKeptText(inKey, text);
        result = {{"type", "date"}, {"value", text}};
        break;
    }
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
