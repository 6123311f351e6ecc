/*
 * Reads named colour themes from XML files and keeps each one in a table shared by the whole
 * process. GetTheme answers from that table where it can; otherwise it works out the folder under
 * the lock, reads and parses the file without it, and takes the lock again to store the result.
 * The parsing helpers report failure through their return value, so a bad entry costs one colour
 * and a bad file leaves a theme without colours. The setters in the detail namespace change the
 * same state under the same mutex.
 */
#include "vyrui/theme.h"

#include "TestAccess.h"

#include <charconv>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "vyrcore/debug.h"
#include "vyrcore/string.h"
#include "vyrui_bundle.h"

namespace vyrui::ui
{
namespace
{
struct ThemeState
{
    // Guards the members below; hold it for each access, but not while a theme file is read.
    std::mutex mutex;
    ImmutableString defaultName{"Dark"};
    std::string folderOverride; // set by tests; empty: the toolkit's own theme folder
    std::map<ImmutableString, ThemeRef> themes;
};

ThemeState& State()
{
    // Built on first use, so code that runs during static initialisation can call this as well.
    static ThemeState sState;
    return sState;
}

// The caller holds the mutex. The result is a copy, so it stays usable after the lock is released.
std::string ThemeFolder(const ThemeState& inState)
{
    if (!inState.folderOverride.empty())
        return inState.folderOverride;
    return vyrcore::string::UTF16ToUTF8(detail::ToolkitResourceFolder()) + "/themes";
}

// A theme name names one file in the theme folder and nothing else.
bool IsPlainName(std::string_view inName)
{
    // Refusing a leading dot rules out ".." and refusing "/" keeps the path inside the folder. The
    // explicit length 2 makes the NUL part of the search set; a NUL in a name would otherwise cut
    // the path short at c_str().
    return !inName.empty() && inName.front() != '.' &&
           inName.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool ParseColorID(std::string_view inText, Theme::ColorID& outID)
{
    // from_chars does not accept a "0x" prefix itself, so it is removed here: "0x1F" is read as
    // "1F" in base 16 and gives 31. A bare "0x" stays decimal, stops at the "x" and is refused.
    int base = 10;
    if (inText.size() > 2 && inText[0] == '0' && (inText[1] == 'x' || inText[1] == 'X'))
    {
        inText.remove_prefix(2);
        base = 16;
    }
    const char* end = inText.data() + inText.size();
    auto [ptr, error] = std::from_chars(inText.data(), end, outID, base);
    return !inText.empty() && error == std::errc() && ptr == end;
}

bool ParseHexByte(std::string_view inText, std::uint8_t& outByte)
{
    // The caller passes at least two characters. The end check refuses a half-read pair such as
    // "FG", where parsing stops after the "F".
    auto [ptr, error] = std::from_chars(inText.data(), inText.data() + 2, outByte, 16);
    return error == std::errc() && ptr == inText.data() + 2;
}

// "#RRGGBB" (opaque) or "#RRGGBBAA".
bool ParseColor(std::string_view inText, pictor::ColorRGBA& outColor)
{
    if ((inText.size() != 7 && inText.size() != 9) || inText[0] != '#')
        return false;
    pictor::ColorRGBA color;
    color.alpha = 0xFF;
    if (!ParseHexByte(inText.substr(1, 2), color.red) ||
        !ParseHexByte(inText.substr(3, 2), color.green) ||
        !ParseHexByte(inText.substr(5, 2), color.blue) ||
        (inText.size() == 9 && !ParseHexByte(inText.substr(7, 2), color.alpha)))
        return false;
    outColor = color;
    return true;
}

std::map<Theme::ColorID, pictor::ColorRGBA> LoadThemeColors(const std::string& inFolder,
                                                            const ImmutableString& inName)
{
    std::map<Theme::ColorID, pictor::ColorRGBA> colors;
    const bool plainName = IsPlainName(inName.str());
    VYR_ASSERT_MSG(plainName, "a theme name must be a plain file name");
    if (!plainName)
        return colors;

    pugi::xml_document document;
    const std::string path = inFolder + "/" + inName.str() + ".theme";
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    const pugi::xml_node root = document.child("theme");
    const bool readable = parsed && root;
    VYR_ASSERT_MSG(readable, "no readable theme data for the theme " + inName.str());
    if (!readable)
        return colors;

    // A missing attribute reads as an empty string, which both parsers refuse. The last of several
    // valid entries with one ID wins.
    for (const pugi::xml_node entry : root.children("color"))
    {
        Theme::ColorID id = 0;
        pictor::ColorRGBA color;
        const bool valid = ParseColorID(entry.attribute("id").value(), id) &&
                           ParseColor(entry.attribute("rgba").value(), color);
        VYR_ASSERT_MSG(valid, "a colour entry of the theme " + inName.str() + " is malformed");
        if (valid)
            colors[id] = color;
    }
    return colors;
}
} // namespace

ImmutableString GetDefaultThemeName()
{
    ThemeState& state = State();
    std::lock_guard lock(state.mutex);
    return state.defaultName;
}

ThemeRef Theme::GetTheme(const ImmutableString& inName, bool inReload)
{
    ThemeState& state = State();
    std::string folder;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.themes.find(inName);
        if (found != state.themes.end() && !inReload)
            return found->second;
        folder = ThemeFolder(state);
    }
    // Read outside the lock: the reports of a bad theme file go to a handler that may itself
    // ask for themes. Two threads may read the same theme at once; the first one kept wins.
    ThemeRef loaded(new Theme(inName, LoadThemeColors(folder, inName)));
    std::lock_guard lock(state.mutex);
    // emplace leaves an entry that is already there alone, so only a reload replaces it. A theme
    // that failed to load is kept too, and is not read again without inReload.
    auto [where, inserted] = state.themes.emplace(inName, loaded);
    if (!inserted && inReload)
        where->second = loaded;
    return where->second;
}

const pictor::ColorRGBA& Theme::GetColor(ColorID inID) const
{
    // Static because a reference to it is returned; a colour that is found lives in the theme
    // instead.
    static const pictor::ColorRGBA kTransparent;
    auto found = mColors.find(inID);
    return found == mColors.end() ? kTransparent : found->second;
}
} // namespace vyrui::ui

namespace vyrui::detail
{
void SetDefaultThemeName(const ui::ImmutableString& inName)
{
    ui::ThemeState& state = ui::State();
    std::lock_guard lock(state.mutex);
    state.defaultName = inName;
}

void SetThemeFolder(const vyrcore::UTF16String& inFolder)
{
    ui::ThemeState& state = ui::State();
    std::lock_guard lock(state.mutex);
    state.folderOverride = vyrcore::string::UTF16ToUTF8(inFolder);
    // The table is keyed by name alone, so a theme from the former folder would otherwise still be
    // found.
    state.themes.clear();
}
} // namespace vyrui::detail
