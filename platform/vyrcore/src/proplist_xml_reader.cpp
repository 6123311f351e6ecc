// ParseXML: the XML reader of property lists.
//
// pugixml builds the document tree without decoding references or line ends; the text of each
// key and value is then decoded here in one pass that also checks that every character is one
// XML 1.0 allows and converts to UTF-16. That keeps the exact length of the text (a "&#0;"
// would otherwise end a C string early) and reports every fault as a malformed file instead of
// a changed value.
//
// Fast paths, and what they assume: text without a control, non-ASCII byte or '&' (most keys
// and values) is copied as it is after a sixteen-bytes-at-a-time scan (ScanText); a number
// is parsed straight from the document's text when the element holds nothing but that text;
// element names are compared with literals without a library call. Keys go straight into the
// list's key store and values into their entries; a dict whose keys arrive in order (as every
// writer of the format sorts them) is never sorted again.
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <locale.h>

#include <pugixml.hpp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "proplist_impl.h"
#include "vyrcore/filesupport.h"

namespace vyrcore::proplist
{
using namespace detail;

namespace
{
[[noreturn]] void Malformed(const std::string& inWhat, pugi::xml_node inNode)
{
    std::string reason = "malformed property list: " + inWhat;
    if (inNode)
        reason += " (at byte " + std::to_string(inNode.offset_debug()) + ")";
    throw filesupport::file_exception(UTF16String(), reason, 0);
}

#ifndef __SSE2__
// True when a byte of inBytes is a control, non-ASCII, or '&': anything the reader must look
// at rather than copy. Eight bytes at a time.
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
#endif

// The length of the text inText of the document being read, and in outSpecial whether a byte
// of it is a control, non-ASCII, or '&': anything the reader must look at rather than copy.
// This runs over every key and value of a file, so it finds the end and the first such byte in
// one pass, sixteen bytes at a time (the end, a zero byte, is a control too).
//
// The sixteen-byte blocks are aligned, so a block never reaches into another page; and a block
// may reach past either end of the text but never past the document's buffer: every text of a
// document that pugixml read whole has markup of more than sixteen bytes before it (the
// <plist> and <dict> tags at least) and after it (their closing tags).
std::size_t ScanText(const char* inText, bool& outSpecial)
{
    outSpecial = false;
    if (*inText == '\0')
        return 0; // pugixml's empty value may lie outside any document
#ifdef __SSE2__
    const auto address = reinterpret_cast<std::uintptr_t>(inText);
    const auto* block = reinterpret_cast<const __m128i*>(address & ~std::uintptr_t{15});
    const __m128i controls = _mm_set1_epi8(0x20);
    const __m128i amps = _mm_set1_epi8('&');
    // Bytes at and above 0x80 are negative as signed bytes, so one signed comparison finds
    // them, the controls and the end.
    const auto specials = [&](const __m128i* inBlock)
    {
        const __m128i bytes = _mm_load_si128(inBlock);
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmplt_epi8(bytes, controls), _mm_cmpeq_epi8(bytes, amps))));
    };
    unsigned found = specials(block) >> (address & 15) << (address & 15);
    while (found == 0)
        found = specials(++block);
    const char* first = reinterpret_cast<const char*>(block) + std::countr_zero(found);
    if (*first == '\0')
        return static_cast<std::size_t>(first - inText);
    outSpecial = true;
    return static_cast<std::size_t>(first - inText) + std::strlen(first);
#else
    const std::size_t size = std::strlen(inText);
    outSpecial = HasSpecialByte(reinterpret_cast<const std::uint8_t*>(inText), size);
    return size;
#endif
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

// Appends the inSize bytes of character data at inText to ioOut, inSpecial telling whether one
// of them is special (see ScanText): references decoded (unless inCData), line ends normalised
// (CR LF and a lone CR become LF, as XML prescribes), every character checked. The decoded
// text never has more code units than its source, so the output is sized once.
template <class String>
void AppendScanned(const char* inText, std::size_t inSize, bool inSpecial, bool inCData,
                   String& ioOut, pugi::xml_node inNode)
{
    const std::size_t size = inSize;
    const bool special = inSpecial;
    if (size == 0)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inText);
    if (!special)
    {
        // Sized once and filled in place: append(first, last) would build a temporary.
        const std::size_t base = ioOut.size();
        ioOut.resize(base + size);
        if constexpr (sizeof(typename String::value_type) == 1)
            std::memcpy(ioOut.data() + base, bytes, size);
        else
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

template <class String>
void AppendText(const char* inText, bool inCData, String& ioOut, pugi::xml_node inNode)
{
    // Plain ASCII (the common case) is copied as it is.
    bool special = false;
    const std::size_t size = ScanText(inText, special);
    AppendScanned(inText, size, special, inCData, ioOut, inNode);
}

// Compares a node name with a literal without a library call (names are checked for every
// element of the file).
template <std::size_t N> bool IsNamed(const char* inName, const char (&inLiteral)[N])
{
    // Unrolled, stopping at the first difference: a shorter name ends in its zero byte there.
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    { return ((inName[I] == inLiteral[I]) && ...); }(std::make_index_sequence<N>{});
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

// Makes a T in outValue, which holds the bool every value being read starts as. Its destructor
// does nothing, so the T is made in its place directly: the variant's own emplace first runs
// its general reset, which a load would pay for every value it reads.
template <class T, class... Args> T& Emplace(Value& outValue, Args&&... inArgs)
{
    std::construct_at(&outValue, std::in_place_type<T>, std::forward<Args>(inArgs)...);
    return *std::get_if<T>(&outValue);
}

// The double nearest to inText, a number that std::from_chars found out of range: a real too
// small for a double reads as zero of its sign. Empty for one too large (or not wholly a
// number), which is kept as its text.
std::optional<double> NearestDouble(const std::string& inText)
{
    // strtod_l with the C locale: the decimal point must not depend on the process's locale.
    static const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (kCLocale == nullptr)
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(inText.c_str(), &end, kCLocale);
    if (end != inText.c_str() + inText.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value of an <integer> or <real> whose text, decoded, is inText: the typed value when the
// text is one, else the text itself, kept (see Kept).
template <class T, ValueKind K> void NumberFromText(std::string&& inText, Value& outValue)
{
    T value{};
    bool outOfRange = false;
    if (ParseNumber(inText.data(), inText.data() + inText.size(), value, outOfRange))
    {
        Emplace<T>(outValue, value);
        return;
    }
    if constexpr (std::is_same_v<T, double>)
    {
        if (const auto nearest = outOfRange ? NearestDouble(inText) : std::nullopt)
        {
            Emplace<double>(outValue, *nearest);
            return;
        }
    }
    Emplace<Kept<K>>(outValue, Kept<K>{std::move(inText)});
}

// Reads an <integer> or <real> into outValue (see NumberFromText).
template <class T, ValueKind K> void ReadNumber(pugi::xml_node inElement, Value& outValue)
{
    T value{};
    bool outOfRange = false;
    // The plain form straight from the document; references, CDATA and the like through
    // CollectText.
    const char* raw = inElement.value();
    bool special = false;
    if (!inElement.first_child() &&
        ParseNumber(raw, raw + ScanText(raw, special), value, outOfRange))
    {
        Emplace<T>(outValue, value);
        return;
    }
    std::string text;
    CollectText(inElement, text);
    NumberFromText<T, K>(std::move(text), outValue);
}

template <ValueKind K> void ReadKept(pugi::xml_node inElement, Value& outValue)
{
    CollectText(inElement, Emplace<Kept<K>>(outValue).mText);
}

// How a document was parsed: with all its whitespace or not (see ParseXML).
struct Parsed
{
    bool mAllSpace;

    // The node from inNode on that is not whitespace-only text; such text is in the tree only
    // when the document was parsed with all its whitespace.
    pugi::xml_node SkipSpace(pugi::xml_node inNode) const
    {
        if (!mAllSpace)
            return inNode;
        while (inNode && inNode.type() == pugi::node_pcdata && IsXmlSpace(inNode.value()))
            inNode = inNode.next_sibling();
        return inNode;
    }
};

void CheckDepth(pugi::xml_node inNode, int inDepth)
{
    if (inDepth > kMaxDepth)
        Malformed("dicts and arrays nested more than " + std::to_string(kMaxDepth) + " deep",
                  inNode);
}

void ReadDict(const Parsed& inParsed, pugi::xml_node inDict, PropList& ioList, int inDepth);
void ReadValue(const Parsed& inParsed, pugi::xml_node inValue, int inDepth, Value& outValue);

void ReadArray(const Parsed& inParsed, pugi::xml_node inArray, Array& outArray, int inDepth)
{
    CheckDepth(inArray, inDepth);
    if (!IsXmlSpace(inArray.value()))
        Malformed("text inside <array>", inArray);
    for (pugi::xml_node item = inParsed.SkipSpace(inArray.first_child()); item;
         item = inParsed.SkipSpace(item.next_sibling()))
        ReadValue(inParsed, item, inDepth, outArray.mItems.emplace_back());
}

// Reads the value element inValue into outValue.
void ReadValue(const Parsed& inParsed, pugi::xml_node inValue, int inDepth, Value& outValue)
{
    const char* name = inValue.name();
    switch (name[0])
    {
    case 's':
        if (IsNamed(name, "string"))
            return CollectText(inValue, Emplace<UTF16String>(outValue));
        break;
    case 'i':
        if (IsNamed(name, "integer"))
            return ReadNumber<std::int64_t, ValueKind::kInteger>(inValue, outValue);
        break;
    case 'r':
        if (IsNamed(name, "real"))
            return ReadNumber<double, ValueKind::kReal>(inValue, outValue);
        break;
    case 't':
    case 'f':
        if (IsNamed(name, "true") || IsNamed(name, "false"))
        {
            if (!IsXmlSpace(inValue.value()) || inValue.first_child())
                Malformed(std::string("<") + name + "> must be empty", inValue);
            Emplace<bool>(outValue, name[0] == 't');
            return;
        }
        break;
    case 'd':
        if (IsNamed(name, "dict"))
            return ReadDict(inParsed, inValue, *Emplace<SubList>(outValue).mList, inDepth + 1);
        if (IsNamed(name, "data"))
            return ReadKept<ValueKind::kData>(inValue, outValue);
        if (IsNamed(name, "date"))
            return ReadKept<ValueKind::kDate>(inValue, outValue);
        break;
    case 'a':
        if (IsNamed(name, "array"))
            return ReadArray(inParsed, inValue, *Emplace<ArrayBox>(outValue).mArray, inDepth + 1);
        break;
    default:
        break;
    }
    // Text nodes have empty names and arrive here too.
    if (inValue.type() != pugi::node_element)
        Malformed("text where a value was expected", inValue);
    Malformed(std::string("unknown element <") + name + ">", inValue);
}

// Entries a dict has room for before it counts what is left (see ReadDict).
constexpr std::size_t kSmallDict = 16;

// Makes room in ioLoaded for the entries that start at inNext: one per two nodes left (a key
// and its value; the whitespace nodes of a document read with all its whitespace only make the
// room larger), and key bytes as long on average as those read so far.
// Whether the key of inBefore sorts before that of inAfter, both in inKeys: the list being read
// holds its key store alone, so the check after every entry reads it directly.
inline bool InOrder(const std::string& inKeys, const Entry& inBefore, const Entry& inAfter)
{
    return detail::KeyLess(std::string_view(inKeys.data() + inBefore.mKeyOffset, inBefore.mKeySize),
                           std::string_view(inKeys.data() + inAfter.mKeyOffset, inAfter.mKeySize));
}

void ReserveForRest(pugi::xml_node inNext, PropList::Impl& ioLoaded)
{
    std::size_t nodes = 0;
    for (pugi::xml_node node = inNext; node; node = node.next_sibling())
        ++nodes;
    const std::size_t size = ioLoaded.mEntries.size();
    const std::size_t total = size + (nodes + 1) / 2;
    ioLoaded.mEntries.reserve(total);
    std::string& keys = ioLoaded.mKeyBytes.Own();
    keys.reserve(keys.size() / size * total + total);
}

// Reads the key/value pairs of inDict and merges them into ioList. A key given twice keeps
// its last value. Nothing is merged when the dict is malformed.
void ReadDict(const Parsed& inParsed, pugi::xml_node inDict, PropList& ioList, int inDepth)
{
    CheckDepth(inDict, inDepth);
    if (!IsXmlSpace(inDict.value()))
        Malformed("text inside <dict>", inDict);

    // Room for a small dict (counting the children of every dict first costs more than
    // growing a small one); a dict that outgrows it counts the nodes it has left and takes
    // room for all of them at once, so that its entries are never moved.
    PropList::Impl loaded;
    loaded.mEntries.reserve(kSmallDict);
    std::string& keys = loaded.mKeyBytes.Own();
    keys.reserve(128);
    bool sorted = true;

    pugi::xml_node child = inParsed.SkipSpace(inDict.first_child());
    while (child)
    {
        // Text nodes have empty names, so the name check alone serves the common path.
        if (!IsNamed(child.name(), "key"))
        {
            if (child.type() != pugi::node_element)
                Malformed("text inside <dict>", child);
            Malformed(std::string("<") + child.name() + "> where a <key> was expected", child);
        }
        if (loaded.mEntries.size() == kSmallDict)
            ReserveForRest(child, loaded);
        // The key goes straight into the list's key store, the value straight into its entry
        // (a nested dict reads into a list of its own, so the entry stays where it is).
        const std::size_t keyOffset = keys.size();
        CollectText(child, keys);
        const std::size_t keySize = keys.size() - keyOffset;
        const pugi::xml_node valueNode = inParsed.SkipSpace(child.next_sibling());
        if (!valueNode)
            Malformed("<key> without a value", child);
        Entry& entry = loaded.mEntries.emplace_back(MakeEntryAt(keyOffset, keySize, Value{}));
        ReadValue(inParsed, valueNode, inDepth, entry.mValue);
        if (sorted && loaded.mEntries.size() > 1 &&
            !InOrder(keys, loaded.mEntries[loaded.mEntries.size() - 2], entry))
            sorted = false;
        child = inParsed.SkipSpace(valueNode.next_sibling());
    }
    if (!sorted)
        loaded.SortAndDropDuplicates();
    loaded.mKeyBytes.ShareIfLarge();
    PropList::Impl::Merge(ioList, std::move(loaded));
}
// The end of the text at inText (the next '<', or inEnd when there is none), and in outSpecial
// whether a byte before it is a control, non-ASCII, or '&' (see ScanText). One pass, sixteen
// bytes at a time, for text whose end no zero byte marks.
const char* TextBefore(const char* inText, const char* inEnd, bool& outSpecial)
{
    outSpecial = false;
    const char* p = inText;
#ifdef __SSE2__
    const __m128i controls = _mm_set1_epi8(0x20);
    const __m128i amps = _mm_set1_epi8('&');
    const __m128i opens = _mm_set1_epi8('<');
    for (; inEnd - p >= 16; p += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto open = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, opens)));
        const auto special = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmplt_epi8(bytes, controls), _mm_cmpeq_epi8(bytes, amps))));
        if (open != 0)
        {
            const int first = std::countr_zero(open);
            outSpecial = (special & ((1u << first) - 1)) != 0;
            return p + first;
        }
        if (special != 0)
        {
            outSpecial = true;
            break;
        }
    }
#endif
    for (; p < inEnd && *p != '<'; ++p)
    {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b >= 0x80 || b == '&')
        {
            outSpecial = true;
            break;
        }
    }
    if (!outSpecial)
        return p;
    const void* open = std::memchr(p, '<', static_cast<std::size_t>(inEnd - p));
    return open != nullptr ? static_cast<const char*>(open) : inEnd;
}

// A reader of the form SerializeToXML writes, straight from the text, without a document tree
// (which takes about twice a file's size in memory): the writer's prologue, then elements of
// the property-list kinds without attributes, whitespace between them and text without
// comments, CDATA sections or processing instructions. What it reads it reads as the tree
// reader below does (the same decoding of text and numbers, the same depth bound, the same
// merge of a dict's entries). It refuses (Refused) anything else, well-formed or not, and the
// document is then read through pugixml, which also gives the errors.
class DirectReader
{
public:
    struct Refused
    {
    };

    DirectReader(const char* inBegin, const char* inEnd) : mPos(inBegin), mEnd(inEnd)
    {
        // A large document has its dicts counted first, so that each takes room for all its
        // entries at once: a vector that doubles would hold up to three times its entries
        // while it grows.
        if (inEnd - inBegin > kCountFrom)
            CountEntries();
    }

    // The entries of the root dict; refuses what does not end the document.
    PropList::Impl ReadDocument()
    {
        SkipSpace();
        PropList::Impl root;
        if (Take("<dict>"))
            root = ReadDictEntries(1);
        else if (!Take("<dict/>"))
            throw Refused{};
        SkipSpace();
        Expect("</plist>");
        SkipSpace();
        if (mPos != mEnd)
            throw Refused{};
        return root;
    }

private:
    static constexpr std::ptrdiff_t kCountFrom = 256 << 10;

    // The count of <key> in every dict, in the order the dicts open. Exact for every document
    // this reader reads: its text holds no '<', so every one starts markup.
    void CountEntries()
    {
        std::vector<std::size_t> open;
        for (const char* p = mPos; p < mEnd; ++p)
        {
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(mEnd - p)));
            if (p == nullptr)
                break;
            const std::string_view rest(
                p, std::min<std::size_t>(static_cast<std::size_t>(mEnd - p), 7));
            if (rest.starts_with("<key>"))
            {
                if (!open.empty())
                    ++mDictSizes[open.back()];
            }
            else if (rest.starts_with("<dict>"))
            {
                open.push_back(mDictSizes.size());
                mDictSizes.push_back(0);
            }
            else if (rest.starts_with("</dict>") && !open.empty())
                open.pop_back();
        }
    }

    void SkipSpace()
    {
        while (mPos < mEnd && (*mPos == ' ' || *mPos == '\n' || *mPos == '\t' || *mPos == '\r'))
            ++mPos;
    }

    template <std::size_t N> bool Take(const char (&inLiteral)[N])
    {
        if (static_cast<std::size_t>(mEnd - mPos) < N - 1 ||
            std::memcmp(mPos, inLiteral, N - 1) != 0)
            return false;
        mPos += N - 1;
        return true;
    }

    template <std::size_t N> void Expect(const char (&inLiteral)[N])
    {
        if (!Take(inLiteral))
            throw Refused{};
    }

    // Appends the text before the next tag to ioOut, decoded.
    template <class String> void ReadText(String& ioOut)
    {
        bool special = false;
        const char* end = TextBefore(mPos, mEnd, special);
        AppendScanned(mPos, static_cast<std::size_t>(end - mPos), special, false, ioOut,
                      pugi::xml_node());
        mPos = end;
    }

    template <class T, ValueKind K, std::size_t N>
    void ReadNumber(Value& outValue, const char (&inEndTag)[N])
    {
        bool special = false;
        const char* end = TextBefore(mPos, mEnd, special);
        T value{};
        bool outOfRange = false;
        if (!special && ParseNumber(mPos, end, value, outOfRange))
            Emplace<T>(outValue, value);
        else
        {
            std::string text;
            AppendScanned(mPos, static_cast<std::size_t>(end - mPos), special, false, text,
                          pugi::xml_node());
            NumberFromText<T, K>(std::move(text), outValue);
        }
        mPos = end;
        Expect(inEndTag);
    }

    template <ValueKind K, std::size_t N> void ReadKept(Value& outValue, const char (&inEndTag)[N])
    {
        ReadText(Emplace<Kept<K>>(outValue).mText);
        Expect(inEndTag);
    }

    // A value inside a dict or array of depth inDepth.
    void ReadValue(Value& outValue, int inDepth)
    {
        if (mEnd - mPos < 2 || *mPos != '<')
            throw Refused{};
        switch (mPos[1])
        {
        case 's':
            if (Take("<string>"))
            {
                ReadText(Emplace<UTF16String>(outValue));
                return Expect("</string>");
            }
            if (Take("<string/>"))
            {
                Emplace<UTF16String>(outValue);
                return;
            }
            break;
        case 'i':
            if (Take("<integer>"))
                return ReadNumber<std::int64_t, ValueKind::kInteger>(outValue, "</integer>");
            break;
        case 'r':
            if (Take("<real>"))
                return ReadNumber<double, ValueKind::kReal>(outValue, "</real>");
            break;
        case 't':
            if (Take("<true/>"))
            {
                Emplace<bool>(outValue, true);
                return;
            }
            break;
        case 'f':
            if (Take("<false/>"))
            {
                Emplace<bool>(outValue, false);
                return;
            }
            break;
        case 'd':
            if (Take("<dict>"))
            {
                PropList& list = *Emplace<SubList>(outValue).mList;
                PropList::Impl::Merge(list, ReadDictEntries(inDepth + 1));
                return;
            }
            if (Take("<dict/>"))
            {
                CheckDepth(inDepth + 1);
                Emplace<SubList>(outValue);
                return;
            }
            if (Take("<data>"))
                return ReadKept<ValueKind::kData>(outValue, "</data>");
            if (Take("<date>"))
                return ReadKept<ValueKind::kDate>(outValue, "</date>");
            break;
        case 'a':
            if (Take("<array>"))
                return ReadArrayItems(*Emplace<ArrayBox>(outValue).mArray, inDepth + 1);
            if (Take("<array/>"))
            {
                CheckDepth(inDepth + 1);
                Emplace<ArrayBox>(outValue);
                return;
            }
            break;
        default:
            break;
        }
        throw Refused{};
    }

    static void CheckDepth(int inDepth)
    {
        if (inDepth > kMaxDepth)
            throw Refused{};
    }

    // After "<array>": its items and its end.
    void ReadArrayItems(Array& outArray, int inDepth)
    {
        CheckDepth(inDepth);
        while (true)
        {
            SkipSpace();
            if (Take("</array>"))
                return;
            ReadValue(outArray.mItems.emplace_back(), inDepth);
        }
    }

    // After "<dict>": its entries and its end. Its entries sorted, a key given twice keeping
    // its last value, as ReadDict keeps them.
    PropList::Impl ReadDictEntries(int inDepth)
    {
        CheckDepth(inDepth);
        const std::size_t counted = mNextDict < mDictSizes.size() ? mDictSizes[mNextDict] : 0;
        ++mNextDict;
        PropList::Impl loaded;
        loaded.mEntries.reserve(std::max(counted, kSmallDict));
        std::string& keys = loaded.mKeyBytes.Own();
        keys.reserve(128);
        bool sorted = true;
        while (true)
        {
            SkipSpace();
            if (Take("</dict>"))
                break;
            Expect("<key>");
            // Key bytes for the rest as long on average as those read so far.
            if (loaded.mEntries.size() == kSmallDict && counted > kSmallDict)
                keys.reserve(keys.size() / kSmallDict * counted + counted);
            const std::size_t keyOffset = keys.size();
            ReadText(keys);
            const std::size_t keySize = keys.size() - keyOffset;
            Expect("</key>");
            SkipSpace();
            Entry& entry = loaded.mEntries.emplace_back(MakeEntryAt(keyOffset, keySize, Value{}));
            ReadValue(entry.mValue, inDepth);
            if (sorted && loaded.mEntries.size() > 1 &&
                !InOrder(keys, loaded.mEntries[loaded.mEntries.size() - 2], entry))
                sorted = false;
        }
        if (!sorted)
            loaded.SortAndDropDuplicates();
        loaded.mKeyBytes.ShareIfLarge();
        return loaded;
    }

    const char* mPos;
    const char* mEnd;
    std::vector<std::size_t> mDictSizes;
    std::size_t mNextDict = 0;
};

// Reads inXML through DirectReader into ioList when it is in the writer's form; false, with
// ioList untouched, when it is not.
bool ReadDirectly(std::string_view inXML, PropList& ioList)
{
    const std::string_view prologue = XmlPrologue();
    if (!inXML.starts_with(prologue))
        return false;
    PropList::Impl root;
    try
    {
        root = DirectReader(inXML.data() + prologue.size(), inXML.data() + inXML.size())
                   .ReadDocument();
    }
    catch (const DirectReader::Refused&)
    {
        return false;
    }
    catch (const filesupport::file_exception&)
    {
        return false;
    }
    PropList::Impl::Merge(ioList, std::move(root));
    return true;
}

// Whether inXML holds "<![CDATA[". Looks for the rare '[' rather than the '<' that starts
// every element.
bool HasCDataSection(std::string_view inXML)
{
    constexpr std::string_view kStart = "<![CDATA[";
    for (std::size_t bracket = inXML.find('['); bracket != std::string_view::npos;
         bracket = inXML.find('[', bracket + 1))
        if (bracket >= 2 && inXML.compare(bracket - 2, kStart.size(), kStart) == 0)
            return true;
    return false;
}
} // namespace

namespace detail
{
void ParseXMLInPlace(char* ioXML, std::size_t inSize, PropList& ioList, bool inReplace)
{
    if (inReplace)
        ioList.Clear();
    if (ReadDirectly(std::string_view(ioXML, inSize), ioList))
        return;

    // References and line ends are decoded by AppendText; whitespace-only text is kept when it
    // is all an element holds, so a string of spaces is not read as an empty one. Next to a
    // CDATA section whitespace-only text is part of the value too ("  <![CDATA[a]]>  " is
    // "  a  "), so a document that holds one is parsed with all its whitespace, which the
    // readers of dicts and arrays skip between elements; others are spared those nodes.
    const Parsed parsed{HasCDataSection(std::string_view(ioXML, inSize))};
    const unsigned int parseFlags =
        pugi::parse_cdata | pugi::parse_embed_pcdata |
        (parsed.mAllSpace ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(ioXML, inSize, parseFlags, pugi::encoding_auto);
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
    const pugi::xml_node dict = parsed.SkipSpace(plist.first_child());
    if (!IsXmlSpace(plist.value()) || !dict || dict.type() != pugi::node_element ||
        !IsNamed(dict.name(), "dict") || parsed.SkipSpace(dict.next_sibling()))
        Malformed("the property list's root is not a single <dict>", dict ? dict : plist);
    ReadDict(parsed, dict, ioList, 1);
}
} // namespace detail

namespace utils
{
void ParseXML(std::string_view inXML, PropList& ioList, bool inReplace)
{
    if (inReplace)
        ioList.Clear();
    if (ReadDirectly(inXML, ioList))
        return;
    // pugixml would copy the text all the same, to parse the copy in place.
    std::string copy(inXML);
    const detail::WipeOnExit wipeCopy(copy);
    ParseXMLInPlace(copy.data(), copy.size(), ioList, inReplace);
}
} // namespace utils
} // namespace vyrcore::proplist
