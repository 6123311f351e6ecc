// The command line's values checked and converted once, before the library starts: UTF-8
// text, names, numbers and truth values, each with its usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vyrcore/Types.h"

namespace orvotool
{
using vyrcore::UTF16String;

// UTF-8 and the library's UTF-16, both ways.
std::string U8(const UTF16String& inText);
UTF16String U16(const std::string& inText);

// A usage error naming inWhat unless inText is valid UTF-8. The library holds paths and names
// as UTF-16: bytes that are not UTF-8 cannot reach it unchanged, and a changed path would name
// another file.
void CheckUTF8(const std::string& inWhat, const std::string& inText);
void CheckUTF8(const std::string& inWhat, const std::vector<std::string>& inTexts);
// A usage error unless inExt can be an output extension: empty (none), or a name part that is
// not only dots and holds no "/".
void CheckExtension(const std::string& inWhat, const std::string& inExt);
// A usage error when inText is empty or only blanks.
void CheckNotBlank(const std::string& inWhat, const std::string& inText);
// Plain decimal digits only (no sign, blank or base prefix); nullopt when the text is not one
// or the number does not fit.
std::optional<std::uint32_t> ParseDecimalUInt(const std::string& inText);
// An optional "-" and decimal digits that fit 64 bits; nullopt otherwise.
std::optional<std::int64_t> ParseDecimalTime(const std::string& inText);
// true/false, 1/0, yes/no, on/off.
std::optional<bool> ParseBool(const std::string& inText);
// A finite number in decimal notation: an optional sign, digits with an optional point and
// exponent; no blanks, base prefix, "inf" or "nan".
std::optional<double> ParseDouble(const std::string& inText);
} // namespace orvotool
