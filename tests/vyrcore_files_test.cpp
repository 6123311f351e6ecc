// The core library's files and folders.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "Tarn/PathUtils.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/paths.h"
#include "vyrcore/proplist.h"
#include "vyrcore/testing/config.h"
#include "vyrcore/testing/files.h"

using namespace vyrcore;
using namespace vyrcore::filesupport;
using orvo::test::U16;
namespace fs = std::filesystem;

TEST(VyrcoreFiles, DirCreateMakesParentsAndReportsWhatItDid)
{
    const fs::path root = orvo::test::MakeTempDir();
    const Dir dir(Dir(U16(root.string())), u"a/b/c");
    EXPECT_FALSE(dir.Exists());
    // The result tells whether this call made the folder: true the first time, false when it
    // already stood there.
    EXPECT_TRUE(dir.Create());
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_FALSE(dir.Create());
    EXPECT_EQ(dir.FullPath(), U16((root / "a/b/c").string()));
    // Trailing slashes are dropped, so two spellings of one folder compare equal.
    EXPECT_EQ(Dir(U16(root.string() + "///")).FullPath(), U16(root.string()));
}

TEST(VyrcoreFiles, DirCreateUnderAFileRaisesWithPathAndReason)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "file", "x");
    // The parent is a plain file, so the system refuses with "Not a directory", and that text must
    // reach the reason.
    const Dir dir(U16((root / "file/sub").string()));
    try
    {
        dir.Create();
        FAIL() << "no exception";
    }
    catch (const dir_exception& e)
    {
        EXPECT_EQ(e.Path(), dir.FullPath());
        EXPECT_NE(e.Reason().find("Not a directory"), std::string::npos) << e.Reason();
    }
    // A plain file at the path itself does not count as a folder that already exists.
    EXPECT_THROW(Dir(U16((root / "file").string())).Create(), dir_exception);
}

TEST(VyrcoreFiles, DirDeleteRemovesContentButNeverFollowsLinks)
{
    const fs::path root = orvo::test::MakeTempDir();
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "keep");
    orvo::test::WriteFileBytes(outside / "keep/precious.txt", "data");
    const fs::path victim = root / "victim";
    fs::create_directories(victim / "deep/er");
    orvo::test::WriteFileBytes(victim / "deep/er/f.txt", "x");
    // Links stand at the top level and deeper down, to a folder and to a file. A removal that
    // walked through any of them would reach precious.txt.
    fs::create_directory_symlink(outside, victim / "link-to-outside");
    fs::create_directory_symlink(outside, victim / "deep/link2");
    fs::create_symlink(outside / "keep/precious.txt", victim / "file-link");

    Dir(U16(victim.string())).Delete();
    // symlink_status looks at the name itself. A plain exists() follows links and would call a
    // dangling one missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(orvo::test::ReadFileBytes(outside / "keep/precious.txt"), "data");

    // A folder path that is itself a link: only the link goes.
    fs::create_directory_symlink(outside, root / "alias");
    Dir(U16((root / "alias").string())).Delete();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "alias")));
    EXPECT_TRUE(fs::exists(outside / "keep/precious.txt"));
    // A missing folder is not an error.
    EXPECT_NO_THROW(Dir(U16((root / "missing").string())).Delete());
}

TEST(VyrcoreFiles, DirDeleteRefusesDangerousPaths)
{
    // An empty path names no folder, a relative one depends on the working folder, and the other
    // four all come down to the root: "/tmp/.." does so only once its dots are resolved.
    for (const UTF16String path : {u"", u"relative/path", u"/", u"//", u"/.", u"/tmp/.."})
        EXPECT_THROW(Dir(path).Delete(), dir_exception) << orvo::test::U8(path);
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(VyrcoreFiles, FileNamePartsAndParent)
{
    struct Case
    {
        UTF16String path, name, title, extWithDot, parent;
    };
    // The last dot starts an extension only when something other than dots comes before it. In
    // "..mp4" the last dot has just another dot before it, so the whole name is the title; in
    // ".clip.mp4" it follows ".clip" and gives ".mp4". A dot at the end is an extension of its
    // own.
    const Case kCases[] = {
        {u"/out/clip.mp4", u"clip.mp4", u"clip", u".mp4", u"/out"},
        {u"/out/a.b.c", u"a.b.c", u"a.b", u".c", u"/out"},
        {u"/out/noext", u"noext", u"noext", u"", u"/out"},
        {u"/out/.profile", u".profile", u".profile", u"", u"/out"},
        {u"/out/..mp4", u"..mp4", u"..mp4", u"", u"/out"},
        {u"/out/.clip.mp4", u".clip.mp4", u".clip", u".mp4", u"/out"},
        {u"/out/clip.", u"clip.", u"clip", u".", u"/out"},
        {u"/clip.mov", u"clip.mov", u"clip", u".mov", u"/"},
    };
    for (const auto& c : kCases)
    {
        const File file(c.path);
        EXPECT_EQ(file.GetName(), c.name);
        EXPECT_EQ(file.GetTitle(), c.title);
        EXPECT_EQ(file.GetExtension(false), c.extWithDot);
        // Passing true drops the dot, so "clip." gives an empty text. The empty case is kept apart
        // because substr(1) on an empty string throws.
        EXPECT_EQ(file.GetExtension(true), c.extWithDot.empty() ? u"" : c.extWithDot.substr(1));
        EXPECT_EQ(file.Parent().FullPath(), c.parent);
    }
}

TEST(VyrcoreFiles, SystemPathIsUTF8OrNothing)
{
    EXPECT_EQ(paths::SystemPath(u"/out/clip.mp4"), "/out/clip.mp4");
    // U+00E9 takes two bytes in UTF-8. U+1F3AC is a surrogate pair in UTF-16 and takes four, so a
    // complete pair converts while the lone halves below do not.
    EXPECT_EQ(paths::SystemPath(u"/out/caf\u00e9 \U0001F3AC"), "/out/caf\xc3\xa9 \xf0\x9f\x8e\xac");
    EXPECT_EQ(paths::SystemPath(u""), "");
    const UTF16String noForm[] = {
        UTF16String(u"/out/a") + char16_t(0xD800) + u".mp4", // lone high surrogate
        UTF16String(u"/out/a") + char16_t(0xDC00),           // lone low surrogate
        UTF16String(u"/out/\u00e9") + char16_t(0xD83D),      // after non-ASCII text
        UTF16String(u"/out/a.mp4") + u'\0' + u"x",           // a NUL would cut the name short
        UTF16String(u"/out/\u00e9.mp4") + u'\0',
    };
    for (const UTF16String& path : noForm)
        EXPECT_EQ(paths::SystemPath(path), std::nullopt) << orvo::test::U8(path);
}

// A path without a system form must never reach the file whose name its lossy conversion
// gives (U+FFFD in place of the surrogate, the name cut at the NUL): look-ups find nothing,
// operations refuse it with EINVAL, and the other file is left alone.
TEST(VyrcoreFiles, APathWithoutASystemFormReachesNoOtherFile)
{
    const fs::path dir = orvo::test::MakeTempDir("noform");
    const UTF16String folder = U16(dir.string());
    struct Case
    {
        UTF16String path;
        // The first name has the three UTF-8 bytes of U+FFFD where the surrogate was; the second
        // is what is left before the NUL.
        fs::path lookalike; // what a lossy conversion would name
    };
    const Case kCases[] = {
        {folder + u"/a" + char16_t(0xD800) + u".mp4", dir / "a\xef\xbf\xbd.mp4"},
        {folder + u"/a.mp4" + u'\0' + u"x", dir / "a.mp4"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.lookalike.string());
        // The look-alike exists, so a lossy conversion would make the look-ups below succeed and
        // the writes hit this file.
        orvo::test::WriteFileBytes(c.lookalike, "kept");
        const File file(c.path);
        EXPECT_FALSE(file.Exists());
        EXPECT_FALSE(Dir(c.path).Exists());
        EXPECT_FALSE(Tarn::PathUtils::ExistsOnDisk(c.path, false));
        EXPECT_FALSE(Tarn::PathUtils::ExistsOnDisk(c.path, true));

        // Catches the common type, because the operations below raise both file and folder errors.
        // Returning without an error is a failure too.
        const auto expectRefused = [](auto&& inOperation)
        {
            try
            {
                inOperation();
                ADD_FAILURE() << "no error raised";
            }
            catch (const filesystem_exception& e)
            {
                EXPECT_EQ(e.ErrorCode(), EINVAL) << e.what();
            }
        };
        expectRefused([&] { file.Create(true); });
        expectRefused([&] { file.Delete(); });
        expectRefused([&] { OPlatformByteStream(file, OPlatformByteStream::kWrite); });
        expectRefused([&] { Dir(c.path).Create(); });
        expectRefused([&] { Dir(c.path).Delete(); });
        proplist::PropList list;
        list.SetValue("k", true);
        expectRefused([&] { proplist::utils::SavePropList(c.path, list); });
        expectRefused([&] { proplist::utils::LoadPropList(c.path, list, true); });

        EXPECT_EQ(orvo::test::ReadFileBytes(c.lookalike), "kept");
        // One entry means that no file or folder was made under some other converted name.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        // The next case counts the entries again and has to start with an empty folder.
        fs::remove(c.lookalike);
    }
}

TEST(VyrcoreFiles, FileCreateKeepsOrEmptiesAndDeleteReports)
{
    const fs::path root = orvo::test::MakeTempDir();
    const File file(Dir(U16(root.string())), u"f.txt");
    file.Create(false);
    EXPECT_TRUE(file.Exists());
    orvo::test::WriteFileBytes(root / "f.txt", "content");
    // False makes the file only if it is missing and keeps what is in it; true empties it.
    file.Create(false);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "f.txt"), "content");
    file.Create(true);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "f.txt"), "");
    file.Delete();
    EXPECT_FALSE(file.Exists());
    // Deleting a missing file is an error, whereas Dir::Delete accepts a missing folder.
    EXPECT_THROW(file.Delete(), file_exception);
    // The parent folder is not made along with the file.
    EXPECT_THROW(File(U16((root / "missing/f.txt").string())).Create(false), file_exception);
    EXPECT_FALSE(File(U16(root.string())).Exists()); // a folder is not a file
}

TEST(VyrcoreFiles, ByteStreamNeverTruncatesAndWritesAtPosition)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "log", "abcdef");
    const File file(U16((root / "log").string()));
    {
        OPlatformByteStream stream(file, 1);
        EXPECT_EQ(stream.GetLength(), 6u);
        // Opening leaves the six bytes in place. XY goes in at 6 and makes the length 8, then the
        // dash replaces the b at 1 without changing the length, which gives "a-cdefXY".
        stream.SetPosition(stream.GetLength());
        stream.Write("XY", 2);
        stream.SetPosition(1);
        stream.Write("-", 1);
        EXPECT_EQ(stream.GetLength(), 8u);
    }
    // The stream's block has ended by now, so the file is read after the stream is gone.
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "a-cdefXY");
    EXPECT_THROW(OPlatformByteStream(File(U16((root / "no/such").string())), 1), file_exception);
}

TEST(VyrcoreFiles, LockedStreamKeepsItsLengthThroughItsWritesAndAsksAgainAfterAFailedOne)
{
    using S = OPlatformByteStream;
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "log", "abc");
    const File file(U16((root / "log").string()));
    {
        // The length known to the stream must grow with its own writes: 3 bytes and 2 appended
        // make 5.
        S stream(file, S::kWrite | S::kAppend | S::kLock);
        EXPECT_EQ(stream.GetLength(), 3u);
        stream.Write("de", 2);
        EXPECT_EQ(stream.GetLength(), 5u);
    }
    {
        // Without kAppend the position counts. XY at 1 turns "abcde" into "aXYde", still 5 long;
        // fg at 5 goes past the end and makes it 7.
        S stream(file, S::kWrite | S::kLock);
        stream.SetPosition(1);
        stream.Write("XY", 2);
        EXPECT_EQ(stream.GetLength(), 5u) << "a write inside the file does not lengthen it";
        stream.SetPosition(5);
        stream.Write("fg", 2);
        EXPECT_EQ(stream.GetLength(), 7u);
    }
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "aXYdefg");

    // A write cut short by the file-size limit (EFBIG, the signal ignored): the length is what
    // reached the file, not what was asked for.
    const int status = orvo::test::ExitCode(orvo::test::WaitChild(orvo::test::StartChild(
        [&]
        {
            // This runs in a child because the limit and the signal setting apply to the whole
            // process. By default SIGXFSZ would end the child; ignored, it lets the write fail
            // with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            // The file has 7 bytes, so only "hi" of the four fits below the limit of 9.
            limit.rlim_cur = 9;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            S stream(file, S::kWrite | S::kAppend | S::kLock);
            try
            {
                stream.Write("hijk", 4);
                return 2;
            }
            catch (const file_exception&)
            {
            }
            // After the failed write neither the old length 7 nor the hoped-for 11 is right. The
            // stream has to ask the file again and find 9.
            return stream.GetLength() == 9u ? 0 : 1;
        })));
    EXPECT_EQ(status, 0)
        << "1: a length the file does not have; 2: the write was not cut; 3: no limit";
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "aXYdefghi");
}

TEST(VyrcoreFiles, LockedStreamRefusesWhatIsNoFileWithoutWaitingForItsLock)
{
    // Something that is no file, its lock held elsewhere: refused at once, not after a wait
    // that ends at the bound.
    const fs::path fifo = orvo::test::MakeTempDir() / "log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With a reader in place, an open for writing can neither block nor fail for want of one, so
    // the refusal has to come from the check of what kind of file it is.
    const fileio::UniqueFD reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    // A flock belongs to the open file description, so this one conflicts with a lock taken
    // through another open, even in the same process.
    ASSERT_EQ(flock(reader.Get(), LOCK_EX), 0);
    // A stream that went for the lock first would give up at this bound with ETIMEDOUT; the EINVAL
    // expected below shows that the kind is checked before.
    vyrcore::testing::SetLockWaitBound(std::chrono::milliseconds(300));
    try
    {
        OPlatformByteStream(File(U16(fifo.string())),
                            OPlatformByteStream::kWrite | OPlatformByteStream::kLock);
        ADD_FAILURE() << "no error raised";
    }
    catch (const file_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), EINVAL) << e.what();
    }
}

TEST(VyrcoreFiles, AppendingStreamWritesAtTheEndWhereverOthersLeftIt)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "log", "ab");
    const File file(U16((root / "log").string()));
    OPlatformByteStream first(file, OPlatformByteStream::kWrite | OPlatformByteStream::kAppend);
    OPlatformByteStream second(file, OPlatformByteStream::kWrite | OPlatformByteStream::kAppend);
    // Moving the position has no effect on an appending stream: the write still goes to the end.
    // The file grows from "ab" by "cd", "ef" and "g", although neither stream knows of the other's
    // writes.
    first.SetPosition(0);
    first.Write("cd", 2);
    second.Write("ef", 2);
    first.Write("g", 1);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "abcdefg");
}

TEST(VyrcoreFiles, CreateWithContentNeverReplacesAndLeavesNothingElse)
{
    const fs::path root = orvo::test::MakeTempDir();
    const File file(U16((root / "new.txt").string()));
    EXPECT_TRUE(file.CreateWithContent("first"));
    EXPECT_FALSE(file.CreateWithContent("second"));
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "new.txt"), "first");
    // A single entry shows that no helper file is left, neither after the success nor after the
    // refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    // The link's target does not exist, but the name itself is taken, so false is returned and
    // nothing is made at the target.
    fs::create_symlink(root / "target", root / "link");
    EXPECT_FALSE(File(U16((root / "link").string())).CreateWithContent("x"))
        << "a dangling link is not followed";
    EXPECT_FALSE(fs::exists(root / "target"));
    EXPECT_THROW(File(U16((root / "missing/f.txt").string())).CreateWithContent("x"),
                 file_exception);
}

// Whether another process holds the advisory lock of what stands at inPath.
bool LockedElsewhere(const fs::path& inPath)
{
    // Opens the path afresh, so the probe conflicts with a lock held through any other open, this
    // process's own included. A free lock is taken for a moment and let go by the close. A path
    // that cannot be opened counts as not locked; a folder can be probed as well.
    const int fd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        close(fd);
    return locked;
}

// A child takes FileLock(inFile) once the gate opens and says so on a pipe; the child is
// killed when the returned guard goes.
struct LockingChild
{
    // Holds the child back until the test has set the scene, so the order of the first steps is
    // fixed.
    orvo::test::StartGate gate;
    int said[2] = {-1, -1};
    pid_t pid = -1;

    explicit LockingChild(const fs::path& inFile)
    {
        if (pipe(said) != 0)
            throw std::runtime_error("pipe failed");
        pid = orvo::test::StartChild(
            [&]
            {
                // The byte is written only after FileLock has returned, so receiving it proves
                // that the lock is held.
                gate.Wait();
                const FileLock lock(File(U16(inFile.string())));
                (void)!write(said[1], "L", 1);
                sleep(30); // until killed
                return 0;
            });
        // The parent gives up its copy of the write end. If the child dies early the pipe then
        // reports its end, and Locked returns false without waiting out the 10 s.
        close(said[1]);
    }
    ~LockingChild()
    {
        // Killing the child closes its descriptors and with them frees the lock; the wait
        // afterwards collects the process.
        kill(pid, SIGKILL);
        orvo::test::WaitChild(pid, std::chrono::seconds(10));
        close(said[0]);
    }
    // True once the child holds its lock, waiting up to 10 s.
    bool Locked()
    {
        // A closed pipe also wakes poll, but read then returns 0, so only a real byte counts as
        // the lock.
        pollfd ready{said[0], POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, 10000) == 1 && read(said[0], &byte, 1) == 1;
    }
};

TEST(FileLock, FollowsTheFileAnAtomicSaveRenamedOverTheOneItWaitedFor)
{
    const fs::path root = orvo::test::MakeTempDir();
    const fs::path path = root / "prefs.xml";
    orvo::test::WriteFileBytes(path, "old");
    LockingChild child(path);
    {
        // The lock is on the old file, not on its name. When this block ends the child gets that
        // lock, but the name already leads to the new file, so the child has to notice the change
        // and lock again.
        const FileLock held(File(U16(path.string())));
        child.gate.Open();
        // Time for the child to wait on the old file; were it slower, it would simply lock
        // the new one straight away.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        orvo::test::WriteFileBytes(root / "new", "new");
        fs::rename(root / "new", path);
    }
    ASSERT_TRUE(child.Locked());
    // The probe opens the path now and so reaches the new file. A child still content with the old
    // one would leave it unlocked.
    EXPECT_TRUE(LockedElsewhere(path)) << "the child's lock must be on the file there now";
}

TEST(FileLock, WithNoFileThereLocksTheFolderItWouldBeIn)
{
    const fs::path folder = orvo::test::MakeTempDir() / "not yet";
    // Neither the folder nor the file exists. Taking the lock makes the folder and locks that,
    // since there is no file to lock.
    LockingChild child(folder / "prefs.xml");
    child.gate.Open();
    ASSERT_TRUE(child.Locked());
    EXPECT_TRUE(LockedElsewhere(folder));
    EXPECT_FALSE(fs::exists(folder / "prefs.xml")) << "nothing but the folder is made";
}

// ---- Reading a whole buffer

namespace
{
// Both are globals because the signal handler and the stop check are lambdas without captures.
// Each test that compares against them depends on what earlier pipes left here.
std::atomic<int> sSignals{0};
std::atomic<bool> sAllWritten{false};

// A pipe whose write end a thread feeds in pieces, while another keeps interrupting this
// thread's reads with SIGUSR1 (caught without SA_RESTART, so each blocked read fails with
// EINTR) until the test ends.
struct InterruptedPipe
{
    int fds[2] = {-1, -1};
    std::atomic<bool> done{false};
    std::thread writer, interrupter;

    InterruptedPipe(std::vector<std::string> inPieces, bool inCloseAfter)
    {
        struct sigaction action = {};
        action.sa_handler = [](int) { ++sSignals; };
        sigaction(SIGUSR1, &action, nullptr);
        EXPECT_EQ(pipe(fds), 0);
        writer = std::thread(
            [this, inPieces, inCloseAfter]
            {
                for (const std::string& piece : inPieces)
                {
                    // The pause before each piece lets the reader empty the pipe and block again,
                    // so it sees short reads and interrupted ones.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    EXPECT_EQ(write(fds[1], piece.data(), piece.size()),
                              static_cast<ssize_t>(piece.size()));
                }
                sAllWritten = true;
                // The exchange leaves -1 behind, so the destructor does not close the same
                // descriptor twice.
                if (inCloseAfter)
                    close(std::exchange(fds[1], -1));
            });
        // pthread_self is evaluated here, in the constructing thread, and not in the new one. The
        // pipe must therefore be built by the thread that does the reading.
        interrupter = std::thread(
            [this, reader = pthread_self()]
            {
                while (!done)
                {
                    pthread_kill(reader, SIGUSR1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
    }
    ~InterruptedPipe()
    {
        // The flag comes first, or the interrupter would never end. The writer is joined before
        // the descriptors are looked at, because it may still write to fds[1] or close it.
        done = true;
        interrupter.join();
        writer.join();
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
};
} // namespace

TEST(FileIO, ReadAllGoesOnThroughShortReadsAndInterruptionsUntilFullOrAtTheEnd)
{
    // The pieces hold 2, 3 and 3 bytes. A buffer of 7 is full in the middle of the third piece and
    // "h" stays unread; one of 64 gets all 8 bytes and then meets the end.
    struct Case
    {
        const char* what;
        std::size_t size;
        std::string expected;
    } const kCases[] = {
        {"the buffer fills across three writes", 7, "abcdefg"},
        {"the file ends first", 64, "abcdefgh"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // Both are reset for each case, so the signal count checked at the end belongs to this
        // pipe alone.
        sSignals = 0;
        sAllWritten = false;
        InterruptedPipe pipe({"ab", "cde", "fgh"}, true);
        std::string buffer(c.size, '\0');
        // Starts at a wrong value to show that ReadAll sets it, on failure as well.
        std::size_t got = 99;
        // Reaching the end early is no error: the result is 0 for 8 bytes out of 64 too. A caller
        // that needs a full buffer must compare the count.
        EXPECT_EQ(fileio::ReadAll(pipe.fds[0], buffer.data(), buffer.size(), got), 0);
        EXPECT_EQ(buffer.substr(0, got), c.expected);
        EXPECT_GT(sSignals.load(), 0) << "the reads were never interrupted";
    }
    std::size_t got = 99;
    char byte;
    EXPECT_EQ(fileio::ReadAll(-1, &byte, 1, got), EBADF);
    EXPECT_EQ(got, 0u);
}

TEST(FileIO, ReadAllStopsWhenTheCallerAsksAndKeepsWhatItRead)
{
    // The writer keeps the pipe open: only the stop ends the read, at the first interruption
    // after the last piece (or right after reading it).
    InterruptedPipe pipe({"ab", "cd"}, false);
    std::string buffer(16, '\0');
    std::size_t got = 0;
    // True once the writer has put its last piece into the pipe. The reader may not have taken
    // that piece yet, but a blocked read would have it ready.
    const auto afterTheLastPiece = [] { return sAllWritten.load(); };
    // A stop is reported as EINTR, and the count still covers the four bytes that were read before
    // it.
    EXPECT_EQ(fileio::ReadAll(pipe.fds[0], buffer.data(), buffer.size(), got, afterTheLastPiece),
              EINTR);
    EXPECT_EQ(buffer.substr(0, got), "abcd");
}

TEST(VyrcoreFiles, UserDocumentsFollowsXdgThenHome)
{
    const std::string home = orvo::test::TestHome().string();
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), U16(home + "/Documents"));

    fs::create_directories(fs::path(home) / ".config");
    // The file replaces the built-in "Documents" name. Its comment line is skipped and $HOME is
    // expanded, so the result is home plus "/Dokumente".
    orvo::test::WriteFileBytes(fs::path(home) / ".config/user-dirs.dirs",
                               "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), U16(home + "/Dokumente"));

    // The environment variable goes before the file, which still names Dokumente at this point.
    setenv("XDG_DOCUMENTS_DIR", "/elsewhere/docs", 1);
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), u"/elsewhere/docs");
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(VyrcoreFiles, WithoutAUsableHomeTheAllUsersFolderStandsIn)
{
    vyrcore::testing::SetAllUsersDocumentsDir(u"/srv/shared-docs");
    // An absent HOME and one that names a missing folder are treated alike: both lead to the
    // all-users folder.
    unsetenv("HOME");
    EXPECT_EQ(commondirs::UserDocumentsDir(), commondirs::AllUsersDocumentsDir());
    setenv("HOME", "/no/such/home", 1);
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), u"/srv/shared-docs");
}

TEST(VyrcoreFiles, PrefDirIsTheConfiguredFolder)
{
    // Until a folder is configured the result is empty, so callers have to check before they join
    // names to it.
    EXPECT_TRUE(Dir::PrefDir().IsEmpty());
    config::SetClientPrefsDir(u"/prefs/Corvane/Orvo Encoder/15.0");
    EXPECT_EQ(Dir::PrefDir().FullPath(), u"/prefs/Corvane/Orvo Encoder/15.0");
}

// ---- What the library makes is the user's, and nothing is written through another's name

namespace
{
// Uses lstat, so a link would give its own mode and not its target's. A missing path gives 0,
// which matches no mode expected here.
mode_t ModeOf(const fs::path& inPath)
{
    struct stat st;
    return lstat(inPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
} // namespace

TEST(VyrcoreFiles, WhatIsMadeIsPrivateWhateverTheUmask)
{
    // A umask can only take bits away. Under 077 nearly any code would pass; under 0 the modes
    // 0700 and 0600 come out only if they were asked for.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)})
    {
        const mode_t old = umask(mask);
        const fs::path root = orvo::test::MakeTempDir();
        const Dir folders(U16((root / "a" / "b").string()));
        folders.CreatePrivate();
        const File created(folders, u"created");
        created.Create(false);
        File(folders, u"prepared").CreateWithContent("x");
        { OPlatformByteStream stream(File(folders, u"streamed"), OPlatformByteStream::kWrite); }
        // The folder "c" does not exist yet. Saving makes it, and it has to be private as well.
        proplist::utils::SavePropList(U16((root / "c" / "saved.xml").string()), proplist::PropList());
        created.CopyTo(File(folders, u"copied"));
        Dir(U16((root / "shared").string())).Create();
        // The umask applies to the whole process, so it is restored before the checks, whatever
        // their outcome.
        umask(old);

        for (const fs::path& folder : {root / "a", root / "a" / "b", root / "c"})
            EXPECT_EQ(ModeOf(folder), 0700u) << folder << " under umask " << mask;
        for (const char* name : {"created", "prepared", "streamed", "copied"})
            EXPECT_EQ(ModeOf(root / "a" / "b" / name), 0600u) << name << " under umask " << mask;
        EXPECT_EQ(ModeOf(root / "c" / "saved.xml"), 0600u) << "under umask " << mask;
        // Create is the counterpart to CreatePrivate: under 022 the folder gets 0755, under 077 it
        // gets 0700, and under 0 it gets 0777.
        EXPECT_EQ(ModeOf(root / "shared"), 0777u & ~mask) << "Create follows the umask";
    }
}

TEST(VyrcoreFiles, CopyToReplacesALinkAtTheTargetAndNeverWritesThroughIt)
{
    const fs::path root = orvo::test::MakeTempDir();
    const fs::path outside = root / "outside";
    orvo::test::WriteFileBytes(outside, "the user's other file");
    fs::permissions(outside, fs::perms(0644));
    const fs::path source = root / "OrvoPrefs.xml";
    // The length is given because the text contains a NUL: 7 bytes, the NUL and 5 more make 13.
    // Without it only "damaged" would be written.
    orvo::test::WriteFileBytes(source, std::string("damaged\0bytes", 13));
    // A mode other than 0600 on the source shows whether the copy takes it over.
    fs::permissions(source, fs::perms(0644));
    const fs::path copy = root / "OrvoPrefs.xml.bad";
    // With a live link, writing through would overwrite the other file; with a dangling one it
    // would make a new file at the target.
    for (const bool dangling : {false, true})
    {
        fs::remove(copy);
        fs::create_symlink(dangling ? root / "made-by-the-link" : outside, copy);
        File(U16(source.string())).CopyTo(File(U16(copy.string())));
        EXPECT_FALSE(fs::is_symlink(copy));
        EXPECT_EQ(orvo::test::ReadFileBytes(copy), std::string("damaged\0bytes", 13));
        EXPECT_EQ(ModeOf(copy), 0600u) << "a copy has its own mode, not the damaged file's";
        EXPECT_EQ(orvo::test::ReadFileBytes(outside), "the user's other file");
        EXPECT_FALSE(fs::exists(root / "made-by-the-link"));
    }
    struct stat a, b;
    ASSERT_EQ(stat(source.c_str(), &a), 0);
    ASSERT_EQ(stat(copy.c_str(), &b), 0);
    // Equal contents could also come from a hard link, and later changes to one name would then
    // show under the other. Different inode numbers rule that out.
    EXPECT_NE(a.st_ino, b.st_ino) << "a copy, not a second name of the damaged file";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        names.push_back(entry.path().filename());
    // The three are the outside file, the source and the copy.
    EXPECT_EQ(names.size(), 3u) << "no temporary copy is left behind";
}

// Links are followed for the user's own (the dotfiles habit) and for no one else's: a link an
// account planted, or a link of the user's to another account's file. Root, which permission
// bits do not stop, is held to the same rule.
TEST(VyrcoreFiles, ALinkOrFileOfAnotherAccountIsNeverWrittenThrough)
{
    constexpr uid_t kOther = 65534;
    // Giving a file to another account takes root's rights, so an ordinary user skips the test.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give links and files to another account";
    const fs::path root = orvo::test::MakeTempDir();
    const fs::path target = root / "target.xml";
    const std::string original = "the target's own bytes";
    enum class Owner
    {
        kMine,
        kOther
    };
    struct Case
    {
        const char* what;
        Owner link;
        Owner target;
        bool followed;
    };
    const Case kCases[] = {
        {"the user's link to the user's file", Owner::kMine, Owner::kMine, true},
        {"another account's link", Owner::kOther, Owner::kMine, false},
        {"the user's link to another account's file", Owner::kMine, Owner::kOther, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // The target is written anew each time, because the followed case replaces its contents.
        orvo::test::WriteFileBytes(target, original);
        ASSERT_EQ(chown(target.c_str(), c.target == Owner::kOther ? kOther : 0, 0), 0);
        const fs::path link = root / "OrvoPrefs.xml";
        fs::remove(link);
        fs::create_symlink(target, link);
        // lchown changes the link itself; chown would go through it and change the target's owner
        // instead.
        ASSERT_EQ(lchown(link.c_str(), c.link == Owner::kOther ? kOther : 0, 0), 0);

        proplist::PropList list;
        list.SetValue("written", true);
        // The code alone could also come from a system call, so the reason text is checked to show
        // that the refusal is the library's own.
        const auto expectRefused = [&](const std::function<void()>& inWrite)
        {
            try
            {
                inWrite();
                ADD_FAILURE() << "written through";
            }
            catch (const file_exception& e)
            {
                EXPECT_EQ(e.ErrorCode(), EPERM);
                EXPECT_NE(e.Reason().find("belongs to nobody"), std::string::npos) << e.Reason();
            }
        };
        if (c.followed)
        {
            proplist::utils::SavePropList(U16(link.string()), list);
            // The new contents arrive in the target while the link stays a link. A save that
            // renamed its file over the link would fail here.
            EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
            EXPECT_NE(orvo::test::ReadFileBytes(target).find("written"), std::string::npos);
            continue;
        }
        expectRefused([&] { proplist::utils::SavePropList(U16(link.string()), list); });
        expectRefused([&] { OPlatformByteStream(File(U16(link.string())), OPlatformByteStream::kWrite); });
        expectRefused([&] { File(U16(link.string())).Create(false); });
        // Taking the lock is held to the same rule as writing, and so is the load below.
        expectRefused([&] { FileLock lock{File(U16(link.string()))}; });
        proplist::PropList read;
        EXPECT_THROW(proplist::utils::LoadPropList(U16(link.string()), read, true), file_exception);
        EXPECT_EQ(orvo::test::ReadFileBytes(target), original);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// ---- Lock waits end

TEST(FileLock, AWaitEndsAtItsBoundWithAReportThatAnotherProcessHoldsTheLock)
{
    const fs::path path = orvo::test::MakeTempDir() / "OrvoPrefs.xml";
    orvo::test::WriteFileBytes(path, "x");
    const pid_t holder = orvo::test::StartChild(
        [&]
        {
            const fileio::UniqueFD held(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (flock(held.Get(), LOCK_EX) != 0)
                return 1;
            raise(SIGSTOP); // a stopped holder never lets go by itself
            return 0;
        });
    int status = 0;
    // WUNTRACED makes this return when the child stops, which happens only after it has the lock.
    // No sleep is needed, and a child whose flock failed shows up as exited, not stopped.
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));

    // The bound appears in the reason text in seconds, so 300 ms must read as 0.3 s there.
    vyrcore::testing::SetLockWaitBound(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    try
    {
        FileLock lock{File(U16(path.string()))};
        ADD_FAILURE() << "the lock was had while another process held it";
    }
    catch (const file_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), ETIMEDOUT);
        EXPECT_NE(e.Reason().find("another process holds the file's lock; gave up after 0.3 s"),
                  std::string::npos)
            << e.Reason();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower limit shows that the lock was waited for through the whole bound; the upper one
    // leaves room for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(3));

    // Stopping ends the next wait at once; a lock no one holds is still had.
    fileio::StopLockWaits();
    // The holder is still stopped with its lock. With a bound of 30 s, an exception within one
    // second can only come from the stop.
    vyrcore::testing::SetLockWaitBound(std::chrono::seconds(30));
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_THROW(FileLock{File(U16(path.string()))}, file_exception);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    // SIGKILL ends a stopped process too. Once the child is collected its lock is gone, and the
    // last line gets the lock although waiting remains switched off.
    kill(holder, SIGKILL);
    orvo::test::WaitChild(holder);
    EXPECT_NO_THROW(FileLock{File(U16(path.string()))});
}
