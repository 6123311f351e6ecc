// Basic string types shared by every library of the platform.
#pragma once

#include <string>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore
{
// Text of 16-bit code units (UTF-16). All user-visible text, paths and file names.
using UTF16String = std::u16string;
// Byte string holding UTF-8. Keys of property lists and other programmatic names.
using UTF8String = std::string;
} // namespace vyrcore

#pragma GCC visibility pop
