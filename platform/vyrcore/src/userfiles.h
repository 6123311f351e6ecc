// The one rule by which the core library opens the files it keeps for the user (the
// property-list files, the log files and their locks): a symbolic link is followed only when
// it, and the file it leads to, belong to the user the process runs as. The dotfiles habit (a
// link in the user's folder to the user's own file elsewhere) keeps working; a link planted by
// another account, or a file of another account (a user's file met by a process of root's),
// is never written or read through.
//
// Only the last component of a path is judged here: whether the folders on the way are the
// user's is the caller's question.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "vyrcore/Types.h"
#include "vyrcore/fileio.h"

namespace vyrcore::userfiles
{
// The account name of inUid, or its number when it has none.
std::string AccountName(uid_t inUid);

// The path inPath leads to when its last component's links are followed as the rule allows:
// inPath itself when it is no link (or names nothing), else the file its links end at (which
// may not exist yet). Raises filesupport::file_exception (EPERM, naming the owner and how to
// run as them) for a link, or the file a link leads to, that belongs to another account, and
// (ELOOP) after 40 links.
std::string ResolveUsersPath(const UTF16String& inShownPath, const std::string& inPath);

// Raises filesupport::file_exception (EPERM) when inStat, a file found at inShownPath, belongs
// to another account than the process's.
void CheckUsersFile(const UTF16String& inShownPath, const struct stat& inStat);

// What an open is for. A file of another account standing at the name itself may be read
// (it is the name's own content), never written.
enum class Use
{
    kRead,
    kWrite,
};

// open(2) of the file inPath leads to under the rule above, never following a link that
// appears at the resolved name meanwhile (O_NOFOLLOW; O_CLOEXEC is added too). For kWrite, a
// file it opens that belongs to another account is refused. Returns the descriptor, or an
// empty one with errno set when the system refused the open (ENOENT and the like: the caller
// words those); raises file_exception for what the rule refuses. outStat, when given, receives
// what fstat(2) says of the file opened.
fileio::UniqueFD OpenUsersFile(const UTF16String& inShownPath, const std::string& inPath,
                               int inFlags, mode_t inMode, Use inUse,
                               struct stat* outStat = nullptr);

// OpenUsersFile in its two steps, for a caller that does something with the descriptor in
// between (takes its lock, so that the one fstat after it both judges the file and tells its
// length under the lock). OpenUsersName is the open alone: until JudgeOpenedFile has passed
// it, the descriptor may be a file of another account or no regular file, and nothing may be
// read or written through it. JudgeOpenedFile is the fstat(2) of inFD into outStat and, for
// kWrite, the refusal of a file that belongs to another account.
fileio::UniqueFD OpenUsersName(const UTF16String& inShownPath, const std::string& inPath,
                               int inFlags, mode_t inMode);
void JudgeOpenedFile(const UTF16String& inShownPath, int inFD, Use inUse, struct stat& outStat);
} // namespace vyrcore::userfiles
