// The program's texts, from its localisation files (strings/<language>.strings beside the
// program's data), as the library's own texts are.
#pragma once

#include <string_view>

#include <QString>

#include "vyrcore/config.h"

namespace orvo::encoder
{
// The text of a key ("$$$/OrvoEncoder/<path>=<English text>") in the current language.
inline QString Text(std::string_view inKey)
{
    const auto text = vyrcore::config::Localizer::Get().Localize(inKey);
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

inline vyrcore::UTF16String ToU16(const QString& inText)
{
    return vyrcore::UTF16String(reinterpret_cast<const char16_t*>(inText.utf16()),
                                static_cast<std::size_t>(inText.size()));
}

inline QString FromU16(const vyrcore::UTF16String& inText)
{
    return QString::fromUtf16(inText.data(), static_cast<int>(inText.size()));
}
} // namespace orvo::encoder
