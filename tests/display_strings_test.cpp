// Counted phrases, item summaries and ingest-preset descriptions.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppUtils.h"
#include "TestSupport.h"

namespace
{
using orvo::test::U16;
using orvo::test::U8;
namespace StringUtils = Orvo::foundation::AppUtils::StringUtils;

// ---- GetStringForN

TEST(GetStringForN, ChoosesTheFormAndPutsInTheCount)
{
    struct Case
    {
        std::uint32_t n;
        const char* singular;
        const char* plural;
        bool formatSingular;
        const char* expected;
    };
    const Case kCases[] = {
        {0, "@0 file", "@0 files", true, "0 files"},
        {0, "@0 file", "@0 files", false, "0 files"},
        {1, "@0 file", "@0 files", true, "1 file"},
        // Without formatting, the singular comes back untouched, placeholder and all.
        {1, "@0 file", "@0 files", false, "@0 file"},
        {1, "one file", "@0 files", false, "one file"},
        {2, "@0 file", "@0 files", false, "2 files"},
        {2, "@0 file", "many files", true, "many files"},
        {10, "@0 file", "@0 files", true, "10 files"},
        {std::numeric_limits<std::uint32_t>::max(), "@0 file", "@0 files", true,
         "4294967295 files"},
        // The count lands wherever the phrase puts it.
        {7, "", "Dateien: @0", true, "Dateien: 7"},
        {3, "", "", true, ""},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.n) + " '" + c.plural + "'");
        EXPECT_EQ(
            U8(StringUtils::GetStringForN(c.n, U16(c.singular), U16(c.plural), c.formatSingular)),
            c.expected);
    }
}

TEST(GetStringForN, NonAsciiPhrasesKeepTheirCodeUnits)
{
    // A phrase outside the Basic Multilingual Plane goes through unchanged around the count.
    const vyrcore::UTF16String plural = u"@0 \U0001F4C1 fichiers é";
    EXPECT_EQ(StringUtils::GetStringForN(5, u"", plural, true), u"5 \U0001F4C1 fichiers é");
}

// ---- GetSummaryString

TEST(GetSummaryString, GroupsItemsInOrderOfFirstOccurrence)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> items;
        const char* expected;
    };
    const Case kCases[] = {
        {"nothing", {}, ""},
        {"one item", {"HEVC"}, "HEVC"},
        {"one item twice", {"HEVC", "HEVC"}, "HEVC(2)"},
        {"worked example", {"H.264", "HEVC", "H.264", "H.264", "AAC"}, "H.264(3), HEVC, AAC"},
        {"first occurrence decides", {"b", "a", "b"}, "b(2), a"},
        {"case matters", {"hevc", "HEVC", "hevc"}, "hevc(2), HEVC"},
        {"blanks matter", {"HEVC", "HEVC "}, "HEVC, HEVC "},
        {"repeated empty items", {"", ""}, "(2)"},
        {"one empty item", {""}, ""},
        {"empty then text", {"", "x"}, ", x"},
        {"text then empty", {"x", ""}, "x, "},
        {"count of ten or more", std::vector<std::string>(12, "AAC"), "AAC(12)"},
        // Fixed fragments in the items are left alone: no substitution inside an item.
        {"placeholders in items", {"@0", "@0", "(@0)"}, "@0(2), (@0)"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<vyrcore::UTF16String> items;
        for (const std::string& item : c.items)
            items.push_back(U16(item));
        EXPECT_EQ(U8(StringUtils::GetSummaryString(items)), c.expected);
    }
}

TEST(GetSummaryString, ComparesCodeUnitsWithoutNormalising)
{
    // "é" precomposed and "e" + combining acute look alike but are different items.
    const std::vector<vyrcore::UTF16String> items = {u"\u00e9", u"e\u0301", u"\u00e9"};
    EXPECT_EQ(StringUtils::GetSummaryString(items), u"\u00e9(2), e\u0301");
}

TEST(GetSummaryString, ManyDistinctItemsAreAllKept)
{
    std::vector<vyrcore::UTF16String> items;
    vyrcore::UTF16String expected;
    for (int i = 0; i < 300; ++i)
    {
        items.push_back(U16("item" + std::to_string(i)));
        expected += (i ? u", " : u"") + items.back();
    }
    items.push_back(u"item0");
    expected.replace(0, 5, u"item0(2)");
    EXPECT_EQ(StringUtils::GetSummaryString(items), expected);
}
} // namespace
