// A read-only view of a folder whose names match in any ASCII letter case, as a file system
// that folds letter case matches them: looking up clip_1.mp4 finds CLIP_1.MP4, while a listing
// shows every name as it is stored. Tests mount it to see what the library does on such a
// file system where the kernel mounts no case-folding one.
//
//     orvo_casefold_fs <backing folder> <mount point> [fuse options, e.g. -f -s]
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fuse.h>
#include <strings.h>
#include <sys/stat.h>

namespace
{
std::string sBacking;

// The backing path of inPath, each name matched in any letter case (the stored name when
// it is spelt exactly so). Empty when some name matches no entry.
std::string Resolve(const char* inPath)
{
    std::string resolved = sBacking;
    std::string rest = inPath;
    std::size_t start = 0;
    while (start < rest.size())
    {
        const std::size_t slash = rest.find('/', start);
        const std::size_t end = slash == std::string::npos ? rest.size() : slash;
        const std::string name = rest.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        std::string match;
        if (DIR* dir = opendir(resolved.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if (name == entry->d_name)
                {
                    match = name;
                    break;
                }
                if (match.empty() && strcasecmp(name.c_str(), entry->d_name) == 0)
                    match = entry->d_name;
            }
            closedir(dir);
        }
        if (match.empty())
            return {};
        resolved += "/" + match;
    }
    return resolved;
}

int GetAttr(const char* inPath, struct stat* outStat, fuse_file_info*)
{
    const std::string path = Resolve(inPath);
    if (path.empty())
        return -ENOENT;
    return lstat(path.c_str(), outStat) == 0 ? 0 : -errno;
}

int ReadDir(const char* inPath, void* ioBuffer, fuse_fill_dir_t inFill, off_t, fuse_file_info*,
            fuse_readdir_flags)
{
    const std::string path = Resolve(inPath);
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (dir == nullptr)
        return -ENOENT;
    while (const dirent* entry = readdir(dir))
        inFill(ioBuffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    closedir(dir);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    sBacking = argv[1];
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // The backing folder is not an argument of FUSE's own.
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &operations, nullptr);
}
