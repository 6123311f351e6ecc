// plistutil, the standard property-list tool of Debian's libplist-utils, run from a test to show
// that what the library saves is an ordinary property-list file (and that it reads one back).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvo::test
{
// The plistutil on PATH, or nothing when there is none.
std::optional<std::filesystem::path> FindPlistutil();

// Converts inFrom into inTo with plistutil, writing inFormat ("bin" or "xml"). A fatal failure
// of the test when plistutil is not on PATH or does not succeed.
void ConvertWithPlistutil(const std::filesystem::path& inFrom, const std::filesystem::path& inTo,
                          const std::string& inFormat);

// inXML to binary (inXML + ".bin") and back to XML (inXML + ".back.xml") with plistutil;
// returns the tool's XML file. Fails as ConvertWithPlistutil does.
std::filesystem::path RoundTripThroughPlistutil(const std::filesystem::path& inXML);
} // namespace orvo::test
