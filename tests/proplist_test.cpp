// The core library's property lists: the in-memory list, its XML files, atomic saves, and
// files exchanged with a standard property-list tool (plistutil).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "PlistutilSupport.h"
#include "TestSupport.h"
#include "proplist_impl.h" // to look at a removed value's storage
#include "vyrcore/filesupport.h"
#include "vyrcore/proplist.h"

using namespace vyrcore;
using namespace vyrcore::proplist;
using filesupport::dir_exception;
using filesupport::file_exception;
using orvo::test::MakeTempDir;
using orvo::test::ReadFileBytes;
using orvo::test::RoundTripThroughPlistutil;
using orvo::test::U16;
using orvo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace
{
// Infinity compares equal to itself, so it can sit in the lists that tests compare as a whole,
// unlike a NaN, which is read back and tested on its own.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Strings that XML carries only with care; each must come back exactly.
const std::vector<UTF16String>& HardStrings()
{
    // Built once and returned by reference. The position of a string matters: entry i is stored
    // under the key "hard i", and the equality test relies on entry 0 being the empty string when
    // it swaps "hard 0" for an empty list.
    static const std::vector<UTF16String> kStrings = {
        u"",
        u"a\rb",     // a lone carriage return
        u"a\r\nb\r", // CR LF, and a CR at the end
        u"\r",
        u"\tcol\tcol\n\nline\n", // tab and line feeds
        u"   ",                  // whitespace only
        u" \n\t ",
        u"  padded  ",
        u"&<>\"' ]]> &amp; &#13; <![CDATA[x]]> <!-- c -->",
        u"\u00e9t\u00e9 \u0391\u03b2\u03b3 \u0416\u0438 \u65e5\u672c\u8a9e \u2028",
        u"\U0001F600 \U0010FFFF", // surrogate pairs, the last code point
        u"\uFFFD \uFFFC \uFDD0 \u007F \u0085 \uE000",
    };
    return kStrings;
}

// A list with every kind, the integer and real limits, special reals, nesting and non-ASCII
// keys and values. NaN is left out: it never compares equal (tests check it separately).
PropList MakeSample()
{
    // A new list is built on each call, so a test can change its own sample and still call again
    // for an untouched one to compare with.
    PropList list;
    list.SetValue("true", true);
    list.SetValue("false", false);
    list.SetValue("int64 min", std::numeric_limits<std::int64_t>::min());
    list.SetValue("int64 max", std::numeric_limits<std::int64_t>::max());
    list.SetValue("int32 min", std::numeric_limits<std::int32_t>::min());
    list.SetValue("uint32 max", std::numeric_limits<std::uint32_t>::max());
    list.SetValue("zero", std::int32_t{0});
    list.SetValue("minus one", std::int64_t{-1});
    list.SetValue("double max", std::numeric_limits<double>::max());
    list.SetValue("double lowest", std::numeric_limits<double>::lowest());
    list.SetValue("double min", std::numeric_limits<double>::min());
    list.SetValue("denormal", std::numeric_limits<double>::denorm_min());
    list.SetValue("tenth", 0.1);
    list.SetValue("third", 1.0 / 3.0);
    list.SetValue("whole real", 42.0);
    list.SetValue("+inf", kInf);
    list.SetValue("-inf", -kInf);
    list.SetValue("cl\u00e9 \u65e5\u672c \U0001F511", UTF16String(u"non-ASCII key"));
    list.SetValue("key with <&> and \r", UTF16String(u"markup in a key"));
    // The empty string is a valid key and must come through a save and a load like any other key.
    list.SetValue("", UTF16String(u"empty key"));
    // Each write is checked here because the sample also serves as the expected list. A string
    // refused by SetValue would be absent from both sides of a later comparison, which would then
    // pass without having tested that string.
    for (std::size_t i = 0; i < HardStrings().size(); ++i)
        EXPECT_TRUE(list.SetValue("hard " + std::to_string(i), HardStrings()[i])) << i;
    // The returned pointers lead to the lists held inside their parents, so writing through them
    // fills the sample itself: outer holds middle, and middle holds "inner" with a value and
    // "empty" with none. The empty one is there because a list without entries must also survive a
    // round trip.
    PropList* outer = list.GetOrCreateSubList("outer");
    outer->SetValue("level", std::int32_t{1});
    PropList* middle = outer->GetOrCreateSubList("middle");
    middle->SetValue("level", 2.5);
    middle->GetOrCreateSubList("inner")->SetValue("deepest", UTF16String(u"\u00fcber"));
    middle->GetOrCreateSubList("empty");
    return list;
}

// Puts the file in a folder made for this call, so saves from different calls do not meet. The
// path goes to the library as UTF-16, and an error raised by the save leaves this function and
// fails the calling test.
fs::path SaveToTemp(const PropList& inList, const std::string& inName = "list.xml")
{
    const fs::path path = MakeTempDir() / inName;
    utils::SavePropList(U16(path.string()), inList);
    return path;
}

// Reads into a new list with the replace flag set; a file that cannot be read or parsed raises, so
// a returned list means the load succeeded.
PropList LoadFile(const fs::path& inPath)
{
    PropList list;
    utils::LoadPropList(U16(inPath.string()), list, true);
    return list;
}

// Names are sorted because a directory iterator gives them in no set order, and the tests compare
// the result with fixed lists. The listing includes hidden files, so a temporary file left by a
// save shows up as one name too many. Folders inside are named but not entered.
std::vector<std::string> ListFolder(const fs::path& inFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(inFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The content is pasted in as it is, with no escaping, so that callers can pass broken markup and
// invalid bytes as well as good entries. There is no document type line, and none is needed for a
// load.
std::string Plist(const std::string& inDictContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" +
           inDictContent + "</dict>\n</plist>\n";
}
} // namespace

// ---- the list in memory ----

TEST(PropList, SavedListLoadsBackWithEveryKindAndValue)
{
    // The NaN and the minus zero are added for this test only. They are read back one at a time,
    // then removed, so that what is left can be compared with an unchanged sample.
    PropList sample = MakeSample();
    sample.SetValue("nan", std::nan(""));
    sample.SetValue("minus zero", -0.0);
    const fs::path path = SaveToTemp(sample);

    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""),
              std::string::npos);
    // A raw carriage return would read back as a line feed.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);

    PropList loaded = LoadFile(path);
    // The starting values are ones the checks below reject: 0 is not a NaN and 1 has no sign bit,
    // so a read that returned true without writing its output would be noticed. The sign bit is
    // tested because -0.0 == 0.0 holds in floating point.
    double nan = 0, minusZero = 1;
    ASSERT_TRUE(loaded.GetValue("nan", nan));
    EXPECT_TRUE(std::isnan(nan));
    ASSERT_TRUE(loaded.GetValue("minus zero", minusZero));
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_TRUE(loaded.Remove("nan"));
    EXPECT_TRUE(loaded.Remove("minus zero"));
    EXPECT_EQ(loaded, MakeSample());
    // The comparison above already covers these strings; going through them one by one names the
    // string that was damaged.
    for (std::size_t i = 0; i < HardStrings().size(); ++i)
    {
        UTF16String text;
        EXPECT_TRUE(loaded.GetValue("hard " + std::to_string(i), text));
        EXPECT_EQ(text, HardStrings()[i]) << "hard string " << i;
    }
    // What a load gives, a save writes again byte for byte.
    EXPECT_EQ(utils::SerializeToXML(MakeSample()), utils::SerializeToXML(loaded));
}

// Each bad text is tried both as a replacement and as a new entry, because a refusal must do two
// things: leave the value that was there, and not create the key. The second part repeats this for
// keys that are not valid UTF-8 or that name characters XML excludes.
TEST(PropList, SetValueRefusesTextXmlCannotCarryAndKeepsTheOldValue)
{
    struct Case
    {
        const char* what;
        UTF16String text;
    };
    // The surrogates are appended as numbers because C++ does not allow a universal character name
    // for a surrogate in a literal. The NUL case passes its length, 3, since without it the text
    // would be taken to end at the NUL and only the harmless "a" would be tested.
    const Case kCases[] = {
        {"lone high surrogate at the end", UTF16String(u"ab") + char16_t(0xD83D)},
        {"lone high surrogate inside", UTF16String(u"a") + char16_t(0xD83D) + u"b"},
        {"lone low surrogate", UTF16String(u"a") + char16_t(0xDE00)},
        {"surrogates in the wrong order", UTF16String{char16_t(0xDE00), char16_t(0xD83D)}},
        {"NUL", UTF16String(u"a\0b", 3)},
        {"U+0001", u"a\u0001"},
        {"vertical tab", u"\u000B"},
        {"form feed", u"\u000C"},
        {"U+001F", u"\u001F"},
        {"U+FFFE", u"\uFFFE"},
        {"U+FFFF", u"x\uFFFF"},
    };
    for (const Case& c : kCases)
    {
        PropList list;
        ASSERT_TRUE(list.SetValue("key", UTF16String(u"old")));
        EXPECT_FALSE(list.SetValue("key", c.text)) << c.what;
        EXPECT_FALSE(list.SetValue("new", c.text)) << c.what;
        UTF16String value;
        EXPECT_TRUE(list.GetValue("key", value));
        EXPECT_EQ(value, u"old") << c.what;
        EXPECT_FALSE(list.Has("new")) << c.what;
    }

    PropList list;
    // In turn: a byte that starts no UTF-8 sequence, a two-byte sequence cut short, a control
    // character, U+FFFF, and a surrogate encoded as three bytes. Each of these keys goes through
    // the overloads for bool, integer, real and text, since a key check missing from one of them
    // would let the key in there.
    for (const char* key : {"\xFF", "caf\xC3", "a\x01", "\xEF\xBF\xBF", "\xED\xA0\x80"})
    {
        EXPECT_FALSE(list.SetValue(key, true)) << "key " << key;
        EXPECT_FALSE(list.SetValue(key, std::int32_t{1}));
        EXPECT_FALSE(list.SetValue(key, 1.0));
        EXPECT_FALSE(list.SetValue(key, UTF16String(u"v")));
    }
    // The cast selects the overload that takes a pointer to text. A null pointer is refused with
    // false, and the empty list afterwards confirms that none of the refused writes in this part
    // left an entry behind.
    EXPECT_FALSE(list.SetValue("null", static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(list.IsEmpty());
}

// Typed reads do not convert between kinds: a bool is not an integer, and the real 1.0 or the text
// "1" does not read as 1. Integers are the one place with some freedom, where the stored value can
// be read in any width that can hold it.
TEST(PropList, TypedReadsFailOnMissingMistypedAndOutOfRangeValues)
{
    PropList list;
    list.SetValue("bool", true);
    list.SetValue("zero", std::int32_t{0});
    list.SetValue("minus one", std::int32_t{-1});
    list.SetValue("int32 max", std::numeric_limits<std::int32_t>::max());
    list.SetValue("int32 min", std::numeric_limits<std::int32_t>::min());
    list.SetValue("uint32 max", std::numeric_limits<std::uint32_t>::max());
    // One more than the largest 32-bit unsigned value, 4294967295, so only the 64-bit read may
    // succeed.
    list.SetValue("2^32", std::int64_t{1} << 32);
    list.SetValue("int64 min", std::numeric_limits<std::int64_t>::min());
    list.SetValue("real", 1.0);
    list.SetValue("text", UTF16String(u"1"));
    list.GetOrCreateSubList("list")->SetValue("inner", true);

    // Each row: what each typed read must give (nullopt: false, output left as it was).
    struct Case
    {
        const char* key;
        std::optional<bool> b;
        std::optional<std::int32_t> i32;
        std::optional<std::uint32_t> u32;
        std::optional<std::int64_t> i64;
        std::optional<double> real;
        std::optional<UTF16String> text;
    };
    constexpr auto kI32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto kI32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
    // An empty pair of braces stands for a read that must fail. For example -1 fits the signed
    // reads but not the unsigned one, and 4294967295 fits the unsigned 32-bit read and the 64-bit
    // one but not the signed 32-bit one. The missing key and the sub-list must fail every typed
    // read in their rows.
    const Case kCases[] = {
        {"missing", {}, {}, {}, {}, {}, {}},
        {"bool", true, {}, {}, {}, {}, {}},
        {"zero", {}, 0, 0u, 0, {}, {}},
        {"minus one", {}, -1, {}, -1, {}, {}},
        {"int32 max", {}, kI32Max, std::uint32_t(kI32Max), kI32Max, {}, {}},
        {"int32 min", {}, kI32Min, {}, kI32Min, {}, {}},
        {"uint32 max", {}, {}, kU32Max, kU32Max, {}, {}},
        {"2^32", {}, {}, {}, std::int64_t{1} << 32, {}, {}},
        {"int64 min", {}, {}, {}, std::numeric_limits<std::int64_t>::min(), {}, {}},
        {"real", {}, {}, {}, {}, 1.0, {}},
        {"text", {}, {}, {}, {}, {}, UTF16String(u"1")},
        {"list", {}, {}, {}, {}, {}, {}},
    };
    // The type of the sentinel selects the GetValue overload under test. The sentinel also fills
    // the output beforehand: when the read must fail, value_or gives the sentinel back, so the
    // check demands an untouched output. Sentinels differ from the stored values, so a read that
    // claims success without writing is caught too.
    const auto check = [&](const char* key, const auto& expected, auto sentinel)
    {
        auto value = sentinel;
        const bool read = list.GetValue(key, value);
        EXPECT_EQ(read, expected.has_value()) << key;
        EXPECT_EQ(value, expected.value_or(sentinel)) << key;
    };
    for (const Case& c : kCases)
    {
        check(c.key, c.b, false);
        check(c.key, c.i32, std::int32_t{77});
        check(c.key, c.u32, std::uint32_t{77});
        check(c.key, c.i64, std::int64_t{77});
        check(c.key, c.real, 7.5);
        check(c.key, c.text, UTF16String(u"sentinel"));
    }
    // A sub-list is reached through GetSubList only if the key holds a list; a value of another
    // kind and a missing key both give null, so a caller must test the pointer before using it.
    EXPECT_NE(list.GetSubList("list"), nullptr);
    EXPECT_EQ(list.GetSubList("text"), nullptr);
    EXPECT_EQ(list.GetSubList("missing"), nullptr);
}

TEST(PropList, WritesReplaceRemoveAndKeysComeSorted)
{
    PropList list;
    EXPECT_TRUE(list.IsEmpty());
    list.SetValue("b", std::int32_t{1});
    list.SetValue("b", UTF16String(u"now text"));
    EXPECT_EQ(list.Kind("b"), ValueKind::kString);
    list.SetValue("\xC3\xA9", true); // é sorts after every ASCII key by bytes
    list.SetValue("B", 2.0);
    list.SetValue("a", false);
    // Order is by the bytes of the UTF-8 key, not by alphabet: "B" is 0x42, "a" 0x61, "b" 0x62,
    // and the accented letter starts with 0xC3. The size below is 4 because the second write to
    // "b" replaced the first.
    EXPECT_EQ(list.Keys(), (std::vector<UTF8String>{"B", "a", "b", "\xC3\xA9"}));
    EXPECT_EQ(list.Size(), 4u);
    EXPECT_EQ(list.Kind("missing"), std::nullopt);

    // GetOrCreateSubList replaces a value of another kind and finds an existing list again.
    PropList* sub = list.GetOrCreateSubList("b");
    EXPECT_EQ(list.Kind("b"), ValueKind::kList);
    EXPECT_TRUE(sub->IsEmpty());
    EXPECT_EQ(list.GetOrCreateSubList("b"), sub);

    // The result says whether there was an entry to remove, so the second removal of the same key
    // gives false and changes nothing.
    EXPECT_TRUE(list.Remove("a"));
    EXPECT_FALSE(list.Remove("a"));
    EXPECT_EQ(list.Keys(), (std::vector<UTF8String>{"B", "b", "\xC3\xA9"}));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list, PropList());
}

// A removal that wipes leaves none of the value in the memory it gave back. A short value lies
// inside its entry, and the entry array keeps its storage when its last entry goes, so the bytes
// can be read after the removal; a plain removal leaves them there, which shows the check sees
// them. A value on the heap is wiped the same way, but its freed memory cannot be read here.
TEST(PropList, RemoveWipingOverwritesTheValueItFrees)
{
    // Seven UTF-16 units, 14 bytes. The text must fit in the string object's own buffer, since the
    // memory of a longer one would be given back by the removal and could not be examined; the
    // assertion on the addresses below stops the test if it does not fit.
    const UTF16String secret = u"hunter2";
    struct Case
    {
        const char* name;
        std::function<bool(PropList&)> remove;
        bool wipes;
    };
    const Case cases[] = {
        {"Remove", [](PropList& l) { return l.Remove("z"); }, false},
        {"RemoveWiping", [](PropList& l) { return l.RemoveWiping("z"); }, true},
        {"ApplyChanges",
         [](PropList& l)
         {
             // The base is a copy of the list and the changed list is the same without "z", so the
             // only difference to carry over is one removal. This shows that a removal made by
             // ApplyChanges overwrites the value as RemoveWiping does.
             PropList without = l;
             without.Remove("z");
             return l.ApplyChanges(PropList(l), without, PropList::OnConflict::kTakeChanged);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PropList list;
        list.SetValue("a", UTF16String(u"kept"));
        list.SetValue("z", secret);
        // "z" sorts after "a" and was added after it, so its entry is the last one in the array,
        // the position whose removal leaves the array's storage where it is.
        const UTF16String& stored =
            std::get<UTF16String>(PropList::Impl::Get(list).mEntries.back().mValue);
        ASSERT_EQ(stored, secret);
        // The characters lie inside the string object exactly when data() points between the start
        // and the end of that object. The address of the characters is taken now because the
        // string reference must not be used once the entry is gone.
        const char* inside = reinterpret_cast<const char*>(&stored);
        const char* bytes = reinterpret_cast<const char*>(stored.data());
        ASSERT_TRUE(bytes >= inside && bytes < inside + sizeof(UTF16String))
            << "the value is not kept inside its entry";

        EXPECT_TRUE(c.remove(list));
        std::u16string left(secret.size(), u'\0');
        std::memcpy(left.data(), bytes, secret.size() * sizeof(char16_t));
        // Works in both directions: after a wiping removal the old characters must be gone, and
        // after the plain one they must still be there. Without the plain case, reading the wrong
        // address would look like a successful wipe.
        EXPECT_EQ(left == secret, !c.wipes);
        EXPECT_EQ(list.Keys(), std::vector<UTF8String>{"a"});
        EXPECT_FALSE(list.RemoveWiping("z"));
    }
}

// Any sequence of writes, replacements and removals, in any key order, gives the list a map of
// the same operations gives: the same keys in order, the same values, the same file.
TEST(PropList, KeyByKeyInAnyOrderMatchesAMapOfTheSameOperations)
{
    // The map is the reference: each step does the same thing to it and to the list, and the two
    // are compared now and then. The sub-list added first stays in the list throughout and is not
    // in the map, so its pointer can be checked at the end.
    std::map<std::string, std::int64_t> model;
    PropList list;
    PropList* kept = list.GetOrCreateSubList("kept sub-list");
    std::uint32_t seed = 12345;
    // A simple generator with a fixed seed, so each run performs the same steps and a failure can
    // be repeated. It updates the captured seed, and the unsigned arithmetic may overflow, since
    // it wraps by definition.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 20000; ++step)
    {
        // With 3000 possible keys and 20000 steps, keys are written, replaced, removed and written
        // again many times over. Actions 0 to 6 write and 7 to 9 remove, so the list grows more
        // often than it shrinks.
        const std::string key = "k" + std::to_string(next() % 3000);
        const std::uint32_t action = next() % 10;
        if (action < 7)
        {
            const std::int64_t value = step;
            list.SetValue(key, value);
            model[key] = value;
        }
        else
        {
            // The map's erase returns how many entries it dropped, 1 or 0, so this also checks
            // what Remove reports for a key that is not there.
            EXPECT_EQ(list.Remove(key), model.erase(key) == 1) << key;
        }
        // Checks after steps 3999, 7999, 11999, 15999 and 19999, the last being the final step.
        // The ordered key list is asked for only at these points, so thousands of writes and
        // removals in mixed order pile up in between instead of being put in order at each step.
        if (step % 4000 == 3999)
        {
            // The sub-list's name has to be sorted in with the rest: it begins with "k" like the
            // others, but its next letter comes after the digits, so it belongs at the end and not
            // at the front where it starts out.
            std::vector<UTF8String> keys{"kept sub-list"};
            for (const auto& [k, v] : model)
                keys.push_back(k);
            std::sort(keys.begin(), keys.end());
            ASSERT_EQ(list.Keys(), keys) << "step " << step;
            for (const auto& [k, v] : model)
            {
                std::int64_t value = -1;
                ASSERT_TRUE(list.GetValue(k, value)) << k;
                EXPECT_EQ(value, v) << k;
            }
        }
    }
    // The pointer taken before the first step must still be the address of the same sub-list after
    // 20000 changes around it.
    EXPECT_EQ(list.GetSubList("kept sub-list"), kept);

    // The same content added in sorted order, and as read back from its file, is equal.
    PropList sorted;
    sorted.GetOrCreateSubList("kept sub-list");
    for (const auto& [k, v] : model)
        sorted.SetValue(k, v);
    EXPECT_EQ(list, sorted);
    EXPECT_EQ(utils::SerializeToXML(list), utils::SerializeToXML(sorted));
    PropList loaded;
    utils::ParseXML(utils::SerializeToXML(list), loaded, true);
    EXPECT_EQ(loaded, list);
}

// Callers keep a sub-list's address for a long time (the preference store's list of its own
// keys inside the root list), while entries around it come and go.
TEST(PropList, SubListAddressSurvivesChangesAroundIt)
{
    PropList root;
    PropList* kept = root.GetOrCreateSubList("m");
    kept->SetValue("x", std::int32_t{1});
    // Odd numbers give keys that sort before "m" and even ones keys that sort after it, so adding
    // and removing them moves the entry "m" about among its neighbours while the pointer to its
    // list must stay good.
    const auto key = [](int i)
    { return (i % 2 ? "a long key before m, " : "z long key after m, ") + std::to_string(i); };
    for (int i = 0; i < 2000; ++i)
        root.SetValue(key(i), i);
    // Removing most keys also makes the list compact the store that holds their names.
    for (int i = 0; i < 2000; ++i)
        if (i % 3 != 0)
        {
            EXPECT_TRUE(root.Remove(key(i)));
        }
    root.GetOrCreateSubList("n");
    ASSERT_EQ(root.GetSubList("m"), kept);
    // The numbers kept are 0, 3, 6 up to 1998, which makes 667, and the sub-lists "m" and "n" add
    // two more.
    EXPECT_EQ(root.Size(), 667u + 2u);
    for (int i = 0; i < 2000; ++i)
    {
        // Starts at a value no key holds. The removed keys must be reported missing and the others
        // must still give their own number, which fails if compacting the names mixed up the
        // entries.
        std::int32_t value = -1;
        EXPECT_EQ(root.GetValue(key(i), value), i % 3 == 0) << key(i);
        if (i % 3 == 0)
        {
            EXPECT_EQ(value, i);
        }
    }

    PropList other;
    other.SetValue("y", true);
    // Setting a sub-list under a key that already holds one copies the content into the existing
    // list object, so the pointer held by a caller now shows the new content instead of dangling.
    root.SetSubList("m", other);
    EXPECT_EQ(root.GetSubList("m"), kept);
    EXPECT_EQ(*kept, other);

    // A merging load that brings the same key refills the list in place.
    const fs::path path = MakeTempDir() / "m.xml";
    WriteFileBytes(path, Plist("<key>m</key><dict><key>z</key><string>from file</string></dict>"));
    utils::LoadPropList(U16(path.string()), root, false);
    EXPECT_EQ(root.GetSubList("m"), kept);
    UTF16String text;
    EXPECT_TRUE(kept->GetValue("z", text));
    EXPECT_EQ(text, u"from file");
    // The merge happens at the level of the root's keys. The file's dict for "m" replaces all that
    // "m" held, so "y" is gone even though the list object itself is the same one.
    EXPECT_FALSE(kept->Has("y"));
}

TEST(PropList, SubListsAreDeepCopiesEvenOfTheListItself)
{
    PropList list;
    list.GetOrCreateSubList("a")->SetValue("v", std::int32_t{1});
    // Here and in the next two calls the source is part of the list being changed, or is that
    // list. The content has to be taken before the target entry is touched, or adding the entry
    // could disturb what is being copied.
    list.SetSubList("copy of a", *list.GetSubList("a"));
    list.SetSubList("a", *list.GetSubList("a"));
    // The copy is of the list as it stood before the call, so it holds "a" and "copy of a" but no
    // "self" inside itself.
    list.SetSubList("self", list);
    // Changes the original after the copies were taken. Both copies must go on giving 1, which
    // they would not if they shared the nested list with it in a way that a write goes through.
    list.GetSubList("a")->SetValue("v", std::int32_t{2});

    std::int32_t v = 0;
    EXPECT_TRUE(list.GetSubList("copy of a")->GetValue("v", v));
    EXPECT_EQ(v, 1);
    const PropList* self = list.GetSubList("self");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->Keys(), (std::vector<UTF8String>{"a", "copy of a"}));
    EXPECT_TRUE(self->GetSubList("a")->GetValue("v", v));
    EXPECT_EQ(v, 1);

    // Changes a value two levels down in a copy of the whole list. The pointer "self" leads into
    // the original, which must not see the 3.
    PropList copy(list);
    copy.GetSubList("self")->GetSubList("a")->SetValue("v", std::int32_t{3});
    EXPECT_TRUE(self->GetSubList("a")->GetValue("v", v));
    EXPECT_EQ(v, 1);
    // The source is owned by the list it is assigned to, so dropping the old content first would
    // destroy it before it was copied. The pointer "self" must not be used after this line, as its
    // owner's content has been replaced.
    list = *list.GetSubList("self"); // assigning a list its own child
    EXPECT_EQ(list.Keys(), (std::vector<UTF8String>{"a", "copy of a"}));
}

// Starts from two equal samples and applies one small change at a time to a copy. Each change must
// make the lists unequal, however deep it lies and even when the values look alike, such as
// integer 0 and real 0.0.
TEST(PropList, EqualityComparesKeysKindsAndValuesDeeply)
{
    const PropList base = MakeSample();
    EXPECT_EQ(base, MakeSample());
    EXPECT_EQ(PropList(), PropList(PropList()));

    struct Case
    {
        const char* what;
        // A plain function pointer, which works because none of the lambdas in the table captures
        // anything.
        void (*change)(PropList&);
    };
    const Case kCases[] = {
        {"another value", [](PropList& l) { l.SetValue("zero", std::int32_t{1}); }},
        {"integer vs real", [](PropList& l) { l.SetValue("zero", 0.0); }},
        {"bool vs integer", [](PropList& l) { l.SetValue("true", std::int32_t{1}); }},
        {"string vs integer", [](PropList& l) { l.SetValue("zero", UTF16String(u"0")); }},
        {"empty list vs empty string", [](PropList& l) { l.GetOrCreateSubList("hard 0"); }},
        {"an extra key", [](PropList& l) { l.SetValue("extra", true); }},
        {"a missing key", [](PropList& l) { l.Remove("false"); }},
        {"a deep difference",
         [](PropList& l)
         {
             l.GetSubList("outer")->GetSubList("middle")->GetSubList("inner")->SetValue(
                 "deepest", UTF16String(u"uber"));
         }},
        {"a deep extra list",
         [](PropList& l) { l.GetSubList("outer")->GetSubList("middle")->GetOrCreateSubList("x"); }},
    };
    for (const Case& c : kCases)
    {
        // The change is made to a copy, so the base stays the same for the next case. Both orders
        // are compared below because a comparison that walks only the left list's keys would miss
        // an extra key on the right.
        PropList changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.what;
        EXPECT_NE(base, changed) << c.what;
    }

    // A list holding a NaN equals its copy, or a store would see a change on every save.
    PropList withNaN;
    withNaN.SetValue("nan", std::nan(""));
    EXPECT_EQ(withNaN, PropList(withNaN));
    // Comparing doubles with == would give the opposite answer both here and for the NaN above:
    // -0.0 equals 0.0, and a NaN does not equal itself. The list has to tell the two zeros apart,
    // since a save and a load keep the sign.
    PropList zero, negativeZero;
    zero.SetValue("r", 0.0);
    negativeZero.SetValue("r", -0.0);
    EXPECT_NE(zero, negativeZero);
}

// A list from the body of a root dict, for tables of small lists.
PropList Dict(const std::string& inBody)
{
    // An empty body gives an empty list. The body is not escaped, and a mistake in it raises from
    // ParseXML and fails the test that passed it.
    PropList list;
    utils::ParseXML("<plist version=\"1.0\"><dict>" + inBody + "</dict></plist>", list, true);
    return list;
}

std::string Int(const std::string& inKey, int inValue)
{
    return "<key>" + inKey + "</key><integer>" + std::to_string(inValue) + "</integer>";
}

// ApplyChanges compares a base with a changed list and carries the differences into a third, the
// target. With base a=1, changed a=2 and target a=1, t=9 the result is a=2, t=9. A conflict is a
// key that the target also holds differently from the base; only there does the rule decide which
// side wins.
TEST(PropList, ApplyChangesCarriesEachChangedEntryAndLeavesTheRest)
{
    using Rule = PropList::OnConflict;
    struct Case
    {
        const char* what;
        std::string base, changed, target;
        Rule rule;
        std::string expected;
    };
    // The two variants change different keys of the same sub-list. Since a sub-list counts as one
    // entry, the result must be the changed list's version whole, x=2 and y=1, and not a mixture
    // with the target's y=7.
    const std::string sub = "<key>s</key><dict>" + Int("x", 1) + Int("y", 1) + "</dict>";
    const std::string subX2 = "<key>s</key><dict>" + Int("x", 2) + Int("y", 1) + "</dict>";
    const std::string subY7 = "<key>s</key><dict>" + Int("x", 1) + Int("y", 7) + "</dict>";
    // The same NaN stands in the base and in the changed list. It has to count as unchanged, or
    // the entry "r" would turn up in a target that never had it.
    const std::string nan = "<key>r</key><real>nan</real>";
    // Each row gives base, changed list, target, rule and expected result, as the bodies of dicts.
    // A key that base and changed list agree on is left alone whatever the target holds: b is 1 in
    // both, so the target's 5 stays. When the target already holds a key that is new in the
    // changed list, that is a conflict as well.
    const Case kCases[] = {
        {"a changed value; the target's own keys stay", Int("a", 1), Int("a", 2),
         Int("a", 1) + Int("t", 9), Rule::kTakeChanged, Int("a", 2) + Int("t", 9)},
        {"a new key", "", Int("n", 1), Int("t", 9), Rule::kTakeChanged, Int("n", 1) + Int("t", 9)},
        {"a removed key; an agreed key keeps the target's value", Int("a", 1) + Int("b", 1),
         Int("b", 1), Int("a", 1) + Int("b", 5), Rule::kTakeChanged, Int("b", 5)},
        {"a value of another kind", Int("a", 1), "<key>a</key><string>x</string>", Int("a", 1),
         Rule::kTakeChanged, "<key>a</key><string>x</string>"},
        {"a sub-list is one entry", sub, subX2, subY7, Rule::kTakeChanged, subX2},
        {"an array and a date are entries like any other",
         "<key>a</key><array><integer>1</integer></array>",
         "<key>a</key><array><integer>2</integer></array><key>d</key><date>2024-05-01T10:00:00Z</date>",
         Int("t", 9), Rule::kTakeChanged,
         "<key>a</key><array><integer>2</integer></array><key>d</key><date>2024-05-01T10:00:00Z</date>" +
             Int("t", 9)},
        {"a NaN copied is no change", nan, nan, Int("t", 9), Rule::kTakeChanged, Int("t", 9)},
        {"a conflict, changed wins", Int("a", 1), Int("a", 2), Int("a", 3), Rule::kTakeChanged,
         Int("a", 2)},
        {"a conflict, this keeps its value", Int("a", 1), Int("a", 2), Int("a", 3), Rule::kKeepThis,
         Int("a", 3)},
        {"keeping this still carries unconflicted changes", Int("a", 1) + Int("b", 1),
         Int("a", 2) + Int("b", 2), Int("a", 1) + Int("b", 3), Rule::kKeepThis,
         Int("a", 2) + Int("b", 3)},
        {"keeping this: a new key the target holds already", "", Int("n", 1), Int("n", 5),
         Rule::kKeepThis, Int("n", 5)},
        {"keeping this: a removal where the target changed", Int("a", 1), "", Int("a", 4),
         Rule::kKeepThis, Int("a", 4)},
        {"keeping this: a removal where it did not", Int("a", 1), "", Int("a", 1), Rule::kKeepThis,
         ""},
    };
    for (const Case& c : kCases)
    {
        PropList target = Dict(c.target);
        // All three lists are parsed anew for each row, so no row sees the effect of another. The
        // results are compared as XML so that a failure prints both lists as text.
        target.ApplyChanges(Dict(c.base), Dict(c.changed), c.rule);
        EXPECT_EQ(utils::SerializeToXML(target), utils::SerializeToXML(Dict(c.expected))) << c.what;
    }
}

// ---- files ----

TEST(PropList, CopyEntryCopiesAnyKindDeeplyOrRemovesTheKey)
{
    // One entry of several kinds, among them an integer too large for 64 bits, which has to be
    // copied with its digits and not as a number.
    const PropList from = Dict(
        "<key>a</key><array><integer>1</integer><dict><key>x</key><true/></dict></array>"
        "<key>big</key><integer>99999999999999999999</integer><key>d</key><data>AAEC</data>"
        "<key>s</key><dict><key>t</key><string>x</string></dict><key>u</key><string>u</string>");
    // The target is set up so that the calls meet different situations: "u" holds an integer that
    // a string must replace, "gone" is not in the source and so must be removed, and "z" is not
    // asked for and must stay.
    PropList to = Dict("<key>gone</key><true/><key>u</key><integer>1</integer><key>z</key><true/>");
    for (const char* key : {"a", "big", "d", "s", "u", "gone"})
        to.CopyEntry(key, from);
    EXPECT_EQ(to, Dict("<key>a</key><array><integer>1</integer><dict><key>x</key><true/></dict>"
                       "</array><key>big</key><integer>99999999999999999999</integer><key>d</key>"
                       "<data>AAEC</data><key>s</key><dict><key>t</key><string>x</string></dict>"
                       "<key>u</key><string>u</string><key>z</key><true/>"));
    // A deep copy: changing the source's sub-list afterwards leaves the copy.
    PropList source = from;
    // Takes the entry from a second list that can be changed, then turns the text inside that
    // list's sub-list into a bool. The copy must still hold a string there.
    to.CopyEntry("s", source);
    source.GetSubList("s")->SetValue("t", true);
    EXPECT_EQ(to.Kind("s"), ValueKind::kList);
    EXPECT_EQ(to.GetSubList("s")->Kind("t"), ValueKind::kString);
    // From the list itself, and from a sub-list of it under the same key.
    to.CopyEntry("z", to);
    EXPECT_EQ(to.Kind("z"), ValueKind::kBool);
    // Makes a list "s" inside the list "s", so that the next call replaces an entry with something
    // stored inside that same entry. The inner list must be copied before the outer one goes, and
    // the result is the inner list's single key.
    to.GetSubList("s")->GetOrCreateSubList("s")->SetValue("inner", true);
    to.CopyEntry("s", *to.GetSubList("s"));
    EXPECT_EQ(*to.GetSubList("s"), Dict("<key>inner</key><true/>"));
}

TEST(PropListFile, SaveCreatesMissingFoldersAndLeavesNoTemporaryFile)
{
    const fs::path root = MakeTempDir();
    const fs::path folder = root / "Pr\u00e9f\u00e9rences \u65e5\u672c" / "alice";
    const fs::path path = folder / "OrvoPrefs.xml";
    utils::SavePropList(U16(path.string()), MakeSample());
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"OrvoPrefs.xml"});
    // A new file may be read and written by its owner only, and the folders made for it are closed
    // to others as well, since preferences can hold private values.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(LoadFile(path), MakeSample());

    // A later save keeps the old file's permissions.
    fs::permissions(path, fs::perms(0640));
    // The mode 0640 differs from the 0600 a new file gets, so this shows whether the save carries
    // over the mode of the file that was there.
    PropList changed;
    changed.SetValue("changed", true);
    utils::SavePropList(U16(path.string()), changed);
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"OrvoPrefs.xml"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(LoadFile(path), changed);
}

// Another account's file is never written through, not even by root: its owner's save would
// otherwise find it taken over. The refusal names the owner and how to run as them.
TEST(PropListFile, AnotherAccountsFileIsNotReplaced)
{
    // Only root may give a file to another user, so without root the situation cannot be set up.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to hand the file to another account";
    const fs::path path = MakeTempDir() / "OrvoPrefs.xml";
    utils::SavePropList(U16(path.string()), MakeSample());
    const std::string before = ReadFileBytes(path);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    PropList changed;
    changed.SetValue("changed", true);
    // Caught by hand instead of with EXPECT_THROW because the error code and the text of the
    // reason are checked too. The account name in that text is looked for as the name of user id
    // 65534.
    try
    {
        utils::SavePropList(U16(path.string()), changed);
        ADD_FAILURE() << "another account's file was replaced";
    }
    catch (const file_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), EPERM);
        EXPECT_NE(e.Reason().find("belongs to nobody"), std::string::npos) << e.Reason();
        EXPECT_NE(e.Reason().find("sudo -u nobody"), std::string::npos) << e.Reason();
    }
    // The content and the owner are both checked: a save that replaced the file with a new one
    // would leave it owned by root even if it had been told to fail afterwards.
    EXPECT_EQ(ReadFileBytes(path), before);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// Each case sets up a cause of failure, saves, and checks the kind of error, the folder listing
// and the old bytes. Where the cause lies outside the list, it is then removed and the same save
// is run again, which shows that a failed save leaves nothing that blocks the next one.
TEST(PropListFile, FailedSaveLeavesOldFileByteForByteAndNoTemporaryFile)
{
    enum class Error
    {
        kFile,
        kDir
    };
    struct Case
    {
        const char* what;
        Error error;
        // Prepares the folder; returns the path to save to and the list to save.
        std::pair<fs::path, PropList> (*setUp)(const fs::path& root);
        // Takes the cause away (the file-size limit goes by itself); null when the cause is
        // the list itself.
        void (*clear)(const fs::path& root);
    };
    // Static, so that the lambdas below can use it without a capture; a lambda with a capture
    // could not be stored in the function pointers of the table.
    static const std::string kOld = Plist("<key>old</key><true/>");
    const Case kCases[] = {
        {"a file stands where the folder should be", Error::kDir,
         [](const fs::path& root)
         {
             // The parent of the path to save to is a regular file, so the folder cannot be
             // created. This is the case that must raise the folder error and not the file error.
             WriteFileBytes(root / "blocker", kOld);
             return std::pair{root / "blocker" / "prefs.xml", MakeSample()};
         },
         [](const fs::path& root) { fs::remove(root / "blocker"); }},
        {"a folder stands where the file should be", Error::kFile,
         [](const fs::path& root)
         {
             // The folder at the target path is not empty, and the file inside it gives the test
             // something to compare afterwards.
             fs::create_directory(root / "prefs.xml");
             WriteFileBytes(root / "prefs.xml" / "inside", kOld);
             return std::pair{root / "prefs.xml", MakeSample()};
         },
         [](const fs::path& root) { fs::remove_all(root / "prefs.xml"); }},
        {"the list holds a key XML cannot carry", Error::kFile,
         [](const fs::path& root)
         {
             WriteFileBytes(root / "prefs.xml", kOld);
             PropList list = MakeSample();
             // The key is added through GetOrCreateSubList, which here gives back a list although
             // SetValue would refuse such a key. The fault therefore appears only when the list is
             // turned into XML, before the old file may be touched.
             list.GetOrCreateSubList("outer")->GetOrCreateSubList("bad \x01 key");
             return std::pair{root / "prefs.xml", list};
         },
         nullptr},
        {"the system refuses the write half-way", Error::kFile,
         [](const fs::path& root)
         {
             WriteFileBytes(root / "prefs.xml", kOld);
             // Writes beyond 4 KiB fail with EFBIG, for root too.
             std::signal(SIGXFSZ, SIG_IGN);
             // With the signal ignored, a write past the limit returns an error instead of ending
             // the process. Only the soft limit is lowered; the hard limit stays, so the test can
             // raise the soft one again afterwards.
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &limit);
             PropList list;
             // 20000 letters take 20000 bytes in the file, well past the limit of 4096, so the
             // write starts and is then refused.
             list.SetValue("big", UTF16String(20000, u'x'));
             return std::pair{root / "prefs.xml", list};
         },
         [](const fs::path&) {}},
    };
    for (const Case& c : kCases)
    {
        // The limit is read before the case changes it and put back right after the save.
        // Otherwise the next save, and the files written by later tests, would run into it.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const fs::path root = MakeTempDir();
        const auto [path, list] = c.setUp(root);
        // Listed after the set-up, so it shows the folder just as the save finds it, and a
        // temporary file left behind would make the later listing differ.
        const auto before = ListFolder(root);
        // Becomes true only when the kind of exception raised is the one the case names, so the
        // wrong kind fails as surely as none.
        bool raised = false;
        try
        {
            utils::SavePropList(U16(path.string()), list);
        }
        catch (const dir_exception&)
        {
            raised = c.error == Error::kDir;
        }
        catch (const file_exception& e)
        {
            raised = c.error == Error::kFile;
            EXPECT_EQ(e.Path(), U16(path.string())) << c.what;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(raised) << c.what;
        EXPECT_EQ(ListFolder(root), before) << c.what;
        std::error_code ignored;
        // Finds where the case put the old content: inside the folder, at the path itself, or in
        // the file standing in place of the parent. The calls with an error code do not throw,
        // which matters in the last case, where the path runs through a regular file.
        const fs::path old = fs::is_directory(path, ignored) ? path / "inside"
                             : fs::exists(path, ignored)     ? path
                                                             : root / "blocker";
        EXPECT_EQ(ReadFileBytes(old), kOld) << c.what;

        if (c.clear == nullptr)
            continue;
        c.clear(root);
        utils::SavePropList(U16(path.string()), list);
        EXPECT_EQ(LoadFile(path), list) << c.what << ": the next save succeeds";
    }
}

// A folder the saving process may not write: tests run as root, which permission bits do not
// stop, so the saving child drops to an unprivileged user first.
TEST(PropListFile, SaveIntoAFolderItMayNotWriteFailsAndLeavesTheOldFile)
{
    constexpr uid_t kNobody = 65534;
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to hand the folder to another user and drop to it";
    // The unprivileged child must reach the folder.
    fs::permissions(orvo::test::TestHome(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path folder = MakeTempDir();
    fs::permissions(folder, fs::perms(0755));
    const fs::path path = folder / "prefs.xml";
    const std::string old = Plist("<key>old</key><true/>");
    WriteFileBytes(path, old);
    // The file's own mode lets anyone write, so a save that wrote straight into the file would
    // succeed here. The expected refusal comes from a save that needs to write in the folder.
    fs::permissions(path, fs::perms(0666));
    // The file is the saver's own: only the folder stands in the way.
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    PropList list;
    list.SetValue("new", true);

    // 0: saved; 1: the save raised the file error; 2: it raised something else; 3: no drop.
    const auto saveAsNobody = [&]
    {
        // The save runs in a child process because giving up root cannot be undone, and the test
        // itself still needs root afterwards to change the folder's owner.
        return orvo::test::ExitCode(orvo::test::WaitChild(orvo::test::StartChild(
            [&]
            {
                // The group is changed first: once the user id is no longer root's, the process
                // may not change its group any more.
                if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    return 3;
                try
                {
                    utils::SavePropList(U16(path.string()), list);
                    return 0;
                }
                catch (const file_exception& e)
                {
                    return e.ErrorCode() == EACCES ? 1 : 2;
                }
            })));
    };
    EXPECT_EQ(saveAsNobody(), 1);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"prefs.xml"});

    // The folder's mode is 0755, which lets its owner write, so handing it over is enough to take
    // the cause away.
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(saveAsNobody(), 0) << "the next save succeeds once the folder is writable";
    EXPECT_EQ(LoadFile(path), list);
}

// A process killed at any moment of a save leaves the file whole (the old list or the new one,
// never a mix), and the next save leaves no temporary file behind.
TEST(PropListFile, SaveKilledAtAnyMomentLeavesAWholeFileAndNoDebrisAfterTheNextSave)
{
    // A child saves two lists in turn without pause and is killed after a random short delay, 200
    // times over. After each kill the parent loads the file, looks for leftovers and makes one
    // complete save of its own.
    constexpr int kKills = 200;
    const fs::path folder = MakeTempDir();
    const fs::path path = folder / "prefs.xml";
    // Both lists have the same 2000 keys and differ only in their values, so a file made of parts
    // of both would equal neither. The number of entries makes a save long enough for a kill to
    // fall in the middle of it.
    PropList lists[2];
    for (int i = 0; i < 2000; ++i)
    {
        lists[0].SetValue("key " + std::to_string(i), UTF16String(u"first list"));
        lists[1].SetValue("key " + std::to_string(i), UTF16String(u"second list"));
    }
    utils::SavePropList(U16(path.string()), lists[0]);

    std::mt19937 random(20261231);
    int killedWithTemporaryFile = 0;
    for (int kill = 0; kill < kKills; ++kill)
    {
        const pid_t child = orvo::test::StartChild(
            [&]
            {
                // Runs until the process is killed; the return after it is there only to give the
                // lambda its result type.
                for (int i = 0;; ++i)
                    utils::SavePropList(U16(path.string()), lists[i % 2]);
                return 0;
            });
        // Between 0 and 3999 microseconds, so that the kills fall at different stages, from before
        // the first save to some way through a later one. The seed fixes the delays but not the
        // timing of the processes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(child, SIGKILL);
        // Waits until the child is really gone. Loading earlier could meet a save still running
        // and would say nothing about the state a kill leaves behind.
        orvo::test::WaitChild(child);

        const PropList loaded = LoadFile(path);
        ASSERT_TRUE(loaded == lists[0] || loaded == lists[1]) << "after kill " << kill;
        // More than one name in the folder means that the kill left a temporary file, which is
        // allowed at this point. The next save must clear it away.
        killedWithTemporaryFile += ListFolder(folder).size() > 1;
        utils::SavePropList(U16(path.string()), lists[kill % 2]);
        ASSERT_EQ(ListFolder(folder), std::vector<std::string>{"prefs.xml"})
            << "after kill " << kill;
    }
    // Recorded instead of checked, since it depends on the timing of the machine. A count of zero
    // would mean that no kill fell where a temporary file was present.
    RecordProperty("kills_that_left_a_temporary_file", killedWithTemporaryFile);
}

TEST(PropListFile, SaveThroughSymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    const fs::path root = MakeTempDir();
    // The link targets are relative and so count from the folder the link stands in, not from the
    // current folder of the process. One link leads to another link, and one to a file that does
    // not exist yet.
    fs::create_directory(root / "real");
    WriteFileBytes(root / "real" / "prefs.xml", Plist("<key>old</key><true/>"));
    fs::create_symlink("real/prefs.xml", root / "link.xml");
    fs::create_symlink("link.xml", root / "link-to-link.xml");
    fs::create_symlink("real/new.xml", root / "dangling.xml");

    // The first two names end at the same file, so the second save replaces what the first one
    // wrote. The third must create the missing file in the folder the link points into.
    for (const char* name : {"link.xml", "link-to-link.xml", "dangling.xml"})
    {
        PropList list;
        list.SetValue("saved through", UTF16String(U16(name)));
        utils::SavePropList(U16((root / name).string()), list);
        EXPECT_TRUE(fs::is_symlink(root / name)) << name;
        EXPECT_EQ(LoadFile(root / name), list) << name;
    }
    // The text of the link is unchanged, and both listings are exact: the new file lies in the
    // real folder, and neither folder holds a temporary file.
    EXPECT_EQ(fs::read_symlink(root / "link.xml"), "real/prefs.xml");
    EXPECT_EQ(ListFolder(root / "real"), (std::vector<std::string>{"new.xml", "prefs.xml"}));
    EXPECT_EQ(ListFolder(root),
              (std::vector<std::string>{"dangling.xml", "link-to-link.xml", "link.xml", "real"}));
}

TEST(PropListFile, LoadRaisesFileErrorWithPathForMalformedFilesAndAddsNothing)
{
    const std::string valid = utils::SerializeToXML(MakeSample());
    // Each of the 100000 dicts is closed again, so the document is well formed and its depth is
    // the only reason to refuse it. A reader that called itself for each level without a limit
    // could run out of stack here.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<key>k</key><dict>";
    for (int i = 0; i < 100000; ++i)
        deep += "</dict>";
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The binary case passes its length, as its first byte is a NUL and would otherwise end the
    // string. In the cases with escaped bytes the character after the escape is not a hexadecimal
    // digit, so the escape ends where it should.
    const Case kCases[] = {
        {"empty file", ""},
        {"whitespace only", " \n\t\n"},
        {"not XML", "OrvoPrefs: yes\n"},
        {"binary", std::string("\x00\x01\x02\xff", 4)},
        {"truncated inside a value", valid.substr(0, valid.size() / 2)},
        {"truncated after the dict", valid.substr(0, valid.rfind("</plist>"))},
        {"NUL inside a string", Plist(std::string("<key>k</key><string>a") + '\0' + "b</string>")},
        {"invalid UTF-8 in a string", Plist("<key>k</key><string>caf\xE9</string>")},
        {"invalid UTF-8 in a key", Plist("<key>\xFF</key><true/>")},
        {"overlong UTF-8", Plist("<key>k</key><string>\xC0\xAF</string>")},
        {"UTF-8 encoded surrogate", Plist("<key>k</key><string>\xED\xA0\x80</string>")},
        {"raw control character", Plist("<key>k</key><string>a\x01</string>")},
        {"raw U+FFFF", Plist("<key>k</key><string>\xEF\xBF\xBF</string>")},
        {"reference to U+0001", Plist("<key>k</key><string>&#1;</string>")},
        {"reference to NUL", Plist("<key>k</key><string>a&#0;b</string>")},
        {"reference to a surrogate", Plist("<key>k</key><string>&#xD800;</string>")},
        {"reference beyond Unicode", Plist("<key>k</key><string>&#x110000;</string>")},
        {"unknown entity", Plist("<key>k</key><string>&nbsp;</string>")},
        {"bare ampersand", Plist("<key>k</key><string>a & b</string>")},
        {"root is an array", "<plist version=\"1.0\"><array/></plist>"},
        {"root is a string", "<plist version=\"1.0\"><string>x</string></plist>"},
        {"root is not plist", "<dict><key>k</key><true/></dict>"},
        {"empty plist", "<plist version=\"1.0\"/>"},
        {"two dicts", "<plist><dict/><dict/></plist>"},
        {"two root elements", "<plist><dict/></plist><plist><dict/></plist>"},
        {"key without value", Plist("<key>k</key>")},
        {"value without key", Plist("<true/>")},
        {"two keys in a row", Plist("<key>a</key><key>b</key><true/>")},
        {"unknown element", Plist("<key>k</key><color>red</color>")},
        {"element inside a string", Plist("<key>k</key><string>a<b/>c</string>")},
        {"text between entries", Plist("<key>a</key><true/>stray<key>b</key><true/>")},
        {"content in true", Plist("<key>k</key><true>yes</true>")},
        {"element inside data", Plist("<key>k</key><data><b/></data>")},
        {"text inside an array", Plist("<key>k</key><array>x<true/></array>")},
        {"unknown element in an array", Plist("<key>k</key><array><color/></array>")},
        {"key inside an array", Plist("<key>k</key><array><key>a</key></array>")},
        {"dicts nested 100000 deep", Plist(deep)},
    };
    const fs::path folder = MakeTempDir();
    for (const Case& c : kCases)
    {
        const fs::path path = folder / "bad.xml";
        WriteFileBytes(path, c.bytes);
        PropList list;
        // The load merges into a list that already holds a value. A reader that added entries as
        // it went would leave some of them here when it reached the fault, and the comparison with
        // the copy at the end would show it.
        list.SetValue("kept", true);
        const PropList before = list;
        try
        {
            utils::LoadPropList(U16(path.string()), list, false);
            ADD_FAILURE() << c.what << ": loaded";
        }
        catch (const file_exception& e)
        {
            EXPECT_EQ(e.Path(), U16(path.string())) << c.what;
            EXPECT_FALSE(e.Reason().empty()) << c.what;
        }
        EXPECT_EQ(list, before) << c.what;
    }
}

// A document in the form a save writes is read straight from its text; the same document
// spelled otherwise (here one more space in the <plist> tag) goes through the document tree.
// Both must read every document alike: the same list, merged over what the list held, or the
// same refusal with the list left as it was.
TEST(PropListFile, TheSavedFormReadsAsAnyOtherSpellingOfTheSameDocument)
{
    // The opening of the document is cut from what the library itself writes for an empty list, so
    // it stays in the saved form if that form changes.
    const std::string empty = utils::SerializeToXML(PropList());
    const std::string saved = empty.substr(0, empty.find("<dict/>"));
    std::string other = saved;
    // The 6 is the length of "<plist", so the extra space goes right after the element's name,
    // where XML allows it. The assertion makes sure the two openings really differ, or the same
    // reader would be compared with itself.
    other.insert(other.find("<plist") + 6, " ");
    ASSERT_NE(other, saved);

    const auto dict = [](const std::string& inBody)
    { return "<dict>" + inBody + "</dict>\n</plist>\n"; };
    // The loop runs 255 times, and the root dict added by the lambda makes 256 levels, the deepest
    // a list may go. The second text opens one more. The closing helper must be given the same
    // count as was opened, without the root.
    std::string nested, tooDeep;
    for (int i = 1; i < 256; ++i)
        nested += "<key>k</key><dict>";
    tooDeep = nested + "<key>k</key><dict>";
    const auto close = [](std::string inOpen, int inCount)
    {
        for (int i = 0; i < inCount; ++i)
            inOpen += "</dict>";
        return inOpen;
    };
    // Large enough that every dict is counted first: out of order, a key twice, a big sub-list.
    std::string large, sub;
    // Counts down from 29999, so the keys come out of order, and those from key0 to key9999 come
    // twice: key5 is first given with 20005 and later with 5. Both readers must settle on the same
    // one of the two.
    for (int i = 30000; i-- > 0;)
        large += "\t<key>key" + std::to_string(i % 20000) + "</key>\n\t<string>value &amp; " +
                 std::to_string(i) + "</string>\n";
    // A sub-list with 3000 entries inside the large one, followed by one more key, so a mistake in
    // counting the inner entries would upset what is read after it.
    for (int i = 0; i < 3000; ++i)
        sub += "<key>s" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    large += "<key>sub</key><dict>" + sub + "</dict><key>after</key><array><dict/></array>";

    // Each text is what follows the opening, from the root dict to the end. The table does not say
    // what the result should be; it only demands that both readers agree, on acceptance as well as
    // on content.
    const std::string kTails[] = {
        dict("<key>a&amp;b</key><string>x &lt; y &#x1F600; caf\xC3\xA9 &#233;</string>"),
        dict("<key>lines</key><string>a\r\nb\rc\n</string><key>tab\tkey</key><true/>"),
        dict("<key>big</key><integer>99999999999999999999</integer><key>plus</key>"
             "<integer>+7</integer><key>spaced</key><integer> 5</integer><key>ref</key>"
             "<integer>&#x31;2</integer><key>none</key><integer></integer>"),
        dict("<key>huge</key><real>1e400</real><key>tiny</key><real>-1e-400</real><key>word</key>"
             "<real>abc</real><key>inf</key><real>-infinity</real><key>nan</key><real>nan</real>"),
        dict("<key>d</key><data>AAEC\n\tAwQ=</data><key>t</key><date>2024-01-01T00:00:00Z</date>"),
        dict("<key>a</key><array>\n<true/><array/><dict><key>x</key><string/></dict>"
             "<integer>1</integer><array><real>2.5</real></array></array>"),
        dict("<key>e</key><dict/><key>f</key><array/><key>g</key><string></string>"
             "<key>h</key><string/><key></key><false/>"),
        dict("<key>b</key><true/><key>a</key><false/><key>b</key><integer>2</integer>"
             "<key>s</key><dict><key>z</key><true/><key>y</key><true/><key>z</key><false/></dict>"),
        dict("\n\t<key> k </key>\r\n <string>  </string>\n<key>kept</key><integer>3</integer>\n"),
        dict(close(nested + "<key>leaf</key><dict/>", 255)),
        dict(close(nested, 255)),
        dict(large),
        "<dict/>\n</plist>\n",
        " \n<dict/>\n</plist>\n\n",
        // Read through the tree: comments, CDATA, attributes, other spellings of end tags.
        dict("<key>k</key><!-- c --><true/>"),
        dict("<key>k</key><string> <![CDATA[a<b]]> </string>"),
        dict("<key>k</key><string xml:space=\"preserve\">x</string>"),
        dict("<key>k</key><string>x</string ><key>t</key><true />"),
        // Refused by both.
        dict(close(tooDeep + "<key>leaf</key><true/>", 256)),
        dict(close(tooDeep, 256)),
        dict(close(nested + "<key>leaf</key><array/>", 255)),
        dict("<key>k</key><string>caf\xE9</string>"),
        dict("<key>k</key><string>a&#0;b</string>"),
        dict("<key>k</key><string>a\x01</string>"),
        dict("<key>k</key><string>&nbsp;</string>"),
        dict("<key>k</key><true>yes</true>"),
        dict("<key>a</key><true/>stray"),
        dict("<key>k</key>"),
        dict("<true/>"),
        dict("<key>k</key><string>a</strin>"),
        dict("<key>k</key><integer>1</real>"),
        dict("<key>k</key><color/>"),
        dict("<key>k</key><dict><key>x</key><true/>"),
        "<dict/>\n</plist>\n<dict/>",
        "<dict/>\n</plist>trailing",
        "<array/>\n</plist>\n",
        "<dict>",
        "",
    };
    for (const std::string& tail : kTails)
    {
        const std::string what = tail.substr(0, 80);
        struct Read
        {
            bool ok = false;
            PropList list;
        };
        const auto read = [&](const std::string& inPrologue)
        {
            Read result;
            // Both readings start from the same two entries. One of the texts has a key "kept" of
            // its own and must replace this one, while "zz" is in none of them and must outlive
            // the merge.
            result.list.SetValue("kept", UTF16String(u"before"));
            result.list.SetValue("zz", true);
            try
            {
                utils::ParseXML(inPrologue + tail, result.list, false);
                result.ok = true;
            }
            catch (const file_exception&)
            {
            }
            return result;
        };
        const Read direct = read(saved);
        const Read tree = read(other);
        EXPECT_EQ(direct.ok, tree.ok) << what;
        EXPECT_EQ(direct.list, tree.list) << what;
        // Agreement between the readers is not enough for a refused text, since both could have
        // changed the list in the same way. It is therefore also compared with a list built
        // separately.
        if (!direct.ok)
        {
            PropList untouched;
            untouched.SetValue("kept", UTF16String(u"before"));
            untouched.SetValue("zz", true);
            EXPECT_EQ(direct.list, untouched) << what;
        }
    }
}

TEST(PropListFile, LoadReadsWhatOtherToolsWrite)
{
    // The text opens with a byte order mark, mixes line endings, has keys out of order and uses
    // "dup" twice far apart; the later value, 2, must win. A raw CR LF is read as a line feed, but
    // the carriage return written as a character reference stays one.
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- no document type -->\r\n"
        "<plist version=\"1.0\">\r\n<dict>\r\n"
        "\t<key>zebra</key>\r\n\t<string>first\r\nline</string>\r\n" // CR LF reads as LF
        "\t<key>apple</key><true />\r\n"
        "\t<key>dup</key><integer>1</integer>\r\n"
        "\t<key>entities</key><string>&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;&#13;</string>\n"
        "\t<key>cdata</key><string>a<![CDATA[<b> & ]]>c<!-- dropped -->d</string>\n"
        "\t<key>plus</key><integer>+5</integer>\n"
        "\t<key>exp</key><real>1E3</real>\n"
        "\t<key>neg inf</key><real>-inf</real>\n"
        "\t<key>pos inf</key><real>+infinity</real>\n"
        "\t<key>nan</key><real>NaN</real>\n"
        "\t<key>empty dict</key><dict>\n\t</dict>\n"
        "\t<key>empty string</key><string/>\n"
        "\t<key>array</key><array><string>x</string><dict><key>q</key><true/></dict></array>\n"
        "\t<key>data</key><data>AAEC</data>\n"
        "\t<key>date</key><date>2024-01-02T03:04:05Z</date>\n"
        "\t<key>dup</key><integer>2</integer>\n"
        "\t<key>sub</key><dict><key>b</key><false/><key>a</key><real>0.0</real></dict>\n"
        "</dict>\r\n</plist>\r\n";
    const fs::path path = MakeTempDir() / "other.xml";
    WriteFileBytes(path, xml);
    PropList loaded = LoadFile(path);

    double nan = 0;
    ASSERT_TRUE(loaded.GetValue("nan", nan));
    EXPECT_TRUE(std::isnan(nan));
    loaded.Remove("nan");
    // Kept as read (their values: EveryKindSurvivesALoadAndASave).
    EXPECT_EQ(loaded.Kind("array"), ValueKind::kArray);
    EXPECT_EQ(loaded.Kind("data"), ValueKind::kData);
    EXPECT_EQ(loaded.Kind("date"), ValueKind::kDate);
    // Checked by kind and then taken out, like the NaN, so that the rest can be compared with a
    // list built by SetValue.
    for (const char* key : {"array", "data", "date"})
        loaded.Remove(key);

    PropList expected;
    expected.SetValue("zebra", UTF16String(u"first\nline"));
    expected.SetValue("apple", true);
    expected.SetValue("dup", std::int32_t{2});
    expected.SetValue("entities", UTF16String(u"&<>\"'\u00e9\U0001F600\r"));
    // A CDATA section is taken letter for letter and a comment adds nothing, so "a", "<b> & ", "c"
    // and "d" join into one string.
    expected.SetValue("cdata", UTF16String(u"a<b> & cd"));
    expected.SetValue("plus", std::int32_t{5});
    expected.SetValue("exp", 1000.0);
    expected.SetValue("neg inf", -kInf);
    expected.SetValue("pos inf", kInf);
    expected.GetOrCreateSubList("empty dict");
    expected.SetValue("empty string", UTF16String());
    PropList* sub = expected.GetOrCreateSubList("sub");
    sub->SetValue("a", 0.0);
    sub->SetValue("b", false);
    EXPECT_EQ(loaded, expected);
}

// What another tool or a later version writes: every kind, nested arrays, data split over
// lines, the whole signed and unsigned 64-bit range, numbers a typed read cannot hold.
TEST(PropListFile, EveryKindSurvivesALoadAndASave)
{
    // Written exactly as a save would write it, since the bytes are compared: keys in byte order,
    // one tab per level, and the data with its line breaks. An entry added here has to go in its
    // sorted place or the comparison fails.
    const std::string body = "\t<key>array</key>\n"
                             "\t<array>\n"
                             "\t\t<string>x</string>\n"
                             "\t\t<array>\n"
                             "\t\t\t<integer>1</integer>\n"
                             "\t\t\t<array/>\n"
                             "\t\t</array>\n"
                             "\t\t<dict>\n"
                             "\t\t\t<key>in dict</key>\n"
                             "\t\t\t<array>\n"
                             "\t\t\t\t<true/>\n"
                             "\t\t\t\t<data>AAEC</data>\n"
                             "\t\t\t</array>\n"
                             "\t\t</dict>\n"
                             "\t\t<real>0.5</real>\n"
                             "\t</array>\n"
                             "\t<key>data</key>\n"
                             "\t<data>\n\tPGE+YiZj\n\tAAEC\n\t</data>\n"
                             "\t<key>date</key>\n"
                             "\t<date>2024-01-02T03:04:05Z</date>\n"
                             "\t<key>empty data</key>\n"
                             "\t<data></data>\n"
                             "\t<key>int64 max + 1</key>\n"
                             "\t<integer>9223372036854775808</integer>\n"
                             "\t<key>int64 min</key>\n"
                             "\t<integer>-9223372036854775808</integer>\n"
                             "\t<key>no number</key>\n"
                             "\t<integer>12 &amp; more</integer>\n"
                             "\t<key>real beyond double</key>\n"
                             "\t<real>1e999</real>\n"
                             "\t<key>uint64 max</key>\n"
                             "\t<integer>18446744073709551615</integer>\n";
    const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n<dict>\n" +
                             body + "</dict>\n</plist>\n";
    const fs::path path = MakeTempDir() / "kinds.xml";
    WriteFileBytes(path, file);
    PropList loaded = LoadFile(path);
    // Saves over the file just loaded and compares it with the original text, so a value that was
    // shortened, rounded or laid out again would show.
    utils::SavePropList(U16(path.string()), loaded);
    EXPECT_EQ(ReadFileBytes(path), file) << "written back value for value, in the same form";
    EXPECT_EQ(LoadFile(path), loaded);

    std::int64_t integer = 0;
    EXPECT_TRUE(loaded.GetValue("int64 min", integer));
    EXPECT_EQ(integer, std::numeric_limits<std::int64_t>::min());
    // Two of these are beyond the signed 64-bit range and one is no number at all. They keep the
    // kind integer, so a save can write them back, but a typed read reports failure and does not
    // give a cut-off value.
    for (const char* key : {"int64 max + 1", "uint64 max", "no number"})
    {
        EXPECT_EQ(loaded.Kind(key), ValueKind::kInteger) << key;
        EXPECT_FALSE(loaded.GetValue(key, integer)) << key;
    }
    double real = 0;
    EXPECT_EQ(loaded.Kind("real beyond double"), ValueKind::kReal);
    // 1e999 is too large for a double and the read is refused; it is not turned into infinity,
    // which would change the value without notice.
    EXPECT_FALSE(loaded.GetValue("real beyond double", real));
    EXPECT_EQ(loaded.GetSubList("array"), nullptr);

    // A kept value is a value like any other: equal lists hold equal ones.
    PropList changed = loaded;
    EXPECT_EQ(changed, loaded);
    // The same date one second later, merged over the copy. The lists must now differ, which shows
    // that values kept as read are compared by content and not by kind alone.
    WriteFileBytes(path, Plist("<key>date</key><date>2024-01-02T03:04:06Z</date>"));
    utils::LoadPropList(U16(path.string()), changed, false);
    EXPECT_NE(changed, loaded);
}

TEST(PropListFile, RealTooSmallForADoubleReadsAsTheNearestOne)
{
    const fs::path path = MakeTempDir() / "tiny.xml";
    // The first two values are far below the smallest double and round to zero, keeping their
    // sign. 3e-324 is more than half of the smallest denormal, about 4.94e-324, so it rounds up to
    // that and not down to zero. Unlike a value that is too large, these must be accepted.
    WriteFileBytes(path, Plist("<key>tiny</key><real>1e-400</real>"
                               "<key>negative</key><real>-2.5e-999</real>"
                               "<key>denormal</key><real>3e-324</real>"));
    const PropList loaded = LoadFile(path);
    // Starts at 1 so that the zero checked below must come from the read.
    double value = 1;
    ASSERT_TRUE(loaded.GetValue("tiny", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(std::signbit(value));
    ASSERT_TRUE(loaded.GetValue("negative", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(std::signbit(value));
    ASSERT_TRUE(loaded.GetValue("denormal", value));
    EXPECT_EQ(value, std::numeric_limits<double>::denorm_min());
}

TEST(PropListFile, WhitespaceAroundACDataSectionBelongsToTheString)
{
    const fs::path path = MakeTempDir() / "cdata.xml";
    // White space means different things here: between the elements of a dict or an array it is
    // only layout, but inside a string it is content, even when a CDATA section splits the text or
    // when there is nothing else in it.
    WriteFileBytes(path, "<plist version=\"1.0\">\n<dict>\n"
                         "\t<key>padded</key>\n\t<string>  <![CDATA[a]]>  </string>\n"
                         "\t<key>lines</key>\n\t<string>\n\t<![CDATA[<b>]]>\n</string>\n"
                         "\t<key>spaces</key>\n\t<string>   </string>\n"
                         "\t<key>array</key>\n\t<array>\n\t\t<string> x </string>\n\t</array>\n"
                         "\t<key>dict</key>\n\t<dict>\n\t\t<key>k</key>\n\t\t<true/>\n\t</dict>\n"
                         "</dict>\n</plist>\n");
    const PropList loaded = LoadFile(path);
    UTF16String text;
    ASSERT_TRUE(loaded.GetValue("padded", text));
    EXPECT_EQ(text, u"  a  ");
    ASSERT_TRUE(loaded.GetValue("lines", text));
    EXPECT_EQ(text, u"\n\t<b>\n");
    ASSERT_TRUE(loaded.GetValue("spaces", text));
    EXPECT_EQ(text, u"   ");
    ASSERT_NE(loaded.GetSubList("dict"), nullptr);
    bool flag = false;
    EXPECT_TRUE(loaded.GetSubList("dict")->GetValue("k", flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(loaded.Kind("array"), ValueKind::kArray);
}

TEST(PropListFile, LoadMergesOrReplacesAndLeavesTheListOnReadErrors)
{
    const fs::path folder = MakeTempDir();
    const fs::path path = folder / "prefs.xml";
    WriteFileBytes(path, Plist("<key>shared</key><string>new</string>"
                               "<key>sub</key><dict><key>b</key><true/></dict>"));
    // Covers the three situations of a merge: a key only in the list, a key in both, and a
    // sub-list in both with different content.
    PropList start;
    start.SetValue("kept", std::int32_t{1});
    start.SetValue("shared", UTF16String(u"old"));
    start.GetOrCreateSubList("sub")->SetValue("a", true);

    PropList merged = start;
    utils::LoadPropList(U16(path.string()), merged, false);
    PropList expected;
    expected.SetValue("kept", std::int32_t{1});
    expected.SetValue("shared", UTF16String(u"new"));
    expected.GetOrCreateSubList("sub")->SetValue("b", true); // a dict replaces, never merges
    EXPECT_EQ(merged, expected);

    PropList replaced = start;
    utils::LoadPropList(U16(path.string()), replaced, true);
    // With the replace flag the result is the file's content alone, so it is the merged result
    // without the key that only the list had.
    expected.Remove("kept");
    EXPECT_EQ(replaced, expected);

    mkfifo((folder / "pipe").c_str(), 0644); // opening it must not wait for a writer
    // A sparse file far larger than memory: refused before anything is read or allocated.
    WriteFileBytes(folder / "huge.xml", Plist("<key>k</key><true/>"));
    // 2 to the power of 40 bytes, of which almost none take up space on disk. The file begins with
    // a valid document, so it is the size that must cause the refusal.
    fs::resize_file(folder / "huge.xml", std::uintmax_t{1} << 40);
    for (const fs::path& unreadable :
         {folder / "missing.xml", folder, folder / "pipe", folder / "huge.xml"})
    {
        // The replace flag is set, which would empty the list on success. That must not happen
        // before the file has been read, so a failed load leaves the starting content in place.
        PropList list = start;
        EXPECT_THROW(utils::LoadPropList(U16(unreadable.string()), list, true), file_exception)
            << unreadable;
        EXPECT_EQ(list, start) << unreadable;
    }
    for (const auto& [name, error] : {std::pair{"missing.xml", ENOENT}, {"huge.xml", EFBIG}})
    {
        try
        {
            PropList list;
            utils::LoadPropList(U16((folder / name).string()), list, true);
            ADD_FAILURE() << name << ": loaded";
        }
        catch (const file_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), error) << name;
            EXPECT_EQ(e.Path(), U16((folder / name).string())) << name;
        }
    }

    // The same read for a file that may be missing: no file there is an error code, not an
    // exception; any other failure still raises, and a file there reads as above.
    for (const auto& [missing, error] : {std::pair{folder / "missing.xml", ENOENT},
                                         {folder / "no-folder" / "prefs.xml", ENOENT},
                                         {path / "prefs.xml", ENOTDIR}})
    {
        // The last of the three paths runs through a regular file, which the system reports with a
        // code of its own, and it counts as no file there just the same. The list must stay as it
        // was although the replace flag is set.
        PropList list = start;
        int got = 0;
        EXPECT_NO_THROW(got = utils::LoadPropListIfThere(U16(missing.string()), list, true))
            << missing;
        EXPECT_EQ(got, error) << missing;
        EXPECT_EQ(list, start) << missing;
    }
    for (const fs::path& unreadable : {folder, folder / "pipe", folder / "huge.xml"})
    {
        PropList list = start;
        EXPECT_THROW(utils::LoadPropListIfThere(U16(unreadable.string()), list, true),
                     file_exception)
            << unreadable;
        EXPECT_EQ(list, start) << unreadable;
    }
    // This file is there, so its bad content must raise even in the call that puts up with a
    // missing file. Otherwise damaged preferences would be taken for absent ones.
    WriteFileBytes(folder / "malformed.xml", Plist("<key>k</key><string>caf\xE9</string>"));
    PropList list = start;
    EXPECT_THROW(utils::LoadPropListIfThere(U16((folder / "malformed.xml").string()), list, false),
                 file_exception);
    EXPECT_EQ(list, start);
    // The result 0 means that a file was found and read, and the list must then equal what the
    // plain load gave above.
    EXPECT_EQ(utils::LoadPropListIfThere(U16(path.string()), list, true), 0);
    EXPECT_EQ(list, replaced);
}

// What a save writes, a load reads back, up to the same nesting limit.
TEST(PropListFile, NestingLimitIsTheSameForSaveAndLoad)
{
    PropList root;
    PropList* level = &root;
    // 255 sub-lists below the root make 256 levels, the deepest that may be saved. The value at
    // the bottom proves that the last level is really written and read.
    for (int depth = 1; depth < 256; ++depth)
        level = level->GetOrCreateSubList("d");
    level->SetValue("bottom", true);
    const fs::path path = SaveToTemp(root);
    EXPECT_EQ(LoadFile(path), root);

    // The list in memory takes the extra level without complaint; the refusal comes when it is
    // turned into XML. This way no file is written that a load would then reject.
    level->GetOrCreateSubList("one too deep");
    EXPECT_THROW(utils::SerializeToXML(root), file_exception);
}

// ---- a standard property-list tool ----

TEST(PropListInterop, PlistutilReadsWhatWeSave)
{
    PropList sample = MakeSample();
    sample.SetValue("nan", std::nan(""));
    const fs::path ours = SaveToTemp(sample);
    const fs::path back = RoundTripThroughPlistutil(ours);
    // A fatal failure in the helper ends only the helper, so the test has to ask for it and stop.
    // Going on would read a file that may not exist.
    if (HasFatalFailure())
        return;

    // The tool read "&#13;" as a carriage return; it writes it raw, which every XML reader
    // (ours too) then reads as a line feed. The expected list follows that.
    const std::string backBytes = ReadFileBytes(back);
    EXPECT_NE(backBytes.find("a\rb"), std::string::npos);
    PropList expected = MakeSample();
    for (std::size_t i = 0; i < HardStrings().size(); ++i)
    {
        UTF16String text = HardStrings()[i];
        // Removes the CR of each CR LF pair first and then turns the single ones into line feeds,
        // as an XML reader does: "a", CR LF, "b", CR becomes "a", LF, "b", LF. In the other order
        // each pair would give two line feeds.
        for (std::size_t p = 0; (p = text.find(u"\r\n", p)) != UTF16String::npos;)
            text.erase(p, 1);
        std::replace(text.begin(), text.end(), u'\r', u'\n');
        expected.SetValue("hard " + std::to_string(i), text);
    }
    // The key with a carriage return is changed in the same way by the tool's file, so the
    // expected list has it under its new name.
    expected.Remove("key with <&> and \r");
    expected.SetValue("key with <&> and \n", UTF16String(u"markup in a key"));

    PropList loaded = LoadFile(back);
    double nan = 0;
    ASSERT_TRUE(loaded.GetValue("nan", nan));
    EXPECT_TRUE(std::isnan(nan));
    loaded.Remove("nan");
    EXPECT_EQ(loaded, expected);
    if (loaded != expected)
        ADD_FAILURE() << "tool's file:\n" << backBytes;
}

TEST(PropListInterop, WeLoadWhatPlistutilWrites)
{
    const fs::path source = MakeTempDir() / "tool-source.xml";
    // The values lie at the limits of their types and the keys are not sorted. The file goes
    // through the tool first, so what is loaded is the tool's own spelling of it.
    WriteFileBytes(source, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "<key>OutputFilePath</key><string>/Users/\u00e9l\u00e8ve/Movies &amp; "
                           "Clips/\u65e5\u672c \U0001F3AC</string>\n"
                           "<key>UseOutputFilePath</key><true/>\n"
                           "<key>Disabled</key><false/>\n"
                           "<key>Count</key><integer>4294967295</integer>\n"
                           "<key>Min</key><integer>-9223372036854775808</integer>\n"
                           "<key>Max</key><integer>9223372036854775807</integer>\n"
                           "<key>Ratio</key><real>0.1</real>\n"
                           "<key>Big</key><real>1.7976931348623157e+308</real>\n"
                           "<key>Inf</key><real>-infinity</real>\n"
                           "<key>Tabs</key><string>a\tb\nc  </string>\n"
                           "<key>Empty</key><string></string>\n"
                           "<key>Window</key><dict><key>Left</key><integer>-20</integer>"
                           "<key>Inner</key><dict/></dict>\n"
                           "</dict>\n</plist>\n");
    const fs::path back = RoundTripThroughPlistutil(source);
    if (HasFatalFailure())
        return;

    // Built by hand and compared with both files, the tool's output and the source text. If only
    // the first comparison fails, the difference comes from how the tool writes or how that
    // spelling is read, and not from the source.
    PropList expected;
    expected.SetValue(
        "OutputFilePath",
        UTF16String(u"/Users/\u00e9l\u00e8ve/Movies & Clips/\u65e5\u672c \U0001F3AC"));
    expected.SetValue("UseOutputFilePath", true);
    expected.SetValue("Disabled", false);
    expected.SetValue("Count", std::numeric_limits<std::uint32_t>::max());
    expected.SetValue("Min", std::numeric_limits<std::int64_t>::min());
    expected.SetValue("Max", std::numeric_limits<std::int64_t>::max());
    expected.SetValue("Ratio", 0.1);
    expected.SetValue("Big", std::numeric_limits<double>::max());
    expected.SetValue("Inf", -kInf);
    expected.SetValue("Tabs", UTF16String(u"a\tb\nc  "));
    // An element with no text between its tags is an empty string that is present, not a missing
    // key.
    expected.SetValue("Empty", UTF16String());
    PropList* window = expected.GetOrCreateSubList("Window");
    window->SetValue("Left", std::int32_t{-20});
    window->GetOrCreateSubList("Inner");
    EXPECT_EQ(LoadFile(back), expected) << ReadFileBytes(back);
    EXPECT_EQ(LoadFile(source), expected);
}
