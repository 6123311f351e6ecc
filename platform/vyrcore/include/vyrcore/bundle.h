// Bundles: a loaded library (or the program itself) together with the folder of resources that
// ships with it.
//
// A library registers itself under its identifier from an address inside it; the bundle then
// knows the file the library was loaded from and finds its resource folder at a fixed place
// relative to that file, so the same library finds its resources in a build tree and after
// installation alike. Registering a bundle also registers its resource folder with the
// localiser, so the library's translations are found from then on.
//
// Bundles live until the process ends: a BundleRef never dangles. All functions are safe to
// call from any thread, also from static initialisers of libraries that depend on this one.
#pragma once

#include <string_view>
#include <utility>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::bundle
{
class Bundle
{
public:
    Bundle(UTF8String inIdentifier, UTF16String inExecutablePath, UTF16String inResourceFolder)
        : mIdentifier(std::move(inIdentifier)), mExecutablePath(std::move(inExecutablePath)),
          mResourceFolder(std::move(inResourceFolder))
    {
    }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const UTF8String& GetIdentifier() const { return mIdentifier; }
    // Full, canonical path of the file the bundle was loaded from.
    const UTF16String& GetExecutablePath() const { return mExecutablePath; }
    // Full path of the bundle's resource folder, without a trailing separator. The folder is
    // not checked: resources missing from it are reported when they are loaded.
    const UTF16String& GetResourceFolder() const { return mResourceFolder; }

private:
    UTF8String mIdentifier;
    UTF16String mExecutablePath;
    UTF16String mResourceFolder;
};

using BundleRef = const Bundle*;

// Registers, under inIdentifier, the loaded object (shared library or program) that contains
// inAddress. Its resource folder is inRelativeResourceFolder taken relative to the folder that
// holds the object's file ("../share/Name" next to "lib/libName.so"), with "." and ".."
// resolved (an absolute folder is taken as it is). Returns the bundle, or null (with a debug
// assertion) when the address lies in no loaded object. Registering an identifier again returns the
// bundle registered first; a second registration from another file is reported with a debug
// assertion.
BundleRef RegisterBundleContainingAddress(const UTF8String& inIdentifier, const void* inAddress,
                                          std::string_view inRelativeResourceFolder);

// The bundle registered under inIdentifier, or null when there is none.
BundleRef GetBundleWithIdentifier(std::string_view inIdentifier);
} // namespace vyrcore::bundle

#pragma GCC visibility pop
