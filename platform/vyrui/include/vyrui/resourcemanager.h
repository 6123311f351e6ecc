// Resource managers: where a library's user-interface resources (archived layouts of dialogs
// and localised strings) are read from.
//
// An OS_ResourceManager reads the resource folder of one bundle:
//   <folder>/layouts/<name>.xml     an archived layout, for example
//       <layout name="MyDialog" width="300" height="100">
//         <control id="UI_OK" kind="UI_TextButton" x="200" y="60" width="80" height="24"/>
//       </layout>
//   <folder>/strings/<lang>.strings the localised strings, in the localiser's format
// Missing resources are reported (a debug assertion) when they are loaded, not when the manager
// is made: a manager made on a null bundle is valid and finds nothing. A manager may be used
// from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "../vyrcore/Types.h"
#include "../vyrcore/bundle.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::utility
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

struct LayoutControl
{
    UTF8String id;
    UTF8String kind; // the control's class, "UI_TextButton", "UI_StaticText", ...
    // Every other attribute of the control's element, by name.
    std::map<UTF8String, UTF8String, std::less<>> attributes;
};

struct Layout
{
    UTF8String name;
    // The layout element's own attributes (besides its name), by name.
    std::map<UTF8String, UTF8String, std::less<>> attributes;
    std::vector<LayoutControl> controls; // in the order of the file

    // The control with id inID, or null.
    const LayoutControl* FindControl(std::string_view inID) const;
};

class ResourceManager
{
public:
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager() = default;

    // The folder the resources are read from; empty when the manager has none.
    virtual UTF16String GetResourceFolder() const = 0;

    // Reads the archived layout inName. False, with a debug assertion, when the name is not a
    // plain name, or the layout is missing, unreadable or malformed (a control without id or
    // kind, two controls with one id); outLayout is then left as it was.
    virtual bool LoadLayout(const UTF8String& inName, Layout& outLayout) const = 0;

    // The text of a key "$$$/Path/Key=Default text" from this manager's strings: the current
    // language of the localiser, else English, else the default text.
    virtual UTF16String LoadString(std::string_view inKey) const = 0;
};

class OS_ResourceManager : public ResourceManager
{
public:
    // Reads the resource folder of inBundle; null gives a manager without a folder.
    explicit OS_ResourceManager(vyrcore::bundle::BundleRef inBundle);
    explicit OS_ResourceManager(const UTF16String& inResourceFolder);

    UTF16String GetResourceFolder() const override { return mFolder; }
    bool LoadLayout(const UTF8String& inName, Layout& outLayout) const override;
    UTF16String LoadString(std::string_view inKey) const override;

private:
    using StringTable = std::map<std::string, UTF16String, std::less<>>;
    const StringTable& StringsFor(const std::string& inLanguage) const;

    UTF16String mFolder;
    mutable std::mutex mMutex;
    // By language, read on first use; a table once kept never changes.
    mutable std::map<std::string, StringTable> mStrings;
};
} // namespace vyrui::utility

#pragma GCC visibility pop
