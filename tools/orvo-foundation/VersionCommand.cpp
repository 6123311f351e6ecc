// orvo-foundation version: who the library says the application is, and where it looks.
#include <sstream>

#include "Commands.h"
#include "OrvoAppFoundationRes.h"
#include "OrvoVersion.h"
#include "Tool.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
// Builds the JSON document first and takes every value of the text from it, so the two forms of
// the output cannot disagree. A new value belongs in the document before the text can show it.
void RunVersion(const Output& inOut)
{
    LibraryLook look;
    const vyrui::utility::ResourceManager* resources = fdn::GetFoundationResMgr();
    vyrui::utility::Layout layout;
    // Only the result counts; the loaded layout is not used. A failed load sets resourcesFound to
    // false and puts " (missing)" after the folder in the text.
    const bool haveLayouts = resources->LoadLayout("OrvoBatchProgressDialog", layout);
    const nlohmann::json doc = {
        {"application", U8(fdn::kOrvoApplicationName)},
        {"version", U8(fdn::kOrvoApplicationVersion)},
        {"internalVersion", U8(fdn::kOrvoApplicationInternalVersion)},
        {"major", fdn::MajorVersion()},
        {"minor", fdn::MinorVersion()},
        {"mainWindowTitle", U8(fdn::GetMainWindowName())},
        {"preferencesFolder", PrefsFolderPath()},
        {"resourceFolder", U8(resources->GetResourceFolder())},
        {"resourcesFound", haveLayouts},
    };
    std::ostringstream text;
    // Streaming a JSON string directly would print it with its quotes, hence get<std::string>().
    // The major and minor values are streamed just as the document holds them.
    text << doc["application"].get<std::string>() << " " << doc["version"].get<std::string>()
         << " (internal " << doc["internalVersion"].get<std::string>() << ", major " << doc["major"]
         << ", minor " << doc["minor"] << ")\n"
         << "main window: " << doc["mainWindowTitle"].get<std::string>() << "\n"
         << "preferences: " << doc["preferencesFolder"].get<std::string>() << "\n"
         << "resources: " << doc["resourceFolder"].get<std::string>()
         << (haveLayouts ? "" : " (missing)");
    inOut.Emit(doc, text.str());
}
} // namespace

void AddVersionCommand(Cli& ioCli)
{
    CLI::App* version =
        ioCli.AddCommand(ioCli.Root(), "version",
                         "Application name, versions, window title, preferences and resource "
                         "folders",
                         "  orvo-foundation version\n  orvo-foundation version --json\n");
    // The empty argument stands where commands with arguments pass their check.
    ioCli.OnRun(version, {}, RunVersion);
}
} // namespace orvotool
