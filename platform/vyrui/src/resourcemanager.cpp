/*
 * Loads dialog layouts and translated strings from a resource folder. A layout is an XML file that
 * is parsed and checked as a whole before the caller receives it. Strings come from one table per
 * language, read on first use and then kept under mMutex. LoadString tries the current language,
 * then English, then the default text carried in the key itself. A process-wide override can
 * redirect the layouts, but not the strings, to another folder.
 */
#include "vyrui/resourcemanager.h"

#include <pugixml.hpp>

#include "TestAccess.h"

#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace vyrui::utility
{
namespace
{
struct LayoutFolderOverride
{
    std::mutex mutex;
    UTF16String folder;
};

LayoutFolderOverride& TheLayoutFolderOverride()
{
    static LayoutFolderOverride sOverride;
    return sOverride;
}

// Returns a copy, so the folder can be used after the lock is released. An empty override means
// that the manager's own folder counts.
UTF16String LayoutFolderOf(const UTF16String& inOwnFolder)
{
    auto& layoutOverride = TheLayoutFolderOverride();
    std::lock_guard lock(layoutOverride.mutex);
    return layoutOverride.folder.empty() ? inOwnFolder : layoutOverride.folder;
}

// A layout name names one file in the layouts folder and nothing else.
bool IsPlainName(std::string_view inName)
{
    // The explicit length of 2 puts the zero byte into the searched set; such a byte would
    // otherwise cut the path short at c_str(). Refusing a leading dot rules out ".." as well as
    // hidden files.
    return !inName.empty() && inName.front() != '.' &&
           inName.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::map<UTF8String, UTF8String, std::less<>>
OtherAttributes(const pugi::xml_node& inNode, std::string_view inSkip1, std::string_view inSkip2)
{
    std::map<UTF8String, UTF8String, std::less<>> attributes;
    for (const pugi::xml_attribute attribute : inNode.attributes())
    {
        const std::string_view name = attribute.name();
        // Should a name occur twice in the element, emplace keeps the first value.
        if (name != inSkip1 && name != inSkip2)
            attributes.emplace(name, attribute.value());
    }
    return attributes;
}

// Parses a layout document; false when it is not a well-formed layout.
bool ParseLayout(const pugi::xml_document& inDocument, Layout& outLayout)
{
    const pugi::xml_node root = inDocument.child("layout");
    if (!root)
        return false;
    // Filled apart from outLayout, so a document refused halfway leaves the caller's layout
    // untouched.
    Layout layout;
    layout.name = root.attribute("name").value();
    // The root has only one attribute to leave out, so the same name fills both places.
    layout.attributes = OtherAttributes(root, "name", "name");
    for (const pugi::xml_node node : root.children("control"))
    {
        LayoutControl control;
        control.id = node.attribute("id").value();
        control.kind = node.attribute("kind").value();
        // pugixml gives an empty string for a missing attribute, so missing and empty are refused
        // alike. IDs must be unique because FindControl returns the first match.
        if (control.id.empty() || control.kind.empty() || layout.FindControl(control.id) != nullptr)
            return false;
        control.attributes = OtherAttributes(node, "id", "kind");
        layout.controls.push_back(std::move(control));
    }
    outLayout = std::move(layout);
    return true;
}
} // namespace

const LayoutControl* Layout::FindControl(std::string_view inID) const
{
    for (const LayoutControl& control : controls)
    {
        if (control.id == inID)
            return &control;
    }
    return nullptr;
}

// A null bundle leaves the folder empty: LoadLayout then fails, and LoadString falls back to the
// default text.
OS_ResourceManager::OS_ResourceManager(vyrcore::bundle::BundleRef inBundle)
    : mFolder(inBundle != nullptr ? inBundle->GetResourceFolder() : UTF16String())
{
}

OS_ResourceManager::OS_ResourceManager(const UTF16String& inResourceFolder)
    : mFolder(inResourceFolder)
{
}

bool OS_ResourceManager::LoadLayout(const UTF8String& inName, Layout& outLayout) const
{
    const bool plainName = IsPlainName(inName);
    VYR_ASSERT_MSG(plainName, "a layout name must be a plain file name");
    if (!plainName)
        return false;
    // Looked up on each call, so a changed override applies to the next layout loaded.
    const UTF16String folder = LayoutFolderOf(mFolder);
    const bool haveFolder = !folder.empty();
    VYR_ASSERT_MSG(haveFolder, "the resource manager has no resource folder");
    if (!haveFolder)
        return false;

    const std::string path = vyrcore::string::UTF16ToUTF8(folder) + "/layouts/" + inName + ".xml";
    pugi::xml_document document;
    const bool loaded = static_cast<bool>(document.load_file(path.c_str()));
    VYR_ASSERT_MSG(loaded, "the layout " + inName + " is missing or unreadable");
    if (!loaded)
        return false;
    const bool parsed = ParseLayout(document, outLayout);
    VYR_ASSERT_MSG(parsed, "the layout " + inName + " is malformed");
    return parsed;
}

const OS_ResourceManager::StringTable&
OS_ResourceManager::StringsFor(const std::string& inLanguage) const
{
    {
        std::lock_guard lock(mMutex);
        auto found = mStrings.find(inLanguage);
        if (found != mStrings.end())
            return found->second;
    }
    // Read without the lock: a report goes to a handler that may itself look strings up. The
    // tables are never changed or removed once kept, so a reference to one stays valid.
    StringTable table;
    // The language becomes part of a path, so it must pass the same test as a layout name.
    if (!mFolder.empty() && IsPlainName(inLanguage))
    {
        const vyrcore::filesupport::File file(
            mFolder + u"/strings/" + vyrcore::string::UTF8ToUTF16(inLanguage) + u".strings");
        // A language without a strings file simply has no translations here.
        if (file.Exists())
        {
            try
            {
                table = vyrcore::config::LoadStringsFile(file.FullPath());
            }
            catch (const vyrcore::filesupport::file_exception&)
            {
                VYR_ASSERT_FAIL("LoadStringsFile", "a strings file cannot be read");
            }
        }
    }
    // Two threads may both have read the file; emplace keeps the first table, and both callers get
    // that one. An empty table is kept too, so a missing or unreadable file is not tried again.
    std::lock_guard lock(mMutex);
    return mStrings.emplace(inLanguage, std::move(table)).first->second;
}

// Splits at the first equals sign: "$$$/a/b=x=y" has the key "$$$/a/b" and the default "x=y". A
// text without an equals sign is no key and is returned as it is.
UTF16String OS_ResourceManager::LoadString(std::string_view inKey) const
{
    const std::size_t equals = inKey.find('=');
    if (equals == std::string_view::npos)
        return vyrcore::string::UTF8ToUTF16(inKey);
    const std::string_view key = inKey.substr(0, equals);
    const std::string language = vyrcore::config::Localizer::Get().GetLanguage();
    // With English as the current language the same table is searched twice, which changes
    // nothing.
    for (const std::string& candidate : {language, std::string("en")})
    {
        const StringTable& table = StringsFor(candidate);
        auto found = table.find(key);
        if (found != table.end())
            return found->second;
    }
    return vyrcore::string::UTF8ToUTF16(inKey.substr(equals + 1));
}
} // namespace vyrui::utility

namespace vyrui::detail
{
// An empty folder turns the override off again.
void SetLayoutFolder(const vyrcore::UTF16String& inFolder)
{
    auto& layoutOverride = utility::TheLayoutFolderOverride();
    std::lock_guard lock(layoutOverride.mutex);
    layoutOverride.folder = inFolder;
}
} // namespace vyrui::detail
