// The library's bundle and the foundation resource manager.
#include "OrvoAppFoundationRes.h"

#include "vyrcore/bundle.h"
#include "vyrcore/utility.h"

namespace Orvo::foundation
{
const char* const kOrvoFoundationBundleIdentifier = "com.corvane.OrvoAppFoundation";

namespace
{
vyrcore::utility::deprecated_auto_ptr<vyrui::utility::ResourceManager> sResourceMgr;

vyrcore::bundle::BundleRef RegisterFoundationBundle()
{
    // Any address inside this library names the file it was loaded from; the resource folder
    // lies at a fixed place relative to the library's folder.
    static const char sAnchor = 0;
    return vyrcore::bundle::RegisterBundleContainingAddress(kOrvoFoundationBundleIdentifier,
                                                            &sAnchor, ORVO_RESOURCE_DIR_FROM_LIB);
}

// Registered at load time, so that the localiser knows the library's strings before the
// resource manager is first asked for.
[[maybe_unused]] const vyrcore::bundle::BundleRef sFoundationBundle = RegisterFoundationBundle();
} // namespace

vyrui::utility::ResourceManager* GetFoundationResMgr()
{
    if (sResourceMgr.get() == nullptr)
    {
        sResourceMgr.reset(new vyrui::utility::OS_ResourceManager(
            vyrcore::bundle::GetBundleWithIdentifier(kOrvoFoundationBundleIdentifier)));
    }
    return sResourceMgr.get();
}
} // namespace Orvo::foundation
