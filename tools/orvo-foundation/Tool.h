// Shared pieces of the orvo-foundation tool: errors with their exit status, output in text or
// JSON, and the library session that every command that touches the library runs inside.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyrcore/Types.h"
#include "vyrcore/proplist.h"

namespace orvotool
{
using vyrcore::UTF16String;

// Exit statuses: 0 success, 1 a failure of the work itself (a key that is not there, a file
// that could not be read or written), 2 a usage error (found before the library starts).
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A failure that ends the command with one line on standard error.
class ToolError : public std::runtime_error
{
public:
    ToolError(int inStatus, const std::string& inMessage)
        : std::runtime_error(inMessage), mStatus(inStatus)
    {
    }
    int Status() const { return mStatus; }

private:
    int mStatus;
};

[[noreturn]] inline void Fail(const std::string& inMessage)
{
    throw ToolError(kExitFailure, inMessage);
}
[[noreturn]] inline void UsageError(const std::string& inMessage)
{
    throw ToolError(kExitUsage, inMessage);
}

std::string U8(const UTF16String& inText);
UTF16String U16(const std::string& inText);

// Prints either the text for people or the JSON document for scripts.
struct Output
{
    bool json = false;
    void Emit(const nlohmann::json& inDocument, const std::string& inText) const;
};

// Starts the library as the application does (core-library set-up, then the shared services)
// and stops it again on destruction, which saves the preferences when they changed.
class LibrarySession
{
public:
    LibrarySession();
    ~LibrarySession();
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;
};

// A property list as JSON: every value carries its type; sub-lists nest.
nlohmann::json PropListToJson(const vyrcore::proplist::PropList& inList);
// One value of a list as JSON ({"type": ..., "value": ...}); nullopt when the key is missing.
std::optional<nlohmann::json> ValueToJson(const vyrcore::proplist::PropList& inList,
                                          const std::string& inKey);
// The value part alone, as text for people.
std::string JsonValueToText(const nlohmann::json& inTyped);

// The log destinations named by a list like "log,error,trace"; a usage error for anything else.
std::uint32_t ParseWhere(const std::string& inList);
} // namespace orvotool
