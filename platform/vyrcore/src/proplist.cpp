// PropList: the container.
//
// Layout: a list is a sorted array of (key, value) entries, the keys' bytes back to back in one
// string per list. Lookups are binary searches, and a list costs a few allocations instead of
// one or two per entry, which makes loading and destroying lists several times faster than a
// node-based map; a load sorts once. A new key after all others is appended; any other new key
// is appended to an unsorted end of the array, scanned while it is short and found through a
// hash index once it is longer, and sorted in by
// the first operation that needs the array in order (a removal, a merging load, a save, a
// comparison, Keys, a copy), so that building a list key by key costs the same in any order
// and every later save finds it sorted. A removal moves the entries after it. A sub-list lives
// in its own allocation, so a pointer from GetSubList stays valid while other entries come and
// go. An empty list may have no Impl at all, so constructing and moving lists never allocates.
//
// Every key and string is checked on the way in (IsXmlText), so the writer copies strings
// without checking them again.
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "proplist_impl.h"

namespace vyrcore::proplist
{
using namespace detail;

namespace
{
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
} // namespace

PropList::PropList() = default;

PropList::PropList(const PropList& inOther)
    : mImpl(inOther.mImpl && inOther.mImpl->Size() != 0 ? std::make_unique<Impl>(*inOther.mImpl)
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

// Flattened: destroying a large list is mostly destroying its entries, one call less each.
[[gnu::flatten]] PropList::~PropList() = default;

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
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetAlternative(inValue, outValue); });
}

bool PropList::GetValue(std::string_view inKey, std::int32_t& outValue) const
{
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetInteger(inValue, outValue); });
}

bool PropList::GetValue(std::string_view inKey, std::uint32_t& outValue) const
{
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetInteger(inValue, outValue); });
}

bool PropList::GetValue(std::string_view inKey, std::int64_t& outValue) const
{
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetInteger(inValue, outValue); });
}

bool PropList::GetValue(std::string_view inKey, double& outValue) const
{
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetAlternative(inValue, outValue); });
}

bool PropList::GetValue(std::string_view inKey, UTF16String& outValue) const
{
    return Impl::Look(*this, inKey, [&](const Value* inValue) { return GetAlternative(inValue, outValue); });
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
    return Impl::Look(*this, inKey,
                      [](const Value* inValue) -> const PropList*
                      {
                          const SubList* sub = inValue ? std::get_if<SubList>(inValue) : nullptr;
                          return sub ? sub->mList.get() : nullptr;
                      });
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

bool PropList::GetKeptText(std::string_view inKey, std::string& outText) const
{
    return Impl::Look(*this, inKey,
                      [&](const Value* inValue)
                      {
                          const std::string* text = nullptr;
                          if (inValue == nullptr)
                              return false;
                          if (const auto* data = std::get_if<detail::Kept<ValueKind::kData>>(inValue))
                              text = &data->mText;
                          else if (const auto* date = std::get_if<detail::Kept<ValueKind::kDate>>(inValue))
                              text = &date->mText;
                          else if (const auto* integer = std::get_if<detail::Kept<ValueKind::kInteger>>(inValue))
                              text = &integer->mText;
                          else if (const auto* real = std::get_if<detail::Kept<ValueKind::kReal>>(inValue))
                              text = &real->mText;
                          if (text == nullptr)
                              return false;
                          outText = *text;
                          return true;
                      });
}

bool PropList::GetArrayItems(std::string_view inKey, std::vector<PropList>& outItems) const
{
    return Impl::Look(*this, inKey,
                      [&](const Value* inValue)
                      {
                          const auto* array = inValue ? std::get_if<detail::ArrayBox>(inValue) : nullptr;
                          if (array == nullptr)
                              return false;
                          std::vector<PropList> items(array->mArray->mItems.size());
                          for (std::size_t i = 0; i < items.size(); ++i)
                              Impl::StoreCopy(items[i], "", array->mArray->mItems[i]);
                          outItems = std::move(items);
                          return true;
                      });
}

bool PropList::Has(std::string_view inKey) const
{
    return Impl::Look(*this, inKey, [](const Value* inValue) { return inValue != nullptr; });
}

std::optional<ValueKind> PropList::Kind(std::string_view inKey) const
{
    return Impl::Look(*this, inKey,
                      [](const Value* inValue) -> std::optional<ValueKind>
                      {
                          if (!inValue)
                              return std::nullopt;
                          return KindOf(*inValue);
                      });
}

void PropList::CopyEntry(std::string_view inKey, const PropList& inFrom)
{
    // Copied out first: the entry may lie in this list, or in a sub-list of it that the store
    // replaces.
    std::optional<Value> value =
        Impl::Look(inFrom, inKey,
                   [](const Value* inValue)
                   { return inValue ? std::optional<Value>(*inValue) : std::nullopt; });
    if (!value)
    {
        Remove(inKey);
        return;
    }
    std::visit(
        [&](auto&& inAlternative) {
            Impl::Store(*this, inKey,
                        std::decay_t<decltype(inAlternative)>(std::move(inAlternative)));
        },
        std::move(*value));
}

namespace
{
// Removes the entry of inKey; with inWipe a text value's buffer is overwritten first.
bool RemoveEntry(PropList::Impl* ioImpl, std::string_view inKey, bool inWipe)
{
    if (!ioImpl)
        return false;
    ioImpl->Fold();
    const auto it = ioImpl->LowerBound(inKey);
    if (it == ioImpl->mEntries.end() || ioImpl->KeyOf(*it) != inKey)
        return false;
    // The whole buffer, not only the text: an earlier, longer value may have left its tail.
    if (UTF16String* text = inWipe ? std::get_if<UTF16String>(&it->mValue) : nullptr)
        explicit_bzero(text->data(), text->capacity() * sizeof(char16_t));
    ioImpl->Erase(it);
    return true;
}
} // namespace

bool PropList::Remove(std::string_view inKey)
{
    return RemoveEntry(mImpl.get(), inKey, false);
}

bool PropList::RemoveWiping(std::string_view inKey)
{
    return RemoveEntry(mImpl.get(), inKey, true);
}

void PropList::Clear()
{
    mImpl.reset();
}

bool PropList::IsEmpty() const
{
    return Impl::Get(*this).Size() == 0;
}

std::size_t PropList::Size() const
{
    return Impl::Get(*this).Size();
}

std::vector<UTF8String> PropList::Keys() const
{
    std::vector<UTF8String> keys;
    const Impl& impl = Impl::Get(*this);
    keys.reserve(impl.Size());
    impl.ForEachInOrder([&keys](std::string_view inKey, const Value&)
                        { keys.emplace_back(inKey); });
    return keys;
}

bool PropList::ApplyChanges(const PropList& inBase, const PropList& inChanged, OnConflict inRule)
{
    const auto same = [](const Value* inA, const Value* inB)
    { return inA == nullptr || inB == nullptr ? inA == inB : detail::SameValue(*inA, *inB); };
    // Both sorted (the walk over them folds them once), so one walk over their arrays meets
    // every key of either once, in key order.
    const Impl& base = Impl::Get(inBase);
    const Impl& changed = Impl::Get(inChanged);
    base.FoldShared();
    changed.FoldShared();
    auto b = base.mEntries.begin();
    auto c = changed.mEntries.begin();
    bool changedHere = false;
    while (b != base.mEntries.end() || c != changed.mEntries.end())
    {
        const bool fromBase = c == changed.mEntries.end() ||
                              (b != base.mEntries.end() && base.KeyOf(*b) <= changed.KeyOf(*c));
        const bool fromChanged = b == base.mEntries.end() ||
                                 (c != changed.mEntries.end() && changed.KeyOf(*c) <= base.KeyOf(*b));
        const std::string_view key = fromBase ? base.KeyOf(*b) : changed.KeyOf(*c);
        const Value* before = fromBase ? &(b++)->mValue : nullptr;
        const Value* after = fromChanged ? &(c++)->mValue : nullptr;
        if (same(before, after))
            continue;
        const Value* here = Impl::Find(*this, key);
        if ((inRule == OnConflict::kKeepThis && !same(here, before)) || same(here, after))
            continue;
        if (after != nullptr)
            Impl::StoreCopy(*this, key, *after);
        else
            // A text the changes drop may be a secret moved elsewhere (a credential that went
            // to the secure store): it leaves no copy in freed memory.
            RemoveWiping(key);
        changedHere = true;
    }
    return changedHere;
}

bool operator==(const PropList& inA, const PropList& inB)
{
    return PropList::Impl::Get(inA) == PropList::Impl::Get(inB);
}
} // namespace vyrcore::proplist
