// Helpers for the tests that read the encoding log's files back.
#pragma once

#include <cstddef>
#include <string>

namespace orvo::test
{
// True when inText holds a stamp of the form "06/01/2024 03:04:05 PM" at inAt.
inline bool IsStamp(const std::string& inText, std::size_t inAt)
{
    static const char kForm[] = "NN/NN/NNNN NN:NN:NN XM";
    if (inText.size() < inAt + 22)
        return false;
    for (std::size_t i = 0; i < 22; ++i)
    {
        const char c = inText[inAt + i];
        const bool ok = kForm[i] == 'N'   ? (c >= '0' && c <= '9')
                        : kForm[i] == 'X' ? (c == 'A' || c == 'P')
                                          : c == kForm[i];
        if (!ok)
            return false;
    }
    return true;
}
} // namespace orvo::test
