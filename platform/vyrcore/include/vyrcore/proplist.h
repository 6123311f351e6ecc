// Property lists: hierarchical typed values, read from and written to XML property-list files.
//
// A PropList maps UTF-8 keys to values of every kind of the XML property-list format: bool,
// integer, real (double), wide string, nested PropList (dict), array, data and date. Typed
// reads and writes exist for the first five; the others, and integers and reals that a typed
// read cannot hold (an integer above the signed 64-bit range, a real beyond the double range),
// are kept as they were read, so that a load and a save give back every value unchanged. Typed
// reads are strict: a read returns false and leaves the output unchanged when the key is
// missing, holds another kind, or holds an integer outside the range of the requested type.
// Writes replace any earlier value.
//
// Files use the standard XML property-list format (plist version 1.0 with its document type),
// readable by ordinary property-list tools.
//
// Text: keys and strings hold only what XML 1.0 can carry, so that every saved file reads back
// with the same values. SetValue refuses the rest (unpaired surrogates; controls other than
// tab, line feed and carriage return; U+FFFE and U+FFFF; keys that are not valid UTF-8). A
// carriage return is written as "&#13;" and reads back as a carriage return; a raw carriage
// return in a file (and CR LF) reads as a line feed, as XML prescribes.
//
// Reals: NaN is written "nan", infinities "+infinity" and "-infinity"; reading accepts these
// and "inf"/"infinity" in any case, with an optional sign. Other reals are written in the
// shortest form that reads back as the same double (-0.0 keeps its sign).
//
// Cost: a list is a sorted array. Lookups are binary searches; building a list key by key costs
// O(n log n) in any order (new keys out of order wait at the end of the array, found through a
// hash index, until the first operation that needs them in order sorts them in: a save, a
// comparison, Keys, a copy, a removal); removing a key moves the entries after it. A load sorts
// once. Lists are not thread-safe; concurrent const use is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Types.h"
#include "fileio.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::proplist
{
enum class ValueKind
{
    kBool,
    kInteger,
    kReal,
    kString,
    kList,
    // Kept as read; no typed access.
    kArray,
    kData,
    kDate,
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

    // The sub-list under inKey, or null when the key is missing or holds another kind. The
    // pointer stays valid while other entries are added or removed, and across SetSubList
    // or a merging load of the same key; replacing or removing the key itself, Clear and
    // destroying the list end it.
    PropList* GetSubList(std::string_view inKey);
    const PropList* GetSubList(std::string_view inKey) const;
    // The sub-list under inKey, made empty when missing. A value of another kind under the
    // key is replaced by the new empty list. Never null.
    PropList* GetOrCreateSubList(std::string_view inKey);
    // Stores a copy of inList under inKey, replacing any earlier value. inList may be this
    // list or lie inside it. A key that XML cannot carry is accepted here (as by
    // GetOrCreateSubList), and a later save of the list fails.
    void SetSubList(std::string_view inKey, const PropList& inList);
    // Sets inKey to a copy of inFrom's entry under inKey, of whatever kind (a sub-list deeply),
    // or removes inKey when inFrom has none. inFrom may be this list or lie inside it.
    void CopyEntry(std::string_view inKey, const PropList& inFrom);

    // The values kept without a typed form, for showing them in full. GetKeptText gives the
    // text of a data value (its base64, as the file holds it) or of a date (ISO 8601), and of an
    // integer or real that the typed reads cannot hold; GetArrayItems gives an array's items in
    // their order, each as the only entry of a list of its own, under the empty key, so that
    // every read of this class applies to it. Both return false, leaving the output unchanged,
    // when the key is missing or holds another kind.
    bool GetKeptText(std::string_view inKey, std::string& outText) const;
    bool GetArrayItems(std::string_view inKey, std::vector<PropList>& outItems) const;

    bool Has(std::string_view inKey) const;
    std::optional<ValueKind> Kind(std::string_view inKey) const;
    // True when the key existed.
    bool Remove(std::string_view inKey);
    // As Remove, but a string value's storage is overwritten with zeros before it is freed:
    // for a secret, so that no copy of it stays behind in freed memory.
    bool RemoveWiping(std::string_view inKey);
    void Clear();
    bool IsEmpty() const;
    std::size_t Size() const;
    // Keys in sorted (byte) order.
    std::vector<UTF8String> Keys() const;

    // How ApplyChanges treats an entry that this list no longer holds as inBase did (someone
    // else changed it too): kTakeChanged gives it inChanged's value all the same, kKeepThis
    // leaves it as it is.
    enum class OnConflict
    {
        kTakeChanged,
        kKeepThis,
    };
    // Carries the changes from inBase to inChanged into this list: every key whose entry
    // differs between the two (present in one only, or of another kind or value) is set here
    // to inChanged's entry, or removed when inChanged has none (a removed text is wiped, as by
    // RemoveWiping). A sub-list is one entry,
    // compared and copied whole. Keys on which inBase and inChanged agree are left as this
    // list holds them, so applying the changes between a snapshot and its edited copy to a
    // list that others changed meanwhile keeps their changes too. Entries of every kind are
    // carried. inBase and inChanged must not be this list. Returns whether this list changed:
    // false when it held inChanged's entry already wherever the two differ (or the rule kept
    // its own). Costs one walk over inBase and inChanged and a lookup here per changed key.
    bool ApplyChanges(const PropList& inBase, const PropList& inChanged, OnConflict inRule);

    // Same keys, same kinds, same values (reals compare by their bits: a NaN equals its copy,
    // 0.0 differs from -0.0), sub-lists
    // compared deeply.
    friend bool operator==(const PropList& inA, const PropList& inB);
    friend bool operator!=(const PropList& inA, const PropList& inB) { return !(inA == inB); }

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};
// Declared here as well, so that the definition is part of the library's interface.
bool operator==(const PropList& inA, const PropList& inB);

namespace utils
{
// Reads the XML property-list file at inPath into ioList. With inReplace, ioList is cleared
// first; otherwise the file's entries are merged in, replacing values of the same key.
// Raises filesupport::file_exception when the file cannot be read or is not a well-formed
// property list whose root is a dict (empty, truncated, non-XML, invalid UTF-8, values out of
// range); ioList may then hold part of the file.
//
// In detail: the merge is shallow (a dict in the file replaces the whole sub-list of that
// key; a sub-list replaced so keeps its address). A key given twice in one dict keeps its
// last value. Arrays, data and dates are kept as read; so are an integer or real whose text a
// typed value cannot hold (out of range, or no number at all), which is kept as its text and
// written back so. A real too small for a double reads as the nearest double (zero of its
// sign). Any other element, text between entries, character references to characters XML
// forbids and dicts and arrays nested more than 256 deep make the file malformed. A file that
// cannot be read leaves ioList untouched; a malformed one adds nothing to it (with inReplace it is
// left empty). A symbolic link is followed as SavePropList follows one. Only regular files are read (a pipe or device path is refused without waiting on
// it), and only up to 256 MiB: a larger file raises file_exception (error EFBIG) before it is read.
void LoadPropList(const UTF16String& inPath, PropList& ioList, bool inReplace);
// LoadPropList for a file that may well not be there: where it cannot be opened because there
// is none (filesupport::NoFileThere: a missing file or folder on the way, for example), returns
// the open's error and leaves ioList untouched, without raising. Returns 0 once the file is
// read; raises as LoadPropList on every other failure.
int LoadPropListIfThere(const UTF16String& inPath, PropList& ioList, bool inReplace);

// Writes inList to inPath atomically: a temporary file in the same folder, flushed, renamed
// over the old file, then the folder flushed. A missing parent folder is created (0700). When
// inPath is a symbolic link that, like the file it leads to, belongs to the user the process
// runs as, the file it points to is replaced and the link stays; a link or a file of another
// account is refused (file_exception, EPERM). On any failure the old file is left as it was
// and filesupport::file_exception (or dir_exception for the folder) is raised.
//
// In detail: the temporary file is ".<name>.XXXXXX" (unique, created exclusively, held under an
// advisory lock until the rename) and gets the old file's permission bits, or 0600 for a new
// file. After its rename a save removes the temporary files of the same name that no live
// process holds, so what a save killed half-way leaves behind goes with the next save. A dangling
// link makes the file it names. A folder, device or pipe at the path is refused, never replaced. A
// list that cannot be written (a key XML cannot carry, sub-lists nested more than 256 deep) raises
// file_exception before anything touches the disk, and so does a list whose file would be
// larger than LoadPropList reads. When the folder flush itself fails after
// the rename, the new file is in place and file_exception is still raised.
void SavePropList(const UTF16String& inPath, const PropList& inList);
// The same save, giving in outWritten a read-only descriptor of the file it wrote, opened before
// the rename (left empty when it could not be opened): the file this save put at the path, even
// where another process's save has put a newer one there since.
void SavePropList(const UTF16String& inPath, const PropList& inList, fileio::UniqueFD& outWritten);

// The in-memory forms of the two above; both raise file_exception with an empty path.
std::string SerializeToXML(const PropList& inList);
void ParseXML(std::string_view inXML, PropList& ioList, bool inReplace);
} // namespace utils
} // namespace vyrcore::proplist

#pragma GCC visibility pop
