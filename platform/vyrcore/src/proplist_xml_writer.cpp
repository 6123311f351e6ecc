// SerializeToXML: the XML writer of property lists.
//
// The document is written straight into a string (building a pugixml tree only to print it
// costs more than the whole write). Text is escaped so that every reader gives back the same
// characters: '&', '<', '>' as entities, and a carriage return as "&#13;" (a raw one would come
// back as a line feed).
//
// Fast paths, and what they assume: a key or string that needs no escaping (checked without
// branches, so the loop vectorises) is copied in one go; strings were checked when they were
// stored, so only keys, which a sub-list may carry unchecked, are checked here. The buffer is
// written through a pointer and grows geometrically.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "proplist_impl.h"
#include "vyrcore/filesupport.h"

namespace vyrcore::proplist
{
using namespace detail;

namespace
{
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

// An output buffer written through a pointer; grows geometrically. The writes are called for
// every tag and text of a document and are kept inline (this file alone is too small for the
// compiler to inline them on its own); only growing the buffer is a call.
class XmlOut
{
public:
    explicit XmlOut(std::size_t inReserve)
    {
        mBuffer.resize(std::max<std::size_t>(inReserve, 256));
    }

    // Room for inBytes more bytes; returns where to write them.
    [[gnu::always_inline]] char* Reserve(std::size_t inBytes)
    {
        if (mLength + inBytes > mBuffer.size()) [[unlikely]]
            Grow(inBytes);
        return mBuffer.data() + mLength;
    }
    [[gnu::always_inline]] void Commit(char* inEnd)
    {
        mLength = static_cast<std::size_t>(inEnd - mBuffer.data());
    }
    [[gnu::always_inline]] void Put(std::string_view inText)
    {
        char* out = Reserve(inText.size());
        std::memcpy(out, inText.data(), inText.size());
        mLength += inText.size();
    }
    [[gnu::always_inline]] void Indent(int inDepth)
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
    [[gnu::noinline]] void Grow(std::size_t inBytes)
    {
        mBuffer.resize(std::max(mBuffer.size() * 2, mLength + inBytes));
    }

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

// Writes UTF-8 text, checking it: keys of sub-lists never passed through SetValue's check.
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

void CheckDepth(int inDepth)
{
    if (inDepth > kMaxDepth)
        throw filesupport::file_exception(UTF16String(),
                                          "dicts and arrays nested more than " +
                                              std::to_string(kMaxDepth) + " deep cannot be saved",
                                          0);
}

void WriteDict(XmlOut& ioOut, const PropList& inList, int inDepth);
void WriteArray(XmlOut& ioOut, const Array& inArray, int inDepth);

// Kept text, written back as it was read. It was checked when it was read, as keys are by
// PutKey.
void PutKept(XmlOut& ioOut, std::string_view inElement, const std::string& inText)
{
    ioOut.Put("<");
    ioOut.Put(inElement);
    ioOut.Put(">");
    PutKey(ioOut, inText);
    ioOut.Put("</");
    ioOut.Put(inElement);
    ioOut.Put(">\n");
}

// One value at indentation inDepth, inside a dict or array of depth inDepth.
void WriteValue(XmlOut& ioOut, const Value& inValue, int inDepth)
{
    if (const auto* sub = std::get_if<SubList>(&inValue))
        return WriteDict(ioOut, *sub->mList, inDepth + 1);
    if (const auto* array = std::get_if<ArrayBox>(&inValue))
        return WriteArray(ioOut, *array->mArray, inDepth + 1);
    ioOut.Indent(inDepth);
    if (const auto* flag = std::get_if<bool>(&inValue))
        ioOut.Put(*flag ? "<true/>\n" : "<false/>\n");
    else if (const auto* integer = std::get_if<std::int64_t>(&inValue))
    {
        ioOut.Put("<integer>");
        char* out = ioOut.Reserve(24);
        ioOut.Commit(std::to_chars(out, out + 24, *integer).ptr);
        ioOut.Put("</integer>\n");
    }
    else if (const auto* real = std::get_if<double>(&inValue))
    {
        ioOut.Put("<real>");
        PutReal(ioOut, *real);
        ioOut.Put("</real>\n");
    }
    else if (const auto* text = std::get_if<UTF16String>(&inValue))
    {
        ioOut.Put("<string>");
        PutText(ioOut, *text);
        ioOut.Put("</string>\n");
    }
    else if (const auto* keptInteger = std::get_if<Kept<ValueKind::kInteger>>(&inValue))
        PutKept(ioOut, "integer", keptInteger->mText);
    else if (const auto* keptReal = std::get_if<Kept<ValueKind::kReal>>(&inValue))
        PutKept(ioOut, "real", keptReal->mText);
    else if (const auto* data = std::get_if<Kept<ValueKind::kData>>(&inValue))
        PutKept(ioOut, "data", data->mText);
    else if (const auto* date = std::get_if<Kept<ValueKind::kDate>>(&inValue))
        PutKept(ioOut, "date", date->mText);
}

void WriteDict(XmlOut& ioOut, const PropList& inList, int inDepth)
{
    CheckDepth(inDepth);
    const PropList::Impl& impl = PropList::Impl::Get(inList);
    ioOut.Indent(inDepth - 1);
    if (impl.Size() == 0)
    {
        ioOut.Put("<dict/>\n");
        return;
    }
    ioOut.Put("<dict>\n");
    impl.ForEachInOrder(
        [&](std::string_view inKey, const Value& inValue)
        {
            ioOut.Indent(inDepth);
            ioOut.Put("<key>");
            PutKey(ioOut, inKey);
            ioOut.Put("</key>\n");
            WriteValue(ioOut, inValue, inDepth);
        });
    ioOut.Indent(inDepth - 1);
    ioOut.Put("</dict>\n");
}

void WriteArray(XmlOut& ioOut, const Array& inArray, int inDepth)
{
    CheckDepth(inDepth);
    ioOut.Indent(inDepth - 1);
    if (inArray.mItems.empty())
    {
        ioOut.Put("<array/>\n");
        return;
    }
    ioOut.Put("<array>\n");
    for (const Value& item : inArray.mItems)
        WriteValue(ioOut, item, inDepth);
    ioOut.Indent(inDepth - 1);
    ioOut.Put("</array>\n");
}
} // namespace

std::string_view detail::XmlPrologue()
{
    return kHeader;
}

namespace utils
{
std::string SerializeToXML(const PropList& inList)
{
    XmlOut out(kHeader.size() + kFooter.size() + PropList::Impl::Get(inList).Size() * 64);
    out.Put(kHeader);
    WriteDict(out, inList, 1);
    out.Put(kFooter);
    return out.Take();
}
} // namespace utils
} // namespace vyrcore::proplist
