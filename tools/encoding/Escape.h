// The one way of putting a text from outside (a file name, a log entry, a name read
// from a file, an argument echoed in an error) on a terminal or into a log, for every program
// here.
#pragma once

#include <string>

namespace orvo::encoding
{
// inText as it may reach a terminal or a log: every C0 control and DEL as an escape (\n, \t,
// \x1b ...), the C1 controls (U+0080 to U+009F, as code points: the bytes inside other
// characters are left alone), U+2028, U+2029 and the bidirectional controls as \uXXXX, a byte
// that is not UTF-8 as \xNN, and "\" as "\\". So a text from outside can neither start a
// line of its own, nor drive the terminal, nor make the text around it read in another order.
// With inKeepLineEnds a line feed stays one (for texts that span lines by design).
std::string EscapeControls(const std::string& inText, bool inKeepLineEnds = false);
} // namespace orvo::encoding
