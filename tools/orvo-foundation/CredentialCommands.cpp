// orvo-foundation credential: the current user's credentials in the platform's secure store.
// A value is read from standard input (never from the command line, where other users of the
// machine can see it) and never printed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include "Commands.h"
#include "Escape.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/fileio.h"
#include "vyrcore/securestore.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
namespace securestore = vyrcore::securestore;
using orvo::encoding::EscapeControls;

namespace
{
// While a value may be in memory, the process cannot be dumped: no core file of a crash holds
// it, and no process of the same user can attach to read it (ptrace needs a dumpable
// target). ORVO_TEST_DUMPABLE=1 leaves the process dumpable, so that a test can show what this
// keeps out of a core file.
class Undumpable
{
public:
    Undumpable()
    {
        const char* keep = std::getenv("ORVO_TEST_DUMPABLE");
        if (keep == nullptr || std::string_view(keep) != "1")
            prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
    Undumpable(const Undumpable&) = delete;
    Undumpable& operator=(const Undumpable&) = delete;
};

// A value longer than this is not a credential: refused rather than read without end.
constexpr std::size_t kMaxValueBytes = 64 * 1024;

struct NameOptions
{
    std::string name;
    // Words after NAME: a value typed there by mistake, never used nor shown.
    std::vector<std::string> stray;
};

// While alive, a terminal on standard input does not echo what is typed.
class NoEcho
{
public:
    NoEcho()
    {
        mActive = tcgetattr(STDIN_FILENO, &mSaved) == 0;
        if (!mActive)
            return;
        termios quiet = mSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        mActive = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho()
    {
        if (mActive)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &mSaved);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios mSaved{};
    bool mActive = false;
};

// Reads the value into ioValue, which is sized once so that no copy of it is left behind in
// freed memory: one line from a terminal (typed without echo, after a prompt on standard
// error), or everything up to the end from a pipe or file, without one final line break.
void ReadValue(const std::string& inName, std::string& ioValue)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    // A signal while the terminal does not echo ends the read, so that the echo comes back.
    const SignalScope signals;
    std::unique_ptr<NoEcho> noEcho;
    if (terminal)
    {
        // Echo goes off before the prompt, so nothing typed after it is ever shown.
        noEcho = std::make_unique<NoEcho>();
        Output{}.Note("type the value of " + inName + " (it is not shown), then Enter");
    }
    ioValue.assign(kMaxValueBytes + 1, '\0');
    const auto interrupted = [] { return SignalScope::Received() != 0; };
    std::size_t length = 0;
    int error = 0;
    if (!terminal)
        error = vyrcore::fileio::ReadAll(STDIN_FILENO, ioValue.data(), ioValue.size(), length,
                                         interrupted);
    else
        // A byte at a time, so that the read ends with the line and takes nothing typed after it.
        while (length < ioValue.size())
        {
            std::size_t got = 0;
            error = vyrcore::fileio::ReadAll(STDIN_FILENO, ioValue.data() + length, 1, got,
                                             interrupted);
            if (error != 0 || got == 0 || ioValue[length] == '\n')
                break;
            ++length;
        }
    if (interrupted())
        Fail("interrupted; nothing was stored");
    if (error != 0)
        Fail("cannot read the value from standard input");
    if (length > kMaxValueBytes)
        Fail("the value on standard input is longer than " + std::to_string(kMaxValueBytes) +
             " bytes");
    if (length > 0 && ioValue[length - 1] == '\n')
        --length;
    if (length > 0 && ioValue[length - 1] == '\r')
        --length;
    // What lies past the value is zeroed now: shrinking keeps the buffer, and the final wipe
    // covers only the value.
    std::fill(ioValue.begin() + static_cast<std::ptrdiff_t>(length), ioValue.end(), '\0');
    ioValue.resize(length);
    if (!vyrcore::string::IsValidUTF8(ioValue))
        Fail("the value on standard input is not UTF-8 text");
}

// The result of a command for people and for scripts; never holds a value.
void EmitState(const Output& inOut, const std::string& inName, const UTF16String& inUser,
               bool inStored, const std::string& inText)
{
    inOut.Emit({{"name", inName}, {"user", U8(inUser)}, {"stored", inStored}},
               inName + ": " + inText + " for " +
                   (inUser.empty() ? std::string("no user") : "user " + U8(inUser)));
}

// While alive, says once on standard error that the secure store is being waited for, when it
// has not answered within a second: a store that does not answer (each call gives up at its
// own bound) is then not taken for a hung tool.
class StoreWaitNote
{
public:
    StoreWaitNote()
        : mWatcher(
              [this]
              {
                  std::unique_lock lock(mMutex);
                  if (!mWake.wait_for(lock, std::chrono::seconds(1), [this] { return mDone; }))
                      Output{}.Note("waiting for the secure store to answer (it is given a few "
                                    "seconds)");
              })
    {
    }
    ~StoreWaitNote()
    {
        {
            const std::lock_guard lock(mMutex);
            mDone = true;
        }
        mWake.notify_one();
        mWatcher.join();
    }
    StoreWaitNote(const StoreWaitNote&) = delete;
    StoreWaitNote& operator=(const StoreWaitNote&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
    std::thread mWatcher;
};

[[noreturn]] void FailUnreachable(const Reports& inReports, const std::string& inAfter)
{
    Fail("the secure store cannot be reached" +
         (inReports.Empty() ? std::string() : " (" + inReports.First() + ")") + inAfter);
}

void RunSet(const Output& inOut, const NameOptions& inOptions)
{
    const Undumpable undumpable;
    std::string text;
    const securestore::ScopedWipe wipeText(text);
    ReadValue(inOptions.name, text);
    if (text.empty())
        UsageError("the value on standard input is empty; nothing was stored");
    UTF16String value = U16(text);
    const securestore::ScopedWipe wipeValue(value);

    LibrarySession session;
    fdn::CPreferences* store = Store();
    store->DeclareCredentialName(inOptions.name);
    const Reports reports;
    bool stored = false;
    {
        const StoreWaitNote waiting;
        stored = store->SetCredential(inOptions.name, value);
    }
    if (!stored)
        FailUnreachable(reports, "; nothing was stored, and an older value of " + inOptions.name +
                                     " stays in the preference file, in the clear, until a "
                                     "store takes it");
    EmitState(inOut, inOptions.name, store->GetCurrentUser(), true, "stored");
}

// Exits 0 when a value is stored and 1 when none is, as a lookup in a secret store does; a
// store that cannot be asked is a failure of its own (an error, not "stored": false).
int RunCheck(const Output& inOut, const NameOptions& inOptions)
{
    const Undumpable undumpable;
    LibrarySession session;
    fdn::CPreferences* store = Store();
    store->DeclareCredentialName(inOptions.name);
    const UTF16String user = store->GetCurrentUser();
    const Reports reports;
    // Also moves a value that an earlier version left in the preference file.
    UTF16String value;
    const securestore::ScopedWipe wipeValue(value);
    bool found = false;
    {
        const StoreWaitNote waiting;
        found = store->GetCredential(inOptions.name, value);
    }
    // The store that did not answer the lookup is not asked again: one wait per command.
    if (!reports.Empty())
        FailUnreachable(reports, found ? "; the value stays in the preference file" : "");
    // What the lookup found came from the store, or moved into it from the file: stored.
    if (found)
    {
        EmitState(inOut, inOptions.name, user, true, "stored");
        return 0;
    }
    EmitState(inOut, inOptions.name, user, false, "not stored");
    return kExitFailure;
}
// Removes NAME of the current user from the secure store, and an older value under NAME from
// the preference file; exits 0 when either held one and 1 when neither did.
int RunDelete(const Output& inOut, const NameOptions& inOptions)
{
    LibrarySession session;
    fdn::CPreferences* store = Store();
    const UTF16String user = store->GetCurrentUser();
    const std::string path = PrefsFilePath();
    const Reports reports;
    securestore::Answer answer = securestore::Answer::kUnavailable;
    {
        const StoreWaitNote waiting;
        answer =
            securestore::GetSecureStore().Remove({fdn::kCredentialServiceName, user, inOptions.name});
    }
    if (answer != securestore::Answer::kDone && answer != securestore::Answer::kNotFound)
        FailUnreachable(reports, "; nothing was removed");
    const bool inFile = store->GetFiledPrefs().Has(inOptions.name);
    if (inFile)
        store->RemovePref(inOptions.name);
    const bool removed = answer == securestore::Answer::kDone || inFile;
    const std::string who = user.empty() ? std::string("no user") : "user " + U8(user);
    inOut.Emit({{"name", inOptions.name}, {"user", U8(user)}, {"removed", removed}},
               inOptions.name + (removed ? ": removed for " + who
                                         : ": not stored for " + who + "; nothing removed"));
    return removed ? 0 : kExitFailure;
}

// The names and users of every credential in the secure store; never a value.
void RunList(const Output& inOut)
{
    const Reports reports;
    std::vector<securestore::ISecureStore::EntryName> entries;
    securestore::Answer answer = securestore::Answer::kUnavailable;
    {
        const StoreWaitNote waiting;
        answer = securestore::GetSecureStore().List(fdn::kCredentialServiceName, entries);
    }
    if (answer != securestore::Answer::kDone)
        FailUnreachable(reports, "");
    std::sort(entries.begin(), entries.end(), [](const auto& inA, const auto& inB)
              { return std::tie(inA.user, inA.name) < std::tie(inB.user, inB.name); });
    nlohmann::json listed = nlohmann::json::array();
    std::string text;
    for (const auto& entry : entries)
    {
        listed.push_back({{"name", entry.name}, {"user", U8(entry.user)}});
        text += EscapeControls(entry.name) + " (" +
                (entry.user.empty() ? std::string("no user")
                                    : "user " + EscapeControls(U8(entry.user))) +
                ")\n";
    }
    if (!text.empty())
        text.pop_back();
    inOut.Emit({{"credentials", listed}}, text);
}
} // namespace

void AddCredentialCommands(Cli& ioCli)
{
    CLI::App* group = ioCli.AddGroup(
        ioCli.Root(), "credential", "The current user's credentials in the secure store",
        "  printf %s \"$TOKEN\" | orvo-foundation credential set CloudToken\n"
        "  orvo-foundation credential check CloudToken --json\n");

    auto set = std::make_shared<NameOptions>();
    CLI::App* setCommand = ioCli.AddCommand(
        *group, "set", "Store standard input as credential NAME (not echoed on a terminal)",
        "  printf %s \"$TOKEN\" | orvo-foundation credential set CloudToken\n"
        "  orvo-foundation credential set CloudToken    # asks for the value\n");
    setCommand->add_option("NAME", set->name, "Credential name")->required();
    // A value typed after NAME by mistake is taken here, so that no usage error repeats it.
    setCommand->add_option("STRAY", set->stray)->group("");
    ioCli.OnRun(
        setCommand,
        [set]
        {
            if (!set->stray.empty())
                UsageError("credential set takes NAME alone and reads the value from standard "
                           "input; what followed NAME is neither used nor shown");
            CheckUTF8("NAME", set->name);
            CheckNotBlank("NAME", set->name);
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });

    auto check = std::make_shared<NameOptions>();
    CLI::App* checkCommand = ioCli.AddCommand(
        *group, "check",
        "Whether credential NAME is stored: exit 0 when it is, 1 when it is not (an older "
        "value in the preference file moves into the secure store first); a store that "
        "cannot be asked is an error",
        "  orvo-foundation credential check CloudToken\n"
        "  orvo-foundation credential check CloudToken --json\n");
    checkCommand->add_option("NAME", check->name, "Credential name")->required();
    ioCli.OnRunWithStatus(
        checkCommand,
        [check]
        {
            CheckUTF8("NAME", check->name);
            CheckNotBlank("NAME", check->name);
        },
        [check](const Output& inOut) { return RunCheck(inOut, *check); });

    auto remove = std::make_shared<NameOptions>();
    CLI::App* deleteCommand = ioCli.AddCommand(
        *group, "delete",
        "Remove credential NAME of the current user from the secure store (and an older value "
        "from the preference file): exit 0 when one was removed, 1 when none was stored",
        "  orvo-foundation credential delete CloudToken\n");
    deleteCommand->add_option("NAME", remove->name, "Credential name")->required();
    ioCli.OnRunWithStatus(
        deleteCommand,
        [remove]
        {
            CheckUTF8("NAME", remove->name);
            CheckNotBlank("NAME", remove->name);
        },
        [remove](const Output& inOut) { return RunDelete(inOut, *remove); });

    CLI::App* listCommand = ioCli.AddCommand(
        *group, "list", "The names and users of the credentials in the secure store (never a value)",
        "  orvo-foundation credential list\n  orvo-foundation credential list --json\n");
    ioCli.OnRun(listCommand, {}, RunList);
}
} // namespace orvotool
