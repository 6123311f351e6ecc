// Test entry point: gives the process a fresh, empty HOME before any test (or any static
// state of the libraries under test) can look at the real one, and removes it at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo-test-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    setenv("HOME", pattern.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(name);
    setenv("TZ", "UTC", 0);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    // Tests make read-only folders on purpose; make them writable again so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             pattern, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
