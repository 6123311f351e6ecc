// Property lists: hierarchical typed values, read from and written to XML property-list files.
//
// A PropList maps UTF-8 keys to values of five kinds: bool, integer (one 64-bit signed kind),
// real (double), wide string, and nested PropList. Typed reads are strict: a read returns
// false and leaves the output unchanged when the key is missing, holds another kind, or holds
// an integer outside the range of the requested type. Writes replace any earlier value.
//
// Files use the standard XML property-list format (plist version 1.0 with its document type),
// readable by ordinary property-list tools.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vyrcore/Types.h"

namespace vyrcore::proplist
{
enum class ValueKind
{
    kBool,
    kInteger,
    kReal,
    kString,
    kList,
};

class PropList
{
public:
    PropList();
    PropList(const PropList& inOther);
    PropList(PropList&& inOther) noexcept;
    PropList& operator=(const PropList& inOther);
    PropList& operator=(PropList&& inOther) noexcept;
    ~PropList();

    bool GetValue(std::string_view inKey, bool& outValue) const;
    bool GetValue(std::string_view inKey, std::int32_t& outValue) const;
    bool GetValue(std::string_view inKey, std::uint32_t& outValue) const;
    bool GetValue(std::string_view inKey, std::int64_t& outValue) const;
    bool GetValue(std::string_view inKey, double& outValue) const;
    bool GetValue(std::string_view inKey, UTF16String& outValue) const;

    // Each returns true when the value was stored. A string that an XML file cannot carry
    // (see SetValue(UTF16String)) is refused: false, and the list is unchanged.
    bool SetValue(std::string_view inKey, bool inValue);
    bool SetValue(std::string_view inKey, std::int32_t inValue);
    bool SetValue(std::string_view inKey, std::uint32_t inValue);
    bool SetValue(std::string_view inKey, std::int64_t inValue);
    bool SetValue(std::string_view inKey, double inValue);
    // Refused: unpaired surrogates, and code units XML 1.0 forbids (controls other than tab,
    // line feed and carriage return; U+FFFE, U+FFFF). A carriage return is kept exactly.
    bool SetValue(std::string_view inKey, const UTF16String& inValue);
    bool SetValue(std::string_view inKey, const char16_t* inValue);
    // Narrow text and pointers would otherwise silently pick the bool overload.
    bool SetValue(std::string_view inKey, const char* inValue) = delete;

    // The sub-list under inKey, or null when the key is missing or holds another kind.
    PropList* GetSubList(std::string_view inKey);
    const PropList* GetSubList(std::string_view inKey) const;
    // The sub-list under inKey, made empty when missing. A value of another kind under the
    // key is replaced by the new empty list. Never null.
    PropList* GetOrCreateSubList(std::string_view inKey);
    // Stores a copy of inList under inKey, replacing any earlier value.
    void SetSubList(std::string_view inKey, const PropList& inList);

    bool Has(std::string_view inKey) const;
    std::optional<ValueKind> Kind(std::string_view inKey) const;
    // True when the key existed.
    bool Remove(std::string_view inKey);
    void Clear();
    bool IsEmpty() const;
    std::size_t Size() const;
    // Keys in sorted (byte) order.
    std::vector<UTF8String> Keys() const;

    // Same keys, same kinds, same values (reals compare with ==, so NaN != NaN), sub-lists
    // compared deeply.
    friend bool operator==(const PropList& inA, const PropList& inB);
    friend bool operator!=(const PropList& inA, const PropList& inB) { return !(inA == inB); }

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

namespace utils
{
// Reads the XML property-list file at inPath into ioList. With inReplace, ioList is cleared
// first; otherwise the file's entries are merged in, replacing values of the same key.
// Raises filesupport::file_exception when the file cannot be read or is not a well-formed
// property list whose root is a dict (empty, truncated, non-XML, invalid UTF-8, values out of
// range); ioList may then hold part of the file.
void LoadPropList(const UTF16String& inPath, PropList& ioList, bool inReplace);

// Writes inList to inPath atomically: a temporary file in the same folder, flushed, renamed
// over the old file, then the folder flushed. A missing parent folder is created. When inPath
// is a symbolic link, the file it points to is replaced and the link stays. On any failure the
// old file is left as it was and filesupport::file_exception (or dir_exception for the
// folder) is raised.
void SavePropList(const UTF16String& inPath, const PropList& inList);

// The in-memory forms of the two above; ParseXML raises file_exception with an empty path.
std::string SerializeToXML(const PropList& inList);
void ParseXML(std::string_view inXML, PropList& ioList, bool inReplace);
} // namespace utils
} // namespace vyrcore::proplist
