// The core library's string helpers: conversions, lower-casing, placeholders, the stream.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

#include "vyrcore/string.h"

using namespace vyrcore;

TEST(VyrcoreString, AsciiToUTF16WidensEachByte)
{
    const char bytes[] = {'a', '\0', 'z', '\x80', '\xff'};
    EXPECT_EQ(string::AsciiToUTF16(bytes, sizeof bytes), (UTF16String{u'a', 0, u'z', 0x80, 0xff}));
    EXPECT_EQ(string::AsciiToUTF16("06/01/2024"), u"06/01/2024");
}

TEST(VyrcoreString, UTF8AndUTF16RoundTrip)
{
    const UTF16String text = u"caf\u00e9 \u03a9 \u0416 \U0001F600 \u4e2d";
    EXPECT_EQ(string::UTF16ToUTF8(text),
              "caf\xc3\xa9 \xce\xa9 \xd0\x96 \xf0\x9f\x98\x80 \xe4\xb8\xad");
    EXPECT_EQ(string::UTF8ToUTF16(string::UTF16ToUTF8(text)), text);
}

TEST(VyrcoreString, IllFormedInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        UTF16String utf16;
    };
    const Case kCases[] = {
        {"a\xff"
         "b",
         u"a\ufffdb"},                           // a byte that never starts a sequence
        {"\xc3", u"\ufffd"},                     // truncated sequence
        {"\xc0\xaf", u"\ufffd\ufffd"},           // overlong form
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"}, // an encoded surrogate
    };
    for (const auto& c : kCases)
    {
        EXPECT_FALSE(string::IsValidUTF8(c.utf8));
        EXPECT_EQ(string::UTF8ToUTF16(c.utf8), c.utf16) << c.utf8;
    }
    const UTF16String lone = {u'x', 0xd800, u'y', 0xdc00};
    EXPECT_FALSE(string::IsValidUTF16(lone));
    EXPECT_EQ(string::UTF16ToUTF8(lone), "x\xef\xbf\xbdy\xef\xbf\xbd");
    EXPECT_TRUE(string::IsValidUTF16(u"\U0001F600"));
}

TEST(VyrcoreString, ToLowerCaseIsUnicodeAndLocaleIndependent)
{
    struct Case
    {
        UTF16String in, out;
    };
    const Case kCases[] = {
        {u"ABC xyz 123", u"abc xyz 123"},
        {u"\u00c9T\u00c9 \u00d8", u"\u00e9t\u00e9 \u00f8"},           // Latin-1
        {u"\u0391\u0392\u0393 \u03a3", u"\u03b1\u03b2\u03b3 \u03c3"}, // Greek
        {u"\u041c\u041e\u0421\u041a\u0412\u0410", u"\u043c\u043e\u0441\u043a\u0432\u0430"},
        {u"\U00010400", u"\U00010428"}, // Deseret, outside the basic plane (a surrogate pair)
        {u"I", u"i"},                   // not the Turkish dotless i, whatever the locale
        {u"\u0130", u"i\u0307"},        // one code unit becomes two
    };
    std::setlocale(LC_ALL, "tr_TR.UTF-8"); // has no effect on the result, present or not
    for (const auto& c : kCases)
        EXPECT_EQ(string::ToLowerCase(c.in), c.out);
    std::setlocale(LC_ALL, "C");
    const UTF16String lone = {u'A', 0xd800};
    EXPECT_EQ(string::ToLowerCase(lone), (UTF16String{u'a', 0xd800}));
}

TEST(VyrcoreString, ReplaceInStringReplacesEveryPlaceholderOnce)
{
    struct Case
    {
        UTF16String tmpl, expected;
    };
    const Case kCases[] = {
        {u"@0 files", u"3 files"},
        {u"@0 and @0", u"3 and 3"},   // every occurrence
        {u"@1/@0", u"x/3"},           // by index, any order
        {u"@2@9", u""},               // values not given are empty
        {u"a@ b @x @", u"a@ b @x @"}, // "@" without a digit stays
        {u"@0@1", u"3x"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(string::ReplaceInString(c.tmpl, u"3", u"x"), c.expected);
    // A placeholder that arrives inside a value is not expanded again.
    EXPECT_EQ(string::ReplaceInString(u"@0", u"@1", u"no"), u"@1");
}

TEST(VyrcoreString, StreamComposesTextAndNumbers)
{
    UTF16StringStream stream;
    stream << u"n=" << 42 << u' ' << -7L << u' ' << 4294967295u << u' ' << 2.5 << UTF16String(u"!");
    EXPECT_EQ(stream.str(), u"n=42 -7 4294967295 2.5!");
}

TEST(VyrcoreString, DecimalStringWritesEveryIntegerTypeToItsEnds)
{
    EXPECT_EQ(string::DecimalString(std::numeric_limits<std::int64_t>::min()),
              u"-9223372036854775808");
    EXPECT_EQ(string::DecimalString(std::numeric_limits<std::uint64_t>::max()),
              u"18446744073709551615");
    EXPECT_EQ(string::DecimalString(std::numeric_limits<std::uint32_t>::max()), u"4294967295");
    EXPECT_EQ(string::DecimalString(std::int8_t{-128}), u"-128");
    EXPECT_EQ(string::DecimalString(0u), u"0");
}
