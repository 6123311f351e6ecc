// orvo-foundation captions, xmp-export and project: the preferences the store shares with the
// host back-end.
#include <cstdint>

#include "Commands.h"
#include "Escape.h"
#include "HT/HT.h"
#include "Preferences.h"
#include "Tool.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
struct CaptionsSetOptions
{
    std::string text;
    bool include = false;
};

struct ProjectOptions
{
    std::string path;
};

// The back-end's caption property as it stands now; null when it holds none.
nlohmann::json CaptionsProperty()
{
    const HT::IPropertiesRef properties(HT::GetHearth());
    HT::SerializeableValue<bool> value;
    if (!properties->GetValue(HT::kPrefsCaptioningEnableScanningOnImport, value))
        return nullptr;
    return value.Get();
}

void RunCaptionsGet(const Output& inOut)
{
    LibraryLook look;
    bool stored = false;
    const bool hasValue = Store()->GetPref(fdn::kPrefKey_IncludeCaptionsOnImport, stored);
    const bool include = Store()->GetIncludeCaptionsOnImport();
    inOut.Emit({{"includeCaptionsOnImport", include},
                {"source", hasValue ? "file" : "default"},
                {"backEnd", CaptionsProperty()}},
               std::string(include ? "true" : "false") +
                   (hasValue ? "" : " (the default; the back-end was told)"));
}

void RunCaptionsSet(const Output& inOut, const CaptionsSetOptions& inOptions)
{
    std::string path;
    nlohmann::json backEnd;
    {
        LibrarySession session;
        path = PrefsFilePath();
        Store()->SetIncludeCaptionsOnImport(inOptions.include);
        backEnd = CaptionsProperty();
    } // the library shuts down and saves the setting
    const bool saved = CheckSaved(fdn::CPreferences::GetLastSaveOutcome(),
                                  "the new value of IncludeCaptionsOnImport", path);
    inOut.Emit({{"includeCaptionsOnImport", inOptions.include},
                {"backEnd", backEnd},
                {"preferencesFile", path},
                {"saved", saved}},
               std::string("IncludeCaptionsOnImport = ") + (inOptions.include ? "true" : "false") +
                   SavedText(saved, path));
}

void RunXMPExport(const Output& inOut)
{
    LibraryLook look;
    // The store answers from what loading left: the file's value when it is an unsigned
    // integer, else the default that took its place.
    std::uint32_t options = 0;
    fdn::CPreferences::GetDefaultPrefs().GetValue(fdn::kPrefKey_XMPExportOptions, options);
    Store()->GetPref(fdn::kPrefKey_XMPExportOptions, options);
    std::uint32_t inFile = 0;
    const bool fromFile = Store()->GetFiledPrefs().GetValue(fdn::kPrefKey_XMPExportOptions, inFile);
    const bool disabled = fdn::CPreferences::IsXMPExportDisabled();
    inOut.Emit({{"disabled", disabled},
                {"xmpExportOptions", options},
                {"source", fromFile ? "file" : "default"}},
               std::string(disabled ? "metadata export is off" : "metadata export is on") +
                   " (XMPExportOptions " + std::to_string(options) +
                   (fromFile ? "" : ", the default") + ")");
}

// The path goes to the back-end alone; the preferences are not involved.
void RunProjectOpen(const Output& inOut, const ProjectOptions& inOptions)
{
    fdn::CPreferences::SetCurrentProjectPath(U16(inOptions.path));
    const UTF16String received = HT::GetHearth()->GetPreferences()->GetCurrentProjectPath();
    if (received != U16(inOptions.path))
        Fail("the back-end did not take the project path over");
    inOut.Emit({{"currentProjectPath", U8(received)}},
               "the back-end's current project: " + orvo::encoding::EscapeControls(U8(received)));
}
} // namespace

void AddHostCommands(Cli& ioCli)
{
    ioCli.SetArgumentWords("BOOL", {"true", "false"});
    CLI::App* captions =
        ioCli.AddGroup(ioCli.Root(), "captions", "Whether caption tracks are looked for on import",
                       "  orvo-foundation captions get\n"
                       "  orvo-foundation captions set false\n");
    CLI::App* getCommand = ioCli.AddCommand(
        *captions, "get", "The setting; while it was never set, true, which the back-end is told",
        "  orvo-foundation captions get --json\n");
    ioCli.OnRun(getCommand, {}, RunCaptionsGet);

    auto set = std::make_shared<CaptionsSetOptions>();
    CLI::App* setCommand = ioCli.AddCommand(
        *captions, "set", "Tell the back-end and store the setting in the preference file",
        "  orvo-foundation captions set true\n");
    setCommand->add_option("BOOL", set->text, "true or false")->required();
    ioCli.OnRun(
        setCommand,
        [set]
        {
            const auto value = ParseBool(set->text);
            if (!value)
                UsageError("'" + set->text + "' is not a bool; use true or false");
            set->include = *value;
        },
        [set](const Output& inOut) { RunCaptionsSet(inOut, *set); });

    CLI::App* xmp = ioCli.AddCommand(ioCli.Root(), "xmp-export",
                                     "Whether metadata (XMP) export is switched off, and why",
                                     "  orvo-foundation xmp-export --json\n");
    ioCli.OnRun(xmp, {}, RunXMPExport);

    CLI::App* project =
        ioCli.AddGroup(ioCli.Root(), "project", "The project the user works on",
                       "  orvo-foundation project open ~/Projects/Trailer.prproj\n");
    auto open = std::make_shared<ProjectOptions>();
    CLI::App* openCommand =
        ioCli.AddCommand(*project, "open", "Hand the project's path to the back-end",
                         "  orvo-foundation project open /media/Trailer.prproj --json\n");
    openCommand->add_option("PATH", open->path, "The project's path")->required();
    ioCli.OnRun(
        openCommand,
        [open]
        {
            CheckUTF8("PATH", open->path);
            CheckNotBlank("PATH", open->path);
        },
        [open](const Output& inOut) { RunProjectOpen(inOut, *open); });
}
} // namespace orvotool
