#include "vyrui_bundle.h"

#include "vyrcore/bundle.h"

namespace vyrui::detail
{
namespace
{
constexpr const char* kToolkitBundleIdentifier = "com.corvane.vyrui";

vyrcore::bundle::BundleRef RegisterToolkitBundle()
{
    // Any address inside this library names the file it was loaded from.
    static const char sAnchor = 0;
    return vyrcore::bundle::RegisterBundleContainingAddress(kToolkitBundleIdentifier, &sAnchor,
                                                            VYRUI_RESOURCE_DIR_REL);
}

// Registered at load time, so the toolkit's bundle is known before anything asks for it.
const vyrcore::bundle::BundleRef sToolkitBundle = RegisterToolkitBundle();
} // namespace

vyrcore::UTF16String ToolkitResourceFolder()
{
    static const vyrcore::bundle::BundleRef sBundle = RegisterToolkitBundle();
    return sBundle != nullptr ? sBundle->GetResourceFolder() : vyrcore::UTF16String();
}
} // namespace vyrui::detail
