// orvo-foundation window: the stored rectangles of the main, settings and metadata windows, and
// whether a layout of the main window is stored.
#include <limits>

#include "Commands.h"
#include "Escape.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrworkspace/workspace.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
// One window the store keeps a rectangle of, with its accessors.
struct Window
{
    // The word typed for WINDOW, compared exactly and with case.
    const char* name;
    // Fills left, top, right and bottom, in that order. RunGet takes false to mean that no
    // rectangle is stored.
    bool (fdn::CPreferences::*get)(int&, int&, int&, int&);
    bool (fdn::CPreferences::*set)(int, int, int, int);
};

// FindWindow and the argument words both read this table. The usage error and the option help
// spell the names out by hand, so a new window has to be added there too.
const Window kWindows[] = {
    {"main", &fdn::CPreferences::GetWindowPos, &fdn::CPreferences::SetWindowPos},
    {"settings", &fdn::CPreferences::GetSettingsWindowPos,
     &fdn::CPreferences::SetSettingsWindowPos},
    {"metadata", &fdn::CPreferences::GetMetadataWindowPos,
     &fdn::CPreferences::SetMetadataWindowPos},
};

// The reference points into kWindows, which lives as long as the program, so the options may keep
// its address. No return follows the loop: the function relies on UsageError not coming back.
const Window& FindWindow(const std::string& inName)
{
    for (const Window& window : kWindows)
        if (inName == window.name)
            return window;
    UsageError("'" + inName + "' is not a window; use main, settings or metadata");
}

struct Rect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The parser fills name, then the check step sets window from it. RunGet dereferences window
// without a test, so the check has to run first.
struct GetOptions
{
    std::string name;
    const Window* window = nullptr;
};

// The coordinates arrive as four texts in the order left, top, right, bottom; the check step turns
// them into rect and looks up window before RunSet uses either.
struct SetOptions
{
    std::string name;
    std::vector<std::string> texts;
    const Window* window = nullptr;
    Rect rect;
};

// The part of the document that get and set share; RunSet adds its own keys to the result.
nlohmann::json RectJson(const std::string& inWindow, const Rect& inRect, bool inStored)
{
    return {{"window", inWindow},    {"left", inRect.left},     {"top", inRect.top},
            {"right", inRect.right}, {"bottom", inRect.bottom}, {"stored", inStored}};
}

std::string RectText(const Rect& inRect)
{
    return std::to_string(inRect.left) + " " + std::to_string(inRect.top) + " " +
           std::to_string(inRect.right) + " " + std::to_string(inRect.bottom);
}

// Parses into 64 bits and tests the range before narrowing to int. "-1920" passes; "2147483648"
// parses but is one above the largest int, so it is refused instead of wrapping; "1.5" does not
// parse at all.
int ParseCoordinate(const std::string& inText)
{
    const auto value = ParseDecimalTime(inText);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        UsageError("'" + inText + "' is not a coordinate (a whole number from -2147483648 to " +
                   "2147483647)");
    return static_cast<int>(*value);
}

// The metadata window has no defaults: while none is stored there is nothing to show.
int RunGet(const Output& inOut, const GetOptions& inOptions)
{
    LibraryLook look;
    Rect rect;
    const bool stored =
        (Store()->*inOptions.window->get)(rect.left, rect.top, rect.right, rect.bottom);
    // Metadata is told apart by its getter. When the main or settings getter returns false, the
    // values it left in rect are still shown, marked as the default, with stored false in the
    // JSON.
    if (!stored && inOptions.window->get == &fdn::CPreferences::GetMetadataWindowPos)
        Fail(std::string("no rectangle of the ") + inOptions.window->name +
             " window is stored, and it has no default");
    inOut.Emit(RectJson(inOptions.name, rect, stored),
               RectText(rect) + (stored ? "" : " (the default; none is stored)"));
    return 0;
}

void RunSet(const Output& inOut, const SetOptions& inOptions)
{
    const Rect& r = inOptions.rect;
    std::string path;
    {
        // The inner block sets the session's lifetime: the path and the store are used while it is
        // open, and its end triggers the save. path is declared outside because the messages below
        // need it.
        LibrarySession session;
        path = PrefsFilePath();
        (Store()->*inOptions.window->set)(r.left, r.top, r.right, r.bottom);
    } // the library shuts down and saves the rectangle
    // Must stay after the block: read any earlier, the outcome could not be that of this save.
    const bool saved = CheckSaved(fdn::CPreferences::GetLastSaveOutcome(),
                                  "the rectangle of the " + inOptions.name + " window", path);
    nlohmann::json doc = RectJson(inOptions.name, r, true);
    doc["preferencesFile"] = path;
    doc["saved"] = saved;
    inOut.Emit(doc, inOptions.name + " window: " + RectText(r) + SavedText(saved, path));
}

void RunState(const Output& inOut)
{
    LibraryLook look;
    // Two separate questions: stored asks only whether the list is present in the preferences,
    // usable whether a window could be filled from it. A list that is present but unusable gets
    // its own message.
    const bool stored = Store()->GetFiledPrefs().GetSubList(fdn::kMainWindowStateListKey) != nullptr;
    vyrworkspace::workspace::OS_TopLevelWindow window;
    const bool usable = Store()->GetMainWindowState(window);
    nlohmann::json panels = nlohmann::json::array();
    std::string text = !stored   ? "no main-window state is stored"
                       : !usable ? "a main-window state is stored, but the window cannot use it"
                                 : "a main-window state is stored" +
                                       std::string(window.IsMaximized() ? " (maximised)" : "");
    if (usable)
        for (const auto& panel : window.GetPanels())
        {
            // The JSON keeps the panel name as it is; only the text line below escapes it.
            panels.push_back({{"name", panel.name}, {"size", panel.size}, {"shown", panel.shown}});
            // The panel names come from the file: escaped, so that none starts a line.
            text += "\n  " + orvo::encoding::EscapeControls(panel.name) + " " +
                    std::to_string(panel.size) +
                    (panel.shown ? "" : " (hidden)");
        }
    nlohmann::json doc = {{"stored", stored}, {"usable", usable}};
    // Without a usable state these two keys are left out, not set to false or an empty list, so a
    // reader of the JSON should look at usable first.
    if (usable)
    {
        doc["maximized"] = window.IsMaximized();
        doc["panels"] = panels;
    }
    inOut.Emit(doc, text);
}
} // namespace

void AddWindowCommands(Cli& ioCli)
{
    std::vector<std::string> windows;
    for (const Window& window : kWindows)
        windows.push_back(window.name);
    ioCli.SetArgumentWords("WINDOW", windows);
    CLI::App* group = ioCli.AddGroup(ioCli.Root(), "window", "Where the windows are placed",
                                     "  orvo-foundation window get main\n"
                                     "  orvo-foundation window set settings -1920 0 -800 700\n");

    // The option writes into this object and the callbacks read it after this function has
    // returned; the shared pointer they capture keeps it alive until then.
    auto get = std::make_shared<GetOptions>();
    CLI::App* getCommand =
        ioCli.AddCommand(*group, "get", "A window's rectangle (left top right bottom)",
                         "  orvo-foundation window get metadata --json\n");
    getCommand->add_option("WINDOW", get->name, "main, settings or metadata")->required();
    ioCli.OnRunWithStatus(
        getCommand, [get] { get->window = &FindWindow(get->name); },
        [get](const Output& inOut) { return RunGet(inOut, *get); });

    auto set = std::make_shared<SetOptions>();
    CLI::App* setCommand =
        ioCli.AddCommand(*group, "set", "Store a window's rectangle and save the file",
                         "  orvo-foundation window set main 10 20 810 620\n"
                         "  orvo-foundation window set main -1920 -40 -1100 600\n");
    setCommand->add_option("WINDOW", set->name, "main, settings or metadata")->required();
    // Exactly four values are required, which is what makes texts[0] to texts[3] valid in the
    // check below.
    setCommand
        ->add_option("LEFT TOP RIGHT BOTTOM", set->texts,
                     "Edge coordinates; right and bottom are edges, not width and height")
        ->required()
        ->expected(4);
    ioCli.OnRun(
        setCommand,
        [set]
        {
            // All of this runs before RunSet opens a session, so a bad argument changes nothing in
            // the store. A position and size such as 900 0 800 600 is refused because 900 is
            // greater than 800; equal edges pass.
            set->window = &FindWindow(set->name);
            set->rect = {ParseCoordinate(set->texts[0]), ParseCoordinate(set->texts[1]),
                         ParseCoordinate(set->texts[2]), ParseCoordinate(set->texts[3])};
            // The store keeps any rectangle; one whose edges cross is no window's place.
            if (set->rect.left > set->rect.right || set->rect.top > set->rect.bottom)
                UsageError("LEFT must not lie right of RIGHT, nor TOP below BOTTOM (they are "
                           "edges, not a position and a size)");
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });

    CLI::App* stateCommand =
        ioCli.AddCommand(*group, "state", "Whether a layout of the main window is stored",
                         "  orvo-foundation window state --json\n");
    ioCli.OnRun(stateCommand, {}, RunState);
}
} // namespace orvotool
