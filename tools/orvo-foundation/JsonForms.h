// The JSON forms the commands share for property lists and their values, and the text shown
// for a value.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vyrcore/proplist.h"

namespace orvotool
{
// A property list as JSON: every value carries its type; sub-lists nest.
nlohmann::json PropListToJson(const vyrcore::proplist::PropList& inList);
// One value of a list as JSON ({"type": ..., "value": ...}); nullopt when the key is missing.
std::optional<nlohmann::json> ValueToJson(const vyrcore::proplist::PropList& inList,
                                          const std::string& inKey);
// The value part alone, as text for people.
std::string JsonValueToText(const nlohmann::json& inTyped);
} // namespace orvotool
