#include "vyrcore/bundle.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/string.h"

namespace vyrcore::bundle
{
namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<UTF8String, std::unique_ptr<Bundle>, std::less<>> bundles;
};

Registry& GetRegistry()
{
    // Never destroyed: bundles are handed out as plain pointers that must outlive every
    // static destructor that might still use them.
    static Registry* sRegistry = new Registry;
    return *sRegistry;
}

// True when inBase is the load address of the program itself (not of a shared library).
bool IsMainProgram(const void* inBase)
{
    Dl_info program{};
    const auto* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    return headers != nullptr && dladdr(headers, &program) != 0 && program.dli_fbase == inBase;
}

// The canonical path of the object file containing inAddress; empty when there is none.
std::filesystem::path ObjectFileContaining(const void* inAddress)
{
    Dl_info info{};
    if (inAddress == nullptr || dladdr(inAddress, &info) == 0)
        return {};
    std::error_code error;
    std::filesystem::path file;
    // The loader names the program as it was started (argv[0], perhaps relative to a folder
    // that is no longer current); the kernel knows where it really is.
    if (IsMainProgram(info.dli_fbase))
        file = std::filesystem::canonical("/proc/self/exe", error);
    else if (info.dli_fname != nullptr && *info.dli_fname != '\0')
        file = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return {};
    return file;
}
} // namespace

BundleRef RegisterBundleContainingAddress(const UTF8String& inIdentifier, const void* inAddress,
                                          std::string_view inRelativeResourceFolder)
{
    const std::filesystem::path file = ObjectFileContaining(inAddress);
    if (file.empty())
    {
        VYR_ASSERT_MSG(!file.empty(), "the address lies in no loaded object");
        return nullptr;
    }
    const std::filesystem::path resources =
        (file.parent_path() / std::filesystem::path(inRelativeResourceFolder)).lexically_normal();
    std::string resourceText = resources.string();
    while (resourceText.size() > 1 && resourceText.back() == '/')
        resourceText.pop_back();

    const UTF16String filePath = string::UTF8ToUTF16(file.string());
    Registry& registry = GetRegistry();
    BundleRef bundle = nullptr;
    bool registeredBefore = false;
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.bundles.find(inIdentifier);
        registeredBefore = found != registry.bundles.end();
        if (registeredBefore)
        {
            bundle = found->second.get();
        }
        else
        {
            auto made =
                std::make_unique<Bundle>(inIdentifier, filePath, string::UTF8ToUTF16(resourceText));
            bundle = made.get();
            registry.bundles.emplace(inIdentifier, std::move(made));
        }
    }
    // Reports go out after the registry is unlocked: a report handler may look bundles up.
    if (registeredBefore)
    {
        VYR_ASSERT_MSG(bundle->GetExecutablePath() == filePath,
                       "a bundle of this identifier is registered from another file");
        return bundle;
    }
    config::Localizer::Get().RegisterResourceFolder(bundle->GetResourceFolder());
    return bundle;
}

BundleRef GetBundleWithIdentifier(std::string_view inIdentifier)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.bundles.find(inIdentifier);
    return found == registry.bundles.end() ? nullptr : found->second.get();
}
} // namespace vyrcore::bundle
