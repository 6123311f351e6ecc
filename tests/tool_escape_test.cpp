// The one escaping function, through which every text from outside reaches the terminal.
#include <gtest/gtest.h>

#include <string>

#include "Escape.h"

namespace
{
// Runs a table of texts through EscapeControls and compares each result byte for byte with the
// expected text, naming the row that fails by its description.
struct Case
{
    const char* what;
    std::string in;
    std::string out;
    // Rows that leave this out get false, and their line ends come back as the two characters \n
    // or \r.
    bool keepLineEnds = false;
};

const Case kCases[] = {
    {"plain text and letters of any script pass", "clip \xC3\xA9t\xC3\xA9 \xD9\x85", "clip \xC3\xA9t\xC3\xA9 \xD9\x85"},
    {"the escape character itself is doubled", "a\\b", "a\\\\b"},
    {"a terminal title sequence (OSC)", "\x1b]0;owned\x07name", "\\x1b]0;owned\\x07name"},
    {"colours (SGR)", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
    {"line ends, tabs, DEL", "a\nb\rc\td\x7f", "a\\nb\\rc\\td\\x7f"},
    {"a line end stays one where asked", "a\nb\x1b", "a\nb\\x1b", true},
    {"C1 controls as code points (U+009B, the one-byte CSI)", "x\xC2\x9B" "31m", "x\\u009b31m"},
    {"the bytes 80-9F inside other characters are no C1 controls", "\xE2\x82\xAC \xF0\x9F\x98\x80",
     "\xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"a byte that is not UTF-8 is shown, never passed on", "a\x9B" "b\xC3", "a\\x9bb\\xc3"},
    {"an overlong form of ESC is not UTF-8", "\xC0\x9B", "\\xc0\\x9b"},
    {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
    {"a right-to-left override", "txt.\xE2\x80\xAE" "4pm.exe", "txt.\\u202e4pm.exe"},
    {"bidirectional marks and isolates", "\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9",
     "\\u200e\\u200f\\u2066\\u2069"},
    {"zero-width joiners stay (scripts and emoji need them)", "\xE2\x80\x8C\xE2\x80\x8D",
     "\xE2\x80\x8C\xE2\x80\x8D"},
};

TEST(ToolEscape, EscapesWhatWouldDriveTheTerminalOrReorderTheText)
{
    for (const Case& c : kCases)
        EXPECT_EQ(orvo::encoding::EscapeControls(c.in, c.keepLineEnds), c.out) << c.what;
}
} // namespace
