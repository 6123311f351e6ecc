// The inside of a PropList, shared by its three parts: the container (proplist.cpp, which
// tells how the entries are laid out and why), the XML reader (proplist_xml_reader.cpp) and
// the XML writer (proplist_xml_writer.cpp). The reader fills these types and the writer walks
// them directly, without going through the public interface.
//
// The character rules (IsXmlChar, NextXmlChar) and the code-point writers are inline here: the
// reader and the writer call them for every character they cannot copy as it is.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <string.h>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "vyrcore/proplist.h"

namespace vyrcore::proplist
{
namespace detail
{
// A sub-list in its own allocation (see proplist.cpp), so that its address outlives
// moves of the entries. Copies are deep.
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

struct Array;

// An array in its own allocation, so that Value can hold it before it is complete; copies are
// deep.
struct ArrayBox
{
    std::unique_ptr<Array> mArray;

    ArrayBox();
    ArrayBox(const ArrayBox& inOther);
    ArrayBox(ArrayBox&&) noexcept = default;
    ArrayBox& operator=(const ArrayBox& inOther);
    ArrayBox& operator=(ArrayBox&&) noexcept = default;
    ~ArrayBox();
    // Item by item, as SameValue compares.
    friend bool operator==(const ArrayBox& inA, const ArrayBox& inB);
};

// A value kept as the text of its element: data and dates (their text is their value, written
// back as it came), and integers and reals that the typed forms cannot hold (an integer above
// the signed 64-bit range, a real beyond the double range, a text that is no number). Kept so
// that a load and a save never lose or change a value; the typed reads do not see them.
template <ValueKind K> struct Kept
{
    std::string mText;
    friend bool operator==(const Kept&, const Kept&) = default;
};

// The first five alternatives are in the order of ValueKind, so for them index() is the kind;
// KindOf gives it for all.
using Value = std::variant<bool, std::int64_t, double, UTF16String, SubList, ArrayBox,
                           Kept<ValueKind::kInteger>, Kept<ValueKind::kReal>,
                           Kept<ValueKind::kData>, Kept<ValueKind::kDate>>;
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ValueKind::kList), Value>,
                   SubList>);

struct Array
{
    std::vector<Value> mItems;
};

inline ArrayBox::ArrayBox() : mArray(std::make_unique<Array>()) {}
inline ArrayBox::ArrayBox(const ArrayBox& inOther)
    : mArray(std::make_unique<Array>(*inOther.mArray))
{
}
inline ArrayBox& ArrayBox::operator=(const ArrayBox& inOther)
{
    mArray = std::make_unique<Array>(*inOther.mArray);
    return *this;
}
inline ArrayBox::~ArrayBox() = default;

inline ValueKind KindOf(const Value& inValue)
{
    switch (inValue.index())
    {
    case 5:
        return ValueKind::kArray;
    case 6:
        return ValueKind::kInteger;
    case 7:
        return ValueKind::kReal;
    case 8:
        return ValueKind::kData;
    case 9:
        return ValueKind::kDate;
    default:
        return static_cast<ValueKind>(inValue.index());
    }
}

// Values are the same when their kinds and contents are; reals when their bits are: a NaN
// equals the NaN it was copied from (so a list holding one still equals its copy), and 0.0
// differs from -0.0, as their files do.
inline bool SameValue(const Value& inA, const Value& inB)
{
    const double* a = std::get_if<double>(&inA);
    const double* b = std::get_if<double>(&inB);
    if (a != nullptr && b != nullptr)
        return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
    return inA == inB;
}

inline bool operator==(const ArrayBox& inA, const ArrayBox& inB)
{
    const std::vector<Value>& a = inA.mArray->mItems;
    const std::vector<Value>& b = inB.mArray->mItems;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameValue);
}

// Byte order of keys, as std::string_view's operator< gives it, compared here eight bytes at
// a time without a library call: loading a list compares every key with the one before it,
// and keys often share a long start.
inline bool KeyLess(std::string_view inA, std::string_view inB)
{
    const std::size_t common = std::min(inA.size(), inB.size());
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8)
    {
        std::uint64_t a, b;
        std::memcpy(&a, inA.data() + i, 8);
        std::memcpy(&b, inB.data() + i, 8);
        if (a != b)
        {
            if constexpr (std::endian::native == std::endian::little)
                return __builtin_bswap64(a) < __builtin_bswap64(b);
            else
                return a < b;
        }
    }
    for (; i < common; ++i)
        if (inA[i] != inB[i])
            return static_cast<unsigned char>(inA[i]) < static_cast<unsigned char>(inB[i]);
    return inA.size() < inB.size();
}

// An entry's key lies in the owning list's key store (Impl::mKeyBytes): all keys of a list
// back to back in one string rather than one allocation per key, which is most of the cost
// of loading and destroying a list. Its place there is kept in 32 bits, which makes an entry
// 48 bytes instead of 56 (a sixth of a loaded list's memory); a list's keys may so take up to
// 4 GiB, far beyond any file a load reads.
struct Entry
{
    std::uint32_t mKeyOffset;
    std::uint32_t mKeySize;
    Value mValue;
};

// An entry whose key takes inSize bytes from inOffset of its list's key store; raises
// std::length_error when the store would outgrow what an entry can point into.
inline Entry MakeEntryAt(std::size_t inOffset, std::size_t inSize, Value&& inValue)
{
    if (inOffset > UINT32_MAX || inSize > UINT32_MAX - inOffset)
        throw std::length_error("a property list's keys take more than 4 GiB");
    return Entry{static_cast<std::uint32_t>(inOffset), static_cast<std::uint32_t>(inSize),
                 std::move(inValue)};
}

using Entries = std::vector<Entry>;

// A list's key store: the bytes of its keys. A large one, as a load or a fold makes
// (ShareIfLarge), is shared by the list and its copies, read only: a copy of a large loaded
// list (the store keeps one, to tell its changes by) so costs no second copy of its keys, a
// sixth of the list's memory. A list that adds or lays out keys takes a copy of its own first
// and changes only that one, so lists that share keys may be used from several threads as any
// others. A small store is copied with its list, as sharing would cost more than it saves.
class KeyStore
{
public:
    const char* Data() const { return mShared ? mShared->data() : mBytes.data(); }
    std::size_t Size() const { return mShared ? mShared->size() : mBytes.size(); }
    // The bytes to change: this list's own.
    std::string& Own()
    {
        if (mShared)
        {
            mBytes = *mShared;
            mShared.reset();
        }
        return mBytes;
    }
    void Replace(std::string&& inBytes)
    {
        mShared.reset();
        mBytes = std::move(inBytes);
    }
    // From now on copies share the bytes instead of copying them, if they are many.
    void ShareIfLarge()
    {
        if (mShared || mBytes.size() < 4096)
            return;
        mShared = std::make_shared<const std::string>(std::move(mBytes));
        mBytes = std::string();
    }

private:
    std::string mBytes;
    std::shared_ptr<const std::string> mShared;
};

// Overwrites a text's bytes (its whole buffer) with zeros as it goes out of scope: for the text
// of a file, which may hold secrets (a credential before it moves to the secure store), once
// the list parsed from it holds what is meant to stay.
class WipeOnExit
{
public:
    explicit WipeOnExit(std::string& ioText) : mText(ioText) {}
    ~WipeOnExit() { explicit_bzero(mText.data(), mText.capacity()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& mText;
};
} // namespace detail

// Impl is a member of PropList, so its helpers may reach the private mImpl. A list without
// entries may have no Impl at all: construction and moves never allocate.
struct PropList::Impl
{
    using Entry = detail::Entry;
    using Entries = detail::Entries;
    using SubList = detail::SubList;
    using Value = detail::Value;

    // The bytes of every key, and of removed keys until the store is compacted.
    detail::KeyStore mKeyBytes;
    // Keys unique. Sorted by key except for the last Unsorted() entries: keys added one at a
    // time out of order wait there (see Store), found by a scan or through mIndex, until the first
    // operation that needs the whole array in order sorts them in (Fold), a const one included (a
    // save, a comparison, Keys, a copy), so that every later one finds the array sorted.
    Entries mEntries;
    // While more than kScannedTail entries are unsorted: an open-addressing hash table over
    // every entry, at most half full (a shorter tail is scanned, and its list has no table: a
    // few keys added to a large loaded list, as the defaults a load fills in, would otherwise
    // make a table of 32 bytes an entry over the whole list). A slot holds the key's 32-bit
    // hash in its high half and the entry's position + 1 in its low half (0 for a free slot), so
    // that probing compares keys only on equal hashes and growing the table never reads a key
    // again.
    std::vector<std::uint64_t> mIndex;
    std::size_t mDeadKeyBytes = 0;

    // Several threads may use one list through const operations at once, and one of them may
    // fold the entries meanwhile (FoldShared). So the count of unsorted entries is atomic: a
    // const operation that reads 0 knows that the array is sorted and stays so while only const
    // operations run, and reads it without a lock. While it is not 0, const operations take
    // mFoldMutex, to fold or to look a key up in mIndex. Non-const operations run alone and
    // take no lock.
    struct UnsortedCount
    {
        std::atomic<std::size_t> mCount{0};

        UnsortedCount() = default;
        UnsortedCount(const UnsortedCount& inOther) : mCount(inOther.Get()) {}
        UnsortedCount& operator=(const UnsortedCount& inOther)
        {
            Set(inOther.Get());
            return *this;
        }
        std::size_t Get() const { return mCount.load(std::memory_order_acquire); }
        void Set(std::size_t inCount) { mCount.store(inCount, std::memory_order_release); }
    };
    // A mutex that a copy or a move of the list does not take along: each list has its own.
    struct FoldMutex
    {
        std::mutex mMutex;

        FoldMutex() = default;
        FoldMutex(const FoldMutex&) {}
        FoldMutex& operator=(const FoldMutex&) { return *this; }
    };
    UnsortedCount mUnsorted;
    mutable FoldMutex mFoldMutex;

    Impl() = default;
    // A copy of a list is sorted: the source folds first.
    Impl(const Impl& inOther) : Impl((inOther.FoldShared(), CopyOf(inOther))) {}
    Impl(Impl&&) noexcept = default;
    Impl& operator=(const Impl&) = delete;
    Impl& operator=(Impl&&) noexcept = default;

    static constexpr std::size_t kScannedTail = 32;

    std::size_t Size() const { return mEntries.size(); }
    std::size_t Unsorted() const { return mUnsorted.Get(); }
    std::size_t SortedSize() const { return mEntries.size() - Unsorted(); }

    // Calls inVisit(key, value) for every entry in key order, folding the entries first.
    template <class Visit> void ForEachInOrder(Visit&& inVisit) const
    {
        FoldShared();
        for (const Entry& entry : mEntries)
            inVisit(KeyOf(entry), entry.mValue);
    }

    // Sorts the unsorted entries in: afterwards the whole array is in key order.
    void Fold()
    {
        if (Unsorted() == 0)
            return;
        const auto middle = mEntries.begin() + static_cast<std::ptrdiff_t>(SortedSize());
        const auto less = [this](const Entry& inA, const Entry& inB) { return Less(inA, inB); };
        std::sort(middle, mEntries.end(), less);
        std::inplace_merge(mEntries.begin(), middle, mEntries.end(), less);
        // Keys that came in out of order lie out of order in the key store too, and walking
        // them in key order would then jump all over it (a save of a large list so took several
        // times as long as that of the same list built in order). When the tail was a good part
        // of the list, the keys are laid out again in order, at the cost of one copy of them.
        if (Unsorted() * 16 >= mEntries.size())
            RewriteKeys();
        // The index is given back, not just emptied: it is at least 16 bytes an entry.
        std::vector<std::uint64_t>().swap(mIndex);
        // A list that took keys after its load shares them again from here, before any copy
        // (whose fold this may be) takes them.
        mKeyBytes.ShareIfLarge();
        mUnsorted.Set(0);
    }

    // Fold for a const operation, which other threads' const operations may meet (see
    // UnsortedCount). The entries' order is not part of the list's value.
    void FoldShared() const
    {
        if (Unsorted() == 0)
            return;
        const std::lock_guard lock(mFoldMutex.mMutex);
        const_cast<Impl*>(this)->Fold();
    }

    static std::uint32_t HashOf(std::string_view inKey)
    {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(inKey));
    }
    static std::uint32_t PositionIn(std::uint64_t inSlot)
    {
        return static_cast<std::uint32_t>(inSlot);
    }
    static std::uint32_t HashIn(std::uint64_t inSlot)
    {
        return static_cast<std::uint32_t>(inSlot >> 32);
    }

    // The slot of inKey (hash inHash) in mIndex: the one holding its entry, or the free one
    // where it would go.
    std::size_t SlotOf(std::string_view inKey, std::uint32_t inHash) const
    {
        const std::size_t mask = mIndex.size() - 1;
        std::size_t slot = inHash & mask;
        while (mIndex[slot] != 0 && (HashIn(mIndex[slot]) != inHash ||
                                     KeyOf(mEntries[PositionIn(mIndex[slot]) - 1]) != inKey))
            slot = (slot + 1) & mask;
        return slot;
    }

    // Puts inSlotValue into the first free slot of its chain in inTable.
    static void Place(std::vector<std::uint64_t>& ioTable, std::uint64_t inSlotValue)
    {
        const std::size_t mask = ioTable.size() - 1;
        std::size_t slot = HashIn(inSlotValue) & mask;
        while (ioTable[slot] != 0)
            slot = (slot + 1) & mask;
        ioTable[slot] = inSlotValue;
    }

    static std::uint64_t SlotValue(std::uint32_t inHash, std::size_t inPosition)
    {
        return (std::uint64_t{inHash} << 32) | static_cast<std::uint32_t>(inPosition + 1);
    }

    // Makes mIndex hold every entry, hashing every key.
    void Reindex()
    {
        std::size_t capacity = 16;
        while (capacity < (mEntries.size() + 1) * 2)
            capacity *= 2;
        mIndex.assign(capacity, 0);
        for (std::size_t i = 0; i < mEntries.size(); ++i)
            Place(mIndex, SlotValue(HashOf(KeyOf(mEntries[i])), i));
    }

    // Doubles mIndex from the hashes it holds.
    void GrowIndex()
    {
        std::vector<std::uint64_t> grown(mIndex.size() * 2, 0);
        for (std::uint64_t slot : mIndex)
            if (slot != 0)
                Place(grown, slot);
        mIndex = std::move(grown);
    }

    std::string_view KeyOf(const Entry& inEntry) const
    {
        return std::string_view(mKeyBytes.Data() + inEntry.mKeyOffset, inEntry.mKeySize);
    }
    bool Less(const Entry& inA, const Entry& inB) const { return detail::KeyLess(KeyOf(inA), KeyOf(inB)); }

    // In a list without unsorted entries.
    Entries::const_iterator LowerBound(std::string_view inKey) const
    {
        return std::lower_bound(mEntries.begin(), mEntries.end(), inKey,
                                [this](const Entry& inEntry, std::string_view inK)
                                { return detail::KeyLess(KeyOf(inEntry), inK); });
    }
    Entries::iterator LowerBound(std::string_view inKey)
    {
        return mEntries.begin() + (std::as_const(*this).LowerBound(inKey) - mEntries.cbegin());
    }
    // The value under inKey, or null. Not for const operations that other threads may meet
    // (see Look).
    const Value* FindValue(std::string_view inKey) const
    {
        if (Unsorted() != 0 && mIndex.empty())
            return FindScanningTail(inKey);
        if (Unsorted() != 0)
        {
            const std::uint64_t slot = mIndex[SlotOf(inKey, HashOf(inKey))];
            return slot != 0 ? &mEntries[PositionIn(slot) - 1].mValue : nullptr;
        }
        const auto it = LowerBound(inKey);
        return it != mEntries.end() && KeyOf(*it) == inKey ? &it->mValue : nullptr;
    }

    // FindValue in a list whose unsorted tail has no hash table: a binary search of the sorted
    // entries, then a look at each unsorted one.
    const Value* FindScanningTail(std::string_view inKey) const
    {
        const auto sortedEnd = mEntries.begin() + static_cast<std::ptrdiff_t>(SortedSize());
        const auto it = std::lower_bound(mEntries.begin(), sortedEnd, inKey,
                                         [this](const Entry& inEntry, std::string_view inK)
                                         { return detail::KeyLess(KeyOf(inEntry), inK); });
        if (it != sortedEnd && KeyOf(*it) == inKey)
            return &it->mValue;
        for (auto tail = sortedEnd; tail != mEntries.end(); ++tail)
            if (KeyOf(*tail) == inKey)
                return &tail->mValue;
        return nullptr;
    }

    // An entry whose key is stored here. inKey must not lie in this store.
    Entry MakeEntry(std::string_view inKey, Value&& inValue)
    {
        const std::size_t offset = mKeyBytes.Size();
        Entry entry = detail::MakeEntryAt(offset, inKey.size(), std::move(inValue));
        mKeyBytes.Own().append(inKey);
        return entry;
    }

    // In a list without unsorted entries.
    void Erase(Entries::iterator inEntry)
    {
        mDeadKeyBytes += inEntry->mKeySize;
        mEntries.erase(inEntry);
        if (mDeadKeyBytes > 4096 && mDeadKeyBytes * 2 > mKeyBytes.Size())
            CompactKeys();
    }

    void CompactKeys()
    {
        Fold();
        RewriteKeys();
    }

    // A new key store holding the live keys in the order of the entries.
    void RewriteKeys()
    {
        std::string live;
        live.reserve(mKeyBytes.Size() - mDeadKeyBytes);
        for (Entry& entry : mEntries)
        {
            const auto offset = static_cast<std::uint32_t>(live.size());
            live.append(KeyOf(entry));
            entry.mKeyOffset = offset;
        }
        mKeyBytes.Replace(std::move(live));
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

    friend bool operator==(const Impl& inA, const Impl& inB)
    {
        if (inA.Size() != inB.Size())
            return false;
        inA.FoldShared();
        inB.FoldShared();
        for (std::size_t i = 0; i < inA.mEntries.size(); ++i)
            if (inA.KeyOf(inA.mEntries[i]) != inB.KeyOf(inB.mEntries[i]) ||
                !detail::SameValue(inA.mEntries[i].mValue, inB.mEntries[i].mValue))
                return false;
        return true;
    }

    // The entries and keys of inSorted, which has no unsorted entries.
    static Impl CopyOf(const Impl& inSorted)
    {
        Impl copy;
        copy.mKeyBytes = inSorted.mKeyBytes;
        copy.mEntries = inSorted.mEntries;
        copy.mDeadKeyBytes = inSorted.mDeadKeyBytes;
        return copy;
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
    // Calls inUse with the value under inKey (null when there is none) and returns what it
    // returns: for const operations, which other threads may meet. While the entries are
    // unsorted the lookup and inUse run under mFoldMutex, so no fold moves the value
    // meanwhile; inUse must not keep a pointer into the value (a sub-list's own PropList lives
    // apart from the entries and may be kept).
    template <class Use>
    static decltype(auto) Look(const PropList& inList, std::string_view inKey, Use&& inUse)
    {
        const Impl& impl = Get(inList);
        if (impl.Unsorted() == 0)
            return inUse(impl.FindValue(inKey));
        const std::lock_guard lock(impl.mFoldMutex.mMutex);
        return inUse(impl.FindValue(inKey));
    }
    // For non-const operations, which run alone.
    static Value* Find(PropList& ioList, std::string_view inKey)
    {
        return const_cast<Value*>(Get(ioList).FindValue(inKey));
    }
    // Stores inValue under inKey, replacing the old value in place. A new key after all others
    // (a list built in order) goes to the end of the sorted array; any other new key to the
    // unsorted end, found by a scan while it is short and through the hash index once it is
    // longer, until a fold. So building a list key by key costs O(1) per key in any order, and
    // one sort when the order is needed.
    template <class T> static T& Store(PropList& ioList, std::string_view inKey, T&& inValue)
    {
        Impl& impl = Mutable(ioList);
        if (impl.Unsorted() == 0)
        {
            const auto it = impl.LowerBound(inKey);
            if (it != impl.mEntries.end() && impl.KeyOf(*it) == inKey)
                return it->mValue.template emplace<T>(std::forward<T>(inValue));
            if (it == impl.mEntries.end())
            {
                Entry entry =
                    impl.MakeEntry(inKey, Value(std::in_place_type<T>, std::forward<T>(inValue)));
                return std::get<T>(impl.mEntries.emplace_back(std::move(entry)).mValue);
            }
        }
        if (impl.mIndex.empty())
        {
            if (Value* const found = const_cast<Value*>(impl.FindScanningTail(inKey)))
                return found->template emplace<T>(std::forward<T>(inValue));
            Entry entry =
                impl.MakeEntry(inKey, Value(std::in_place_type<T>, std::forward<T>(inValue)));
            impl.mEntries.push_back(std::move(entry));
            impl.mUnsorted.Set(impl.Unsorted() + 1);
            if (impl.Unsorted() > kScannedTail)
                impl.Reindex();
            return std::get<T>(impl.mEntries.back().mValue);
        }
        const std::uint32_t hash = HashOf(inKey);
        const std::size_t slot = impl.SlotOf(inKey, hash);
        if (impl.mIndex[slot] != 0)
            return impl.mEntries[PositionIn(impl.mIndex[slot]) - 1].mValue.template emplace<T>(
                std::forward<T>(inValue));
        Entry entry = impl.MakeEntry(inKey, Value(std::in_place_type<T>, std::forward<T>(inValue)));
        impl.mEntries.push_back(std::move(entry));
        impl.mUnsorted.Set(impl.Unsorted() + 1);
        impl.mIndex[slot] = SlotValue(hash, impl.mEntries.size() - 1);
        if (impl.mEntries.size() * 2 > impl.mIndex.size())
            impl.GrowIndex();
        return std::get<T>(impl.mEntries.back().mValue);
    }
    // Stores a copy of inValue, of whatever kind, under inKey.
    static void StoreCopy(PropList& ioList, std::string_view inKey, const Value& inValue)
    {
        std::visit([&](const auto& inAlternative)
                   { Store(ioList, inKey, std::decay_t<decltype(inAlternative)>(inAlternative)); },
                   inValue);
    }
    // Replaces ioList's entries by inLoaded's, or merges inLoaded's entries into them,
    // inLoaded winning on equal keys. A sub-list replaced by a sub-list keeps its address.
    static void Merge(PropList& ioList, Impl&& inLoaded)
    {
        Impl& old = Mutable(ioList);
        old.Fold();
        if (old.mEntries.empty())
        {
            old = std::move(inLoaded);
            return;
        }
        Impl merged;
        merged.mKeyBytes.Own().reserve(old.mKeyBytes.Size() + inLoaded.mKeyBytes.Size());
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

namespace detail
{
// ParseXML on text that the reader may overwrite while it reads it (pugixml parses in place),
// so that a load from a file keeps one copy of the file's text in memory instead of two.
void ParseXMLInPlace(char* ioXML, std::size_t inSize, PropList& ioList, bool inReplace);

// What SerializeToXML writes before the root dict: the XML declaration, the document type and
// the <plist> start tag.
std::string_view XmlPrologue();

// Dicts nested deeper than this are refused when reading and when writing, so that what a
// save writes, a load reads back, and a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

inline bool IsXmlChar(std::uint32_t inC)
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

// Decodes the UTF-8 sequence at inBytes[ioIndex] (advancing ioIndex); negative when it is
// ill-formed or not a character XML allows.
inline std::int32_t NextXmlChar(const std::uint8_t* inBytes, std::int32_t& ioIndex,
                                std::int32_t inSize)
{
    UChar32 c;
    U8_NEXT(inBytes, ioIndex, inSize, c);
    return c >= 0 && IsXmlChar(static_cast<std::uint32_t>(c)) ? c : -1;
}

// Writes the checked code point inC at ioOut (one or two code units, or one to four bytes)
// and advances ioOut.
inline void PutCodePoint(char16_t*& ioOut, std::uint32_t inC)
{
    if (inC <= 0xFFFF)
        *ioOut++ = static_cast<char16_t>(inC);
    else
    {
        *ioOut++ = static_cast<char16_t>(U16_LEAD(inC));
        *ioOut++ = static_cast<char16_t>(U16_TRAIL(inC));
    }
}

inline void PutCodePoint(char*& ioOut, std::uint32_t inC)
{
    std::uint8_t buffer[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(inC)); // inC is a checked code point
    std::memcpy(ioOut, buffer, static_cast<std::size_t>(n));
    ioOut += n;
}
} // namespace detail
} // namespace vyrcore::proplist
