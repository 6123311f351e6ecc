// Themes: named sets of colours that controls draw with.
//
// Theme data ships with the toolkit as one XML file per theme, "<name>.theme" in the "themes"
// folder of the toolkit's resources:
//
//   <theme name="Dark">
//     <color id="4000000" rgba="#1E1E1EFF"/>   <!-- id decimal or 0x-hex; #RRGGBB or #RRGGBBAA -->
//   </theme>
//
// A theme is read the first time it is asked for and kept for the life of the process. Every
// name gives a theme: a name without (readable) theme data gives an empty theme, reported with
// a debug assertion. All functions are safe to call from any thread; a theme never changes
// once made.
#pragma once

#include <atomic>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "../vyrcore/utility.h"
#include "pictor.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::ui
{
using vyrcore::utility::ImmutableString;

class Theme;
// A counted handle to a theme; a theme lives while a handle (or the toolkit's cache) holds it.
using ThemeRef = boost::intrusive_ptr<const Theme>;

// The name of the theme the user interface is drawn with ("Dark" unless the user chose another).
ImmutableString GetDefaultThemeName();

class Theme
{
public:
    using ColorID = unsigned long;

    // The theme named inName. With inReload the theme data is read again and replaces the
    // kept theme; handles obtained earlier keep the colours they had.
    static ThemeRef GetTheme(const ImmutableString& inName, bool inReload);

    const ImmutableString& GetName() const { return mName; }
    bool HasColor(ColorID inID) const { return mColors.count(inID) != 0; }
    // The colour inID; transparent black for an id the theme does not define.
    const pictor::ColorRGBA& GetColor(ColorID inID) const;

    Theme(ImmutableString inName, std::map<ColorID, pictor::ColorRGBA> inColors)
        : mName(inName), mColors(std::move(inColors))
    {
    }
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

private:
    friend void intrusive_ptr_add_ref(const Theme* inTheme) noexcept
    {
        inTheme->mRefCount.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(const Theme* inTheme) noexcept
    {
        if (inTheme->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete inTheme;
    }

    ImmutableString mName;
    std::map<ColorID, pictor::ColorRGBA> mColors;
    mutable std::atomic<int> mRefCount{0};
};
} // namespace vyrui::ui

#pragma GCC visibility pop
