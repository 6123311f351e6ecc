// The commands of orvo-foundation. Each receives options that the command line has already
// checked, so whatever it finds wrong from here on is a failure of the work (exit status 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tool.h"

namespace orvotool
{
void RunVersion(const Output& inOut);

void RunPrefsPath(const Output& inOut);
void RunPrefsList(const Output& inOut);
void RunPrefsGet(const Output& inOut, const std::string& inKey);
// inType is one of bool, uint, double, string; inValue has been checked against it.
void RunPrefsSet(const Output& inOut, const std::string& inKey, const std::string& inType,
                 const std::string& inValue);
void RunPrefsReset(const Output& inOut, bool inConfirmed);

void RunUserGet(const Output& inOut);
void RunUserSet(const Output& inOut, const std::string& inName, const std::string& inLastLogin);

void RunLogPath(const Output& inOut);
void RunLogShow(const Output& inOut, bool inErrorLog);
void RunLogWrite(const Output& inOut, const std::string& inText, bool inTimestamp,
                 std::optional<std::int64_t> inTime, std::uint32_t inWhere);
enum class LogBlock
{
    kHeader,
    kFooter,
    kSeparator,
};
void RunLogBlock(const Output& inOut, LogBlock inBlock, std::uint32_t inWhere);
void RunLogClear(const Output& inOut, bool inErrorLog);

struct NameOptions
{
    std::string source;
    std::string ext;
    std::vector<std::string> otherExts;
    std::string folder;
    std::string title;
    std::vector<std::string> otherPaths;
    std::vector<std::string> reserve;
};
void RunName(const Output& inOut, const NameOptions& inOptions);
void RunPresetName(const Output& inOut, const std::string& inPath, const std::string& inPreset,
                   bool inNoExtension, bool inIngest);
void RunBaseName(const Output& inOut, const std::string& inPath, const std::string& inPreset);

void RunCount(const Output& inOut, std::uint32_t inN, const std::string& inSingular,
              const std::string& inPlural, bool inFormatSingular);
void RunSummary(const Output& inOut, const std::vector<std::string>& inItems);

struct QueueOptions
{
    std::vector<std::string> sources;
    std::string ext = "mp4";
    std::string preset = "Web";
    std::string folder;
};
// The main job; returns the exit status.
int RunQueue(const QueueOptions& inOptions);

// Plain decimal digits only (no sign, blank or base prefix); false when the text is not one
// or the number does not fit.
bool ParseDecimalUInt(const std::string& inText, std::uint32_t& outValue);
// An optional "-" and decimal digits that fit 64 bits; nullopt otherwise.
std::optional<std::int64_t> ParseDecimalTime(const std::string& inText);
// A usage error unless inSource is (or links to) a regular file.
void CheckRegularFile(const std::string& inSource);
// Checks that inValue reads as inType (bool, uint, double, string); a usage error otherwise.
void CheckPrefValue(const std::string& inType, const std::string& inValue);
// Checks that inName can be a user name: one plain folder name, or empty for no user.
void CheckUserName(const std::string& inName);
} // namespace orvotool
