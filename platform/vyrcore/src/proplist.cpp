// PropList, and its XML form (ParseXML / SerializeToXML).
//
// Storage: a sorted array of (key, value) entries, the keys' bytes in one string per list.
// Lookups are binary searches, and a list costs a few allocations instead of one or two per
// entry, which makes loading and destroying lists several times faster than a node-based map.
// A new key or a removal moves the entries after it: cheap for the lists this is made for
// (preferences: tens to a few thousand keys); a load sorts once. A sub-list lives in its own
// allocation, so a pointer from GetSubList stays valid while other entries come and go.
//
// Reading: pugixml builds the document tree without decoding references or line ends; the
// text of each key and value is then decoded here in one pass that also checks that every
// character is one XML 1.0 allows and converts to UTF-16. That keeps the exact length of the
// text (a "&#0;" would otherwise end a C string early) and reports every fault as a malformed
// file instead of a changed value.
//
// Writing: the document is written straight into a string (building a pugixml tree only to
// print it costs more than the whole write). Text is escaped so that every reader gives back
// the same characters: '&', '<', '>' as entities, and a carriage return as "&#13;" (a raw one
// would come back as a line feed).
#include "vyrcore/proplist.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <pugixml.hpp>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "vyrcore/filesupport.h"

namespace vyrcore::proplist
{
namespace
{
// A sub-list in its own allocation (see the top of the file). Copies are deep.
struct SubList
{
    std::unique_ptr<PropList> mList;

    SubList() : mList(std::make_unique<PropList>()) {}
    explicit SubList(PropList&& inList) : mList(std::make_unique<PropList>(std::move(inList))) {}
    SubList(const SubList& inOther) : mList(std::make_unique<PropList>(*inOther.mList)) {}
    SubList(SubList&&) noexcept = default;
    SubList& operator=(const SubList& inOther)
    {
        if (mList)
            *mList = *inOther.mList;
        else
            mList = std::make_unique<PropList>(*inOther.mList);
        return *this;
    }
    SubList& operator=(SubList&&) noexcept = default;
    friend bool operator==(const SubList& inA, const SubList& inB)
    {
        return *inA.mList == *inB.mList;
    }
};

// The alternatives are in the order of ValueKind, so index() is the kind.
using Value = std::variant<bool, std::int64_t, double, UTF16String, SubList>;
static_assert(std::variant_size_v<Value> == static_cast<std::size_t>(ValueKind::kList) + 1);

// An entry's key lies in the owning list's key store (Impl::mKeyBytes): all keys of a list
// back to back in one string rather than one allocation per key, which is most of the cost
// of loading and destroying a list.
struct Entry
{
    std::size_t mKeyOffset;
    std::size_t mKeySize;
    Value mValue;
};

using Entries = std::vector<Entry>;
} // namespace

// Impl is a member of PropList, so its helpers may reach the private mImpl. A list without
// entries may have no Impl at all: construction and moves never allocate.
struct PropList::Impl
{
    // The bytes of every key, and of removed keys until the store is compacted.
    std::string mKeyBytes;
    // Sorted by key, keys unique.
    Entries mEntries;
    std::size_t mDeadKeyBytes = 0;

    std::string_view KeyOf(const Entry& inEntry) const
    {
        return std::string_view(mKeyBytes.data() + inEntry.mKeyOffset, inEntry.mKeySize);
    }
    bool Less(const Entry& inA, const Entry& inB) const { return KeyOf(inA) < KeyOf(inB); }

    Entries::const_iterator LowerBound(std::string_view inKey) const
    {
        return std::lower_bound(mEntries.begin(), mEntries.end(), inKey,
                                [this](const Entry& inEntry, std::string_view inK)
                                { return KeyOf(inEntry) < inK; });
    }
    Entries::iterator LowerBound(std::string_view inKey)
    {
        return mEntries.begin() + (std::as_const(*this).LowerBound(inKey) - mEntries.cbegin());
    }
    const Entry* FindEntry(std::string_view inKey) const
    {
        const auto it = LowerBound(inKey);
        return it != mEntries.end() && KeyOf(*it) == inKey ? &*it : nullptr;
    }

    // An entry whose key is stored here. inKey must not lie in this store.
    Entry MakeEntry(std::string_view inKey, Value&& inValue)
    {
        const std::size_t offset = mKeyBytes.size();
        mKeyBytes.append(inKey);
        return Entry{offset, inKey.size(), std::move(inValue)};
    }

    void Erase(Entries::iterator inEntry)
    {
        mDeadKeyBytes += inEntry->mKeySize;
        mEntries.erase(inEntry);
        if (mDeadKeyBytes > 4096 && mDeadKeyBytes * 2 > mKeyBytes.size())
            CompactKeys();
    }

    void CompactKeys()
    {
        std::string live;
        live.reserve(mKeyBytes.size() - mDeadKeyBytes);
        for (Entry& entry : mEntries)
        {
            const std::size_t offset = live.size();
            live.append(KeyOf(entry));
            entry.mKeyOffset = offset;
        }
        mKeyBytes = std::move(live);
        mDeadKeyBytes = 0;
    }

    // Sorts entries added in any order; of equal keys the last one added stays.
    void SortAndDropDuplicates()
    {
        std::stable_sort(mEntries.begin(), mEntries.end(),
                         [this](const Entry& inA, const Entry& inB) { return Less(inA, inB); });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mEntries.size(); ++i)
        {
            if (kept > 0 && KeyOf(mEntries[kept - 1]) == KeyOf(mEntries[i]))
            {
                mDeadKeyBytes += mEntries[kept - 1].mKeySize;
                mEntries[kept - 1] = std::move(mEntries[i]);
            }
            else if (kept++ != i)
                mEntries[kept - 1] = std::move(mEntries[i]);
        }
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(kept), mEntries.end());
    }

    // Reals are the same when their bits are: a NaN equals the NaN it was copied from (so a
    // list holding one still equals its copy), and 0.0 differs from -0.0, as their files do.
    static bool SameValue(const Value& inA, const Value& inB)
    {
        const double* a = std::get_if<double>(&inA);
        const double* b = std::get_if<double>(&inB);
        if (a != nullptr && b != nullptr)
            return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
        return inA == inB;
    }

    friend bool operator==(const Impl& inA, const Impl& inB)
    {
        if (inA.mEntries.size() != inB.mEntries.size())
            return false;
        for (std::size_t i = 0; i < inA.mEntries.size(); ++i)
            if (inA.KeyOf(inA.mEntries[i]) != inB.KeyOf(inB.mEntries[i]) ||
                !SameValue(inA.mEntries[i].mValue, inB.mEntries[i].mValue))
                return false;
        return true;
    }

    static const Impl& Get(const PropList& inList)
    {
        static const Impl kEmpty;
        return inList.mImpl ? *inList.mImpl : kEmpty;
    }
    static Impl& Mutable(PropList& ioList)
    {
        if (!ioList.mImpl)
            ioList.mImpl = std::make_unique<Impl>();
        return *ioList.mImpl;
    }
    static const Value* Find(const PropList& inList, std::string_view inKey)
    {
        const Entry* entry = Get(inList).FindEntry(inKey);
        return entry ? &entry->mValue : nullptr;
    }
    static Value* Find(PropList& ioList, std::string_view inKey)
    {
        return const_cast<Value*>(Find(std::as_const(ioList), inKey));
    }
    // Stores inValue under inKey, replacing the old value in place.
    template <class T> static T& Store(PropList& ioList, std::string_view inKey, T&& inValue)
    {
        Impl& impl = Mutable(ioList);
        auto it = impl.LowerBound(inKey);
        if (it != impl.mEntries.end() && impl.KeyOf(*it) == inKey)
            return it->mValue.template emplace<T>(std::forward<T>(inValue));
        Entry entry = impl.MakeEntry(inKey, Value(std::in_place_type<T>, std::forward<T>(inValue)));
        it = impl.mEntries.insert(it, std::move(entry));
        return std::get<T>(it->mValue);
    }
    // Replaces ioList's entries by inLoaded's, or merges inLoaded's entries into them,
    // inLoaded winning on equal keys. A sub-list replaced by a sub-list keeps its address.
    static void Merge(PropList& ioList, Impl&& inLoaded)
    {
        Impl& old = Mutable(ioList);
        if (old.mEntries.empty())
        {
            old = std::move(inLoaded);
            return;
        }
        Impl merged;
        merged.mKeyBytes.reserve(old.mKeyBytes.size() + inLoaded.mKeyBytes.size());
        merged.mEntries.reserve(old.mEntries.size() + inLoaded.mEntries.size());
        auto a = old.mEntries.begin();
        auto b = inLoaded.mEntries.begin();
        const auto take = [&merged](const Impl& inFrom, Entry& ioEntry) {
            merged.mEntries.push_back(
                merged.MakeEntry(inFrom.KeyOf(ioEntry), std::move(ioEntry.mValue)));
        };
        while (a != old.mEntries.end() || b != inLoaded.mEntries.end())
        {
            if (b == inLoaded.mEntries.end() ||
                (a != old.mEntries.end() && old.KeyOf(*a) < inLoaded.KeyOf(*b)))
                take(old, *a++);
            else if (a == old.mEntries.end() || inLoaded.KeyOf(*b) < old.KeyOf(*a))
                take(inLoaded, *b++);
            else
            {
                auto* oldList = std::get_if<SubList>(&a->mValue);
                auto* newList = std::get_if<SubList>(&b->mValue);
                if (oldList && newList)
                    *oldList->mList = std::move(*newList->mList);
                else
                    a->mValue = std::move(b->mValue);
                take(old, *a++);
                ++b;
            }
        }
        old = std::move(merged);
    }
};

namespace
{
// Dicts nested deeper than this are refused when reading and when writing, so that what a
// save writes, a load reads back, and a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

constexpr std::string_view kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                     "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

// Special reals: written as these words; read back from them and from the other spellings
// that std::from_chars knows (inf, infinity, nan, any case), with an optional '+'.
constexpr std::string_view kNaNText = "nan";
constexpr std::string_view kPlusInfinityText = "+infinity";
constexpr std::string_view kMinusInfinityText = "-infinity";

bool IsXmlChar(std::uint32_t inC)
{
    if (inC < 0x20)
        return inC == 0x09 || inC == 0x0A || inC == 0x0D;
    if (inC <= 0xD7FF)
        return true;
    if (inC < 0xE000)
        return false;
    if (inC <= 0xFFFD)
        return true;
    return inC >= 0x10000 && inC <= 0x10FFFF;
}

// True when XML can carry inText: no unpaired surrogate, only characters XML 1.0 allows.
bool IsXmlText(std::u16string_view inText)
{
    const std::size_t size = inText.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        const char16_t unit = inText[i];
        if (unit >= 0x20 && unit < 0xD800)
            continue;
        if (U16_IS_LEAD(unit))
        {
            if (i + 1 < size && U16_IS_TRAIL(inText[i + 1]))
            {
                ++i;
                continue;
            }
            return false;
        }
        if (!IsXmlChar(unit))
            return false;
    }
    return true;
}

// Decodes the UTF-8 sequence at inBytes[ioIndex] (advancing ioIndex); negative when it is
// ill-formed or not a character XML allows.
std::int32_t NextXmlChar(const std::uint8_t* inBytes, std::int32_t& ioIndex, std::int32_t inSize)
{
    UChar32 c;
    U8_NEXT(inBytes, ioIndex, inSize, c);
    return c >= 0 && IsXmlChar(static_cast<std::uint32_t>(c)) ? c : -1;
}

// True when inText is well-formed UTF-8 holding only characters XML 1.0 allows.
bool IsXmlText(std::string_view inText)
{
    if (inText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inText.data());
    const auto size = static_cast<std::int32_t>(inText.size());
    std::int32_t i = 0;
    while (i < size)
    {
        if (bytes[i] >= 0x20 && bytes[i] < 0x80)
            ++i;
        else if (NextXmlChar(bytes, i, size) < 0)
            return false;
    }
    return true;
}

[[noreturn]] void Malformed(const std::string& inWhat, pugi::xml_node inNode)
{
    std::string reason = "malformed property list: " + inWhat;
    if (inNode)
        reason += " (at byte " + std::to_string(inNode.offset_debug()) + ")";
    throw filesupport::file_exception(UTF16String(), reason, 0);
}

// ---- reading ----

void PutCodePoint(char16_t*& ioOut, std::uint32_t inC)
{
    if (inC <= 0xFFFF)
        *ioOut++ = static_cast<char16_t>(inC);
    else
    {
        *ioOut++ = static_cast<char16_t>(U16_LEAD(inC));
        *ioOut++ = static_cast<char16_t>(U16_TRAIL(inC));
    }
}

void PutCodePoint(char*& ioOut, std::uint32_t inC)
{
    std::uint8_t buffer[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(inC)); // inC is a checked code point
    std::memcpy(ioOut, buffer, static_cast<std::size_t>(n));
    ioOut += n;
}

// True when a byte of inBytes is a control, non-ASCII, or '&': anything the reader must look
// at rather than copy. Eight bytes at a time: this runs over every key and value of a file.
bool HasSpecialByte(const std::uint8_t* inBytes, std::size_t inSize)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= inSize; i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, inBytes + i, 8);
        // With no high bit set (checked first), a byte below 0x20 borrows into its own high
        // bit when 0x20 is subtracted, and so does a zero byte of word ^ "&&&&&&&&" minus 1.
        const std::uint64_t amps = word ^ (kOnes * '&');
        if ((word & kHighBits) || ((word - kOnes * 0x20) & ~word & kHighBits) ||
            ((amps - kOnes) & ~amps & kHighBits))
            return true;
    }
    for (; i < inSize; ++i)
        if (inBytes[i] < 0x20 || inBytes[i] >= 0x80 || inBytes[i] == '&')
            return true;
    return false;
}

// Decodes one reference after its '&' at inText[ioPos]; ioPos ends after the ';'. Returns the
// character, or a negative value when the reference is not one XML defines or names a
// character XML does not allow.
std::int64_t DecodeReference(const char* inText, std::size_t inSize, std::size_t& ioPos)
{
    const std::size_t start = ioPos + 1;
    const void* semicolon =
        std::memchr(inText + start, ';', std::min<std::size_t>(inSize - start, 32));
    if (!semicolon)
        return -1;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(semicolon) - inText);
    const std::string_view name(inText + start, end - start);
    ioPos = end + 1;
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return -1;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits[0] == '-' || digits[0] == '+')
        return -1;
    std::uint32_t value = 0;
    const auto [ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !IsXmlChar(value))
        return -1;
    return value;
}

// Appends character data to ioOut: references decoded (unless inCData), line ends normalised
// (CR LF and a lone CR become LF, as XML prescribes), every character checked. The decoded
// text never has more code units than its source, so the output is sized once.
template <class String>
void AppendText(const char* inText, bool inCData, String& ioOut, pugi::xml_node inNode)
{
    // Plain ASCII (the common case) is copied as it is.
    const std::size_t size = std::strlen(inText);
    if (size == 0)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inText);
    const bool special = HasSpecialByte(bytes, size);
    if (!special)
    {
        // Sized once and filled in place: append(first, last) would build a temporary.
        const std::size_t base = ioOut.size();
        ioOut.resize(base + size);
        std::copy(bytes, bytes + size, ioOut.data() + base);
        return;
    }
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        Malformed("text too long", inNode);

    const std::size_t base = ioOut.size();
    ioOut.resize(base + size);
    auto* out = ioOut.data() + base;
    std::size_t i = 0;
    while (i < size)
    {
        const std::uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x80 && b != '&')
        {
            *out++ = static_cast<typename String::value_type>(b);
            ++i;
        }
        else if (b == '&' && !inCData)
        {
            const std::int64_t c = DecodeReference(inText, size, i);
            if (c < 0)
                Malformed("invalid character or entity reference", inNode);
            PutCodePoint(out, static_cast<std::uint32_t>(c));
        }
        else if (b == '\r')
        {
            *out++ = '\n';
            ++i;
            if (i < size && bytes[i] == '\n')
                ++i;
        }
        else
        {
            auto index = static_cast<std::int32_t>(i);
            const std::int32_t c = NextXmlChar(bytes, index, static_cast<std::int32_t>(size));
            if (c < 0)
                Malformed("text is not valid UTF-8 or holds a character XML does not allow",
                          inNode);
            PutCodePoint(out, static_cast<std::uint32_t>(c));
            i = static_cast<std::size_t>(index);
        }
    }
    ioOut.resize(static_cast<std::size_t>(out - ioOut.data()));
}

// Compares a node name with a literal without a library call (names are checked for every
// element of the file).
template <std::size_t N> bool IsNamed(const char* inName, const char (&inLiteral)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (inName[i] != inLiteral[i])
            return false;
    return true;
}

// The text content of a key or value element. With parse_embed_pcdata the first run of text
// is the element's own value; comments and CDATA sections can split the rest into children.
template <class String> void CollectText(pugi::xml_node inElement, String& outText)
{
    AppendText(inElement.value(), false, outText, inElement);
    for (pugi::xml_node child = inElement.first_child(); child; child = child.next_sibling())
    {
        switch (child.type())
        {
        case pugi::node_pcdata:
            AppendText(child.value(), false, outText, child);
            break;
        case pugi::node_cdata:
            AppendText(child.value(), true, outText, child);
            break;
        default:
            Malformed(std::string("unexpected element <") + child.name() + "> inside <" +
                          inElement.name() + ">",
                      child);
        }
    }
}

// Whitespace alone may stand where no text belongs (an empty dict written over two lines).
bool IsXmlSpace(const char* inText)
{
    for (; *inText; ++inText)
        if (*inText != ' ' && *inText != '\t' && *inText != '\n' && *inText != '\r')
            return false;
    return true;
}

// Parses all of [inFirst, inLast) as a number; false when it is not one.
template <class T>
bool ParseNumber(const char* inFirst, const char* inLast, T& outValue, bool& outOutOfRange)
{
    // from_chars takes one leading '-' and no '+'.
    if (inLast - inFirst > 1 && *inFirst == '+' && inFirst[1] != '-')
        ++inFirst;
    const auto [ptr, ec] = std::from_chars(inFirst, inLast, outValue);
    outOutOfRange = ec == std::errc::result_out_of_range;
    return ec == std::errc() && ptr == inLast;
}

template <class T> T ReadNumber(pugi::xml_node inElement, const char* inKind)
{
    T value{};
    bool outOfRange = false;
    // The plain form straight from the document; references, CDATA and the like through
    // CollectText.
    const char* raw = inElement.value();
    if (!inElement.first_child() && ParseNumber(raw, raw + std::strlen(raw), value, outOfRange))
        return value;
    std::string text;
    CollectText(inElement, text);
    if (ParseNumber(text.data(), text.data() + text.size(), value, outOfRange))
        return value;
    if (outOfRange)
        Malformed(std::string(inKind) + " out of range: " + text, inElement);
    Malformed(std::string("not ") + inKind + ": \"" + text + "\"", inElement);
}

void ReadDict(pugi::xml_node inDict, PropList& ioList, int inDepth);

// Reads the value element inValue into outValue. False for the kinds that other tools may
// write but a PropList cannot hold (array, data, date): such an entry is left out, the rest
// loads.
bool ReadValue(pugi::xml_node inValue, int inDepth, Value& outValue)
{
    const char* name = inValue.name();
    switch (name[0])
    {
    case 's':
        if (IsNamed(name, "string"))
        {
            CollectText(inValue, outValue.emplace<UTF16String>());
            return true;
        }
        break;
    case 'i':
        if (IsNamed(name, "integer"))
        {
            outValue.emplace<std::int64_t>(ReadNumber<std::int64_t>(inValue, "an integer"));
            return true;
        }
        break;
    case 'r':
        if (IsNamed(name, "real"))
        {
            outValue.emplace<double>(ReadNumber<double>(inValue, "a real"));
            return true;
        }
        break;
    case 't':
    case 'f':
        if (IsNamed(name, "true") || IsNamed(name, "false"))
        {
            if (!IsXmlSpace(inValue.value()) || inValue.first_child())
                Malformed(std::string("<") + name + "> must be empty", inValue);
            outValue.emplace<bool>(name[0] == 't');
            return true;
        }
        break;
    case 'd':
        if (IsNamed(name, "dict"))
        {
            ReadDict(inValue, *outValue.emplace<SubList>().mList, inDepth + 1);
            return true;
        }
        if (IsNamed(name, "data") || IsNamed(name, "date"))
            return false;
        break;
    case 'a':
        if (IsNamed(name, "array"))
            return false;
        break;
    default:
        break;
    }
    // Text nodes have empty names and arrive here too.
    if (inValue.type() != pugi::node_element)
        Malformed("text inside <dict>", inValue);
    Malformed(std::string("unknown element <") + name + ">", inValue);
}

// Reads the key/value pairs of inDict and merges them into ioList. A key given twice keeps
// its last value. Nothing is merged when the dict is malformed.
void ReadDict(pugi::xml_node inDict, PropList& ioList, int inDepth)
{
    if (inDepth > kMaxDepth)
        Malformed("dicts nested more than " + std::to_string(kMaxDepth) + " deep", inDict);
    if (!IsXmlSpace(inDict.value()))
        Malformed("text inside <dict>", inDict);

    // Room for a small dict; larger ones grow (counting the children first costs more).
    PropList::Impl loaded;
    loaded.mEntries.reserve(8);
    loaded.mKeyBytes.reserve(128);
    bool sorted = true;

    pugi::xml_node child = inDict.first_child();
    while (child)
    {
        // Text nodes have empty names, so the name check alone serves the common path.
        if (!IsNamed(child.name(), "key"))
        {
            if (child.type() != pugi::node_element)
                Malformed("text inside <dict>", child);
            Malformed(std::string("<") + child.name() + "> where a <key> was expected", child);
        }
        // The key goes straight into the list's key store, the value straight into its entry
        // (a nested dict reads into a list of its own, so the entry stays where it is).
        const std::size_t keyOffset = loaded.mKeyBytes.size();
        CollectText(child, loaded.mKeyBytes);
        const std::size_t keySize = loaded.mKeyBytes.size() - keyOffset;
        const pugi::xml_node valueNode = child.next_sibling();
        if (!valueNode)
            Malformed("<key> without a value", child);
        Entry& entry = loaded.mEntries.emplace_back(Entry{keyOffset, keySize, Value()});
        if (!ReadValue(valueNode, inDepth, entry.mValue))
        {
            loaded.mEntries.pop_back();
            loaded.mKeyBytes.resize(keyOffset);
        }
        else if (sorted && loaded.mEntries.size() > 1 &&
                 !loaded.Less(loaded.mEntries[loaded.mEntries.size() - 2], entry))
            sorted = false;
        child = valueNode.next_sibling();
    }
    if (!sorted)
        loaded.SortAndDropDuplicates();
    PropList::Impl::Merge(ioList, std::move(loaded));
}

// ---- writing ----

// An output buffer written through a pointer; grows geometrically.
class XmlOut
{
public:
    explicit XmlOut(std::size_t inReserve)
    {
        mBuffer.resize(std::max<std::size_t>(inReserve, 256));
    }

    // Room for inBytes more bytes; returns where to write them.
    char* Reserve(std::size_t inBytes)
    {
        if (mLength + inBytes > mBuffer.size())
            mBuffer.resize(std::max(mBuffer.size() * 2, mLength + inBytes));
        return mBuffer.data() + mLength;
    }
    void Commit(char* inEnd) { mLength = static_cast<std::size_t>(inEnd - mBuffer.data()); }
    void Put(std::string_view inText)
    {
        char* out = Reserve(inText.size());
        std::memcpy(out, inText.data(), inText.size());
        mLength += inText.size();
    }
    void Indent(int inDepth)
    {
        char* out = Reserve(static_cast<std::size_t>(inDepth));
        std::memset(out, '\t', static_cast<std::size_t>(inDepth));
        mLength += static_cast<std::size_t>(inDepth);
    }
    std::string Take()
    {
        mBuffer.resize(mLength);
        return std::move(mBuffer);
    }

private:
    std::string mBuffer;
    std::size_t mLength = 0;
};

char* PutEscapedAscii(char* ioOut, char inC)
{
    switch (inC)
    {
    case '&':
        std::memcpy(ioOut, "&amp;", 5);
        return ioOut + 5;
    case '<':
        std::memcpy(ioOut, "&lt;", 4);
        return ioOut + 4;
    case '>':
        std::memcpy(ioOut, "&gt;", 4);
        return ioOut + 4;
    case '\r':
        std::memcpy(ioOut, "&#13;", 5);
        return ioOut + 5;
    default:
        *ioOut = inC;
        return ioOut + 1;
    }
}

// True when a code unit needs more than copying: markup, controls, non-ASCII. Written without
// branches so that the loops over whole texts vectorise.
template <class Unit> bool NeedsEscape(const Unit* inText, std::size_t inSize)
{
    bool special = false;
    for (std::size_t i = 0; i < inSize; ++i)
    {
        const auto u = static_cast<std::make_unsigned_t<Unit>>(inText[i]);
        special |= (u < 0x20) | (u >= 0x80) | (u == '&') | (u == '<') | (u == '>');
    }
    return special;
}

// Writes a key, checking it: keys of sub-lists never passed through SetValue's check.
void PutKey(XmlOut& ioOut, std::string_view inKey)
{
    if (!NeedsEscape(inKey.data(), inKey.size()))
    {
        ioOut.Put(inKey);
        return;
    }
    if (inKey.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 5)
        throw filesupport::file_exception(UTF16String(), "a key is too long to save", 0);
    char* out = ioOut.Reserve(inKey.size() * 5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inKey.data());
    const auto size = static_cast<std::int32_t>(inKey.size());
    std::int32_t i = 0;
    while (i < size)
    {
        if (bytes[i] < 0x80)
        {
            if (bytes[i] < 0x20 && !IsXmlChar(bytes[i]))
                break;
            out = PutEscapedAscii(out, static_cast<char>(bytes[i++]));
            continue;
        }
        const std::int32_t start = i;
        if (NextXmlChar(bytes, i, size) < 0)
            break;
        std::memcpy(out, bytes + start, static_cast<std::size_t>(i - start));
        out += i - start;
    }
    if (i < size)
        throw filesupport::file_exception(
            UTF16String(), "a key is not valid UTF-8 or holds a character XML cannot carry", 0);
    ioOut.Commit(out);
}

// Writes UTF-16 text that SetValue or the reader has already checked (IsXmlText).
void PutText(XmlOut& ioOut, std::u16string_view inText)
{
    if (!NeedsEscape(inText.data(), inText.size()))
    {
        char* out = ioOut.Reserve(inText.size());
        for (std::size_t i = 0; i < inText.size(); ++i)
            out[i] = static_cast<char>(inText[i]);
        ioOut.Commit(out + inText.size());
        return;
    }
    // At most five bytes per code unit ("&amp;", or three for a BMP character).
    char* out = ioOut.Reserve(inText.size() * 5);
    const std::size_t size = inText.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        const char16_t unit = inText[i];
        if (unit < 0x80)
        {
            out = PutEscapedAscii(out, static_cast<char>(unit));
            continue;
        }
        std::uint32_t c = unit;
        if (U16_IS_LEAD(unit) && i + 1 < size && U16_IS_TRAIL(inText[i + 1]))
            c = U16_GET_SUPPLEMENTARY(unit, inText[++i]);
        PutCodePoint(out, c);
    }
    ioOut.Commit(out);
}

void PutReal(XmlOut& ioOut, double inValue)
{
    if (std::isnan(inValue))
        ioOut.Put(kNaNText);
    else if (std::isinf(inValue))
        ioOut.Put(inValue > 0 ? kPlusInfinityText : kMinusInfinityText);
    else
    {
        // The shortest text that reads back as the same double.
        char* out = ioOut.Reserve(32);
        ioOut.Commit(std::to_chars(out, out + 32, inValue).ptr);
    }
}

void WriteDict(XmlOut& ioOut, const PropList& inList, int inDepth)
{
    if (inDepth > kMaxDepth)
        throw filesupport::file_exception(
            UTF16String(),
            "sub-lists nested more than " + std::to_string(kMaxDepth) + " deep cannot be saved", 0);
    const PropList::Impl& impl = PropList::Impl::Get(inList);
    const Entries& entries = impl.mEntries;
    if (entries.empty())
    {
        ioOut.Indent(inDepth - 1);
        ioOut.Put("<dict/>\n");
        return;
    }
    ioOut.Indent(inDepth - 1);
    ioOut.Put("<dict>\n");
    for (const Entry& entry : entries)
    {
        ioOut.Indent(inDepth);
        ioOut.Put("<key>");
        PutKey(ioOut, impl.KeyOf(entry));
        ioOut.Put("</key>\n");
        switch (static_cast<ValueKind>(entry.mValue.index()))
        {
        case ValueKind::kBool:
            ioOut.Indent(inDepth);
            ioOut.Put(std::get<bool>(entry.mValue) ? "<true/>\n" : "<false/>\n");
            break;
        case ValueKind::kInteger:
        {
            ioOut.Indent(inDepth);
            ioOut.Put("<integer>");
            char* out = ioOut.Reserve(24);
            ioOut.Commit(std::to_chars(out, out + 24, std::get<std::int64_t>(entry.mValue)).ptr);
            ioOut.Put("</integer>\n");
            break;
        }
        case ValueKind::kReal:
            ioOut.Indent(inDepth);
            ioOut.Put("<real>");
            PutReal(ioOut, std::get<double>(entry.mValue));
            ioOut.Put("</real>\n");
            break;
        case ValueKind::kString:
            ioOut.Indent(inDepth);
            ioOut.Put("<string>");
            PutText(ioOut, std::get<UTF16String>(entry.mValue));
            ioOut.Put("</string>\n");
            break;
        case ValueKind::kList:
            WriteDict(ioOut, *std::get<SubList>(entry.mValue).mList, inDepth + 1);
            break;
        }
    }
    ioOut.Indent(inDepth - 1);
    ioOut.Put("</dict>\n");
}
} // namespace

// ---- PropList ----

PropList::PropList() = default;

PropList::PropList(const PropList& inOther)
    : mImpl(inOther.mImpl && !inOther.mImpl->mEntries.empty()
                ? std::make_unique<Impl>(*inOther.mImpl)
                : nullptr)
{
}

PropList::PropList(PropList&& inOther) noexcept = default;

PropList& PropList::operator=(const PropList& inOther)
{
    // Copy before letting go of the old entries: inOther may be one of them.
    if (this != &inOther)
    {
        PropList copy(inOther);
        mImpl = std::move(copy.mImpl);
    }
    return *this;
}

PropList& PropList::operator=(PropList&& inOther) noexcept = default;

PropList::~PropList() = default;

namespace
{
template <class T> bool GetAlternative(const Value* inValue, T& outValue)
{
    const T* value = inValue ? std::get_if<T>(inValue) : nullptr;
    if (!value)
        return false;
    outValue = *value;
    return true;
}

template <class T> bool GetInteger(const Value* inValue, T& outValue)
{
    const std::int64_t* value = inValue ? std::get_if<std::int64_t>(inValue) : nullptr;
    if (!value || !std::in_range<T>(*value))
        return false;
    outValue = static_cast<T>(*value);
    return true;
}
} // namespace

bool PropList::GetValue(std::string_view inKey, bool& outValue) const
{
    return GetAlternative(Impl::Find(*this, inKey), outValue);
}

bool PropList::GetValue(std::string_view inKey, std::int32_t& outValue) const
{
    return GetInteger(Impl::Find(*this, inKey), outValue);
}

bool PropList::GetValue(std::string_view inKey, std::uint32_t& outValue) const
{
    return GetInteger(Impl::Find(*this, inKey), outValue);
}

bool PropList::GetValue(std::string_view inKey, std::int64_t& outValue) const
{
    return GetInteger(Impl::Find(*this, inKey), outValue);
}

bool PropList::GetValue(std::string_view inKey, double& outValue) const
{
    return GetAlternative(Impl::Find(*this, inKey), outValue);
}

bool PropList::GetValue(std::string_view inKey, UTF16String& outValue) const
{
    return GetAlternative(Impl::Find(*this, inKey), outValue);
}

// A key that XML cannot carry is refused like a value that it cannot carry.
bool PropList::SetValue(std::string_view inKey, bool inValue)
{
    if (!IsXmlText(inKey))
        return false;
    Impl::Store(*this, inKey, std::move(inValue));
    return true;
}

bool PropList::SetValue(std::string_view inKey, std::int32_t inValue)
{
    return SetValue(inKey, static_cast<std::int64_t>(inValue));
}

bool PropList::SetValue(std::string_view inKey, std::uint32_t inValue)
{
    return SetValue(inKey, static_cast<std::int64_t>(inValue));
}

bool PropList::SetValue(std::string_view inKey, std::int64_t inValue)
{
    if (!IsXmlText(inKey))
        return false;
    Impl::Store(*this, inKey, std::move(inValue));
    return true;
}

bool PropList::SetValue(std::string_view inKey, double inValue)
{
    if (!IsXmlText(inKey))
        return false;
    Impl::Store(*this, inKey, std::move(inValue));
    return true;
}

bool PropList::SetValue(std::string_view inKey, const UTF16String& inValue)
{
    if (!IsXmlText(inKey) || !IsXmlText(std::u16string_view(inValue)))
        return false;
    Impl::Store(*this, inKey, UTF16String(inValue));
    return true;
}

bool PropList::SetValue(std::string_view inKey, const char16_t* inValue)
{
    return inValue && SetValue(inKey, UTF16String(inValue));
}

PropList* PropList::GetSubList(std::string_view inKey)
{
    Value* value = Impl::Find(*this, inKey);
    SubList* sub = value ? std::get_if<SubList>(value) : nullptr;
    return sub ? sub->mList.get() : nullptr;
}

const PropList* PropList::GetSubList(std::string_view inKey) const
{
    const Value* value = Impl::Find(*this, inKey);
    const SubList* sub = value ? std::get_if<SubList>(value) : nullptr;
    return sub ? sub->mList.get() : nullptr;
}

PropList* PropList::GetOrCreateSubList(std::string_view inKey)
{
    if (PropList* existing = GetSubList(inKey))
        return existing;
    return Impl::Store(*this, inKey, SubList()).mList.get();
}

void PropList::SetSubList(std::string_view inKey, const PropList& inList)
{
    // Copy first: inList may be this list or lie inside it. An existing sub-list under the key
    // takes the copy in place and keeps its address.
    PropList copy(inList);
    if (PropList* existing = GetSubList(inKey))
        *existing = std::move(copy);
    else
        Impl::Store(*this, inKey, SubList(std::move(copy)));
}

bool PropList::Has(std::string_view inKey) const
{
    return Impl::Find(*this, inKey) != nullptr;
}

std::optional<ValueKind> PropList::Kind(std::string_view inKey) const
{
    const Value* value = Impl::Find(*this, inKey);
    if (!value)
        return std::nullopt;
    return static_cast<ValueKind>(value->index());
}

bool PropList::Remove(std::string_view inKey)
{
    if (!mImpl)
        return false;
    const auto it = mImpl->LowerBound(inKey);
    if (it == mImpl->mEntries.end() || mImpl->KeyOf(*it) != inKey)
        return false;
    mImpl->Erase(it);
    return true;
}

void PropList::Clear()
{
    mImpl.reset();
}

bool PropList::IsEmpty() const
{
    return Impl::Get(*this).mEntries.empty();
}

std::size_t PropList::Size() const
{
    return Impl::Get(*this).mEntries.size();
}

std::vector<UTF8String> PropList::Keys() const
{
    std::vector<UTF8String> keys;
    const Impl& impl = Impl::Get(*this);
    keys.reserve(impl.mEntries.size());
    for (const Entry& entry : impl.mEntries)
        keys.emplace_back(impl.KeyOf(entry));
    return keys;
}

bool operator==(const PropList& inA, const PropList& inB)
{
    return PropList::Impl::Get(inA) == PropList::Impl::Get(inB);
}

// ---- XML ----

namespace utils
{
std::string SerializeToXML(const PropList& inList)
{
    XmlOut out(kHeader.size() + kFooter.size() + PropList::Impl::Get(inList).mEntries.size() * 64);
    out.Put(kHeader);
    WriteDict(out, inList, 1);
    out.Put(kFooter);
    return out.Take();
}

void ParseXML(std::string_view inXML, PropList& ioList, bool inReplace)
{
    if (inReplace)
        ioList.Clear();

    // References and line ends are decoded by AppendText; whitespace-only text is kept when it
    // is all an element holds, so a string of spaces is not read as an empty one.
    constexpr unsigned int kParseFlags =
        pugi::parse_cdata | pugi::parse_embed_pcdata | pugi::parse_ws_pcdata_single;
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(inXML.data(), inXML.size(), kParseFlags, pugi::encoding_auto);
    if (!result)
        throw filesupport::file_exception(UTF16String(),
                                          std::string("not a well-formed XML document: ") +
                                              result.description() + " (at byte " +
                                              std::to_string(result.offset) + ")",
                                          0);

    pugi::xml_node plist;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
    {
        if (node.type() != pugi::node_element || plist)
            Malformed("more than one root element, or text outside it", node);
        plist = node;
    }
    if (!plist || !IsNamed(plist.name(), "plist"))
        Malformed("the root element is not <plist>", plist);
    const pugi::xml_node dict = plist.first_child();
    if (!IsXmlSpace(plist.value()) || !dict || dict.type() != pugi::node_element ||
        !IsNamed(dict.name(), "dict") || dict.next_sibling())
        Malformed("the property list's root is not a single <dict>", dict ? dict : plist);
    ReadDict(dict, ioList, 1);
}
} // namespace utils
} // namespace vyrcore::proplist
