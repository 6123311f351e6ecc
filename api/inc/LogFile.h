// The encoding log: the log file and the error log file in which the application records what
// its encoding queue does.
//
// Both files are UTF-16 little-endian text: the byte-order mark FF FE at offset 0 (written only
// into an empty file), line ends of one code unit U+000A, no carriage returns. Every write
// appends one record that begins with a line end and has none at its end, so the last line of
// one record is ended by the next record's leading line end. A record is U+000A, optionally a
// timestamp "MM/DD/YYYY hh:mm:ss AM" and " : ", then the entry's text unchanged. Stamps are
// local time, formatted with the process's global locale; a time that the system cannot break
// down into local time, or whose local year has not four digits (before 1000 or after 9999), is
// stamped "00/00/0000 00:00:00 AM", as wide as any other stamp.
//
// Nothing is buffered and no file handle is held between operations: each write opens the
// file it needs, appends, and closes it again before returning. A record goes into the file in
// one write, so a crash loses it whole or not at all, and always on a code-unit boundary: after
// a write that an earlier failure cut short on an odd byte, one padding byte comes first. A failure
// to create, open or write a file is reported through the core library's debug assertion service
// and otherwise absorbed: the write skips that file, serves the other destinations, and the next
// write tries again. No write reports a failure to its caller; only OpenLogFile returns false.
// Other exceptions (memory, ...) pass to the caller with the locks released and no file left open.
//
// Threads. The writes are serialised by the log's write lock, a process-wide recursive mutex,
// so every record lands whole, and the records of one WriteFooter land together. The
// process-wide instance is guarded by a second mutex, the creation lock. Whenever both are
// taken, the creation lock comes first. Every member function may be called from any thread.
//
// Processes. Several processes may write the same files: each file is opened for appending and
// held under an exclusive advisory lock (flock) for the one record, so no process's record
// overwrites or cuts into another's. A missing file is prepared in one step (it appears on disk
// with its byte-order mark and header already in it), so of several processes starting at once
// only the first prepares it.
#pragma once

#include <cstdint>
#include <memory>

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"
#include "vyrcore/filesupport.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

// The destinations of one write. Values combine (5 writes to both files, 7 to all three);
// other bits are ignored.
enum WriteWhereOptions : std::uint32_t
{
    kWriteWhereLog = 1,      // the log file
    kWriteWhereTrace = 2,    // the core library's trace output, category "Orvo", level 1
    kWriteWhereErrorLog = 4, // the error log file
};

// The process-wide encoding log and error log (see the top of this file).
class ORVO_API LogFile
{
public:
    // The process-wide log, created on the first call; every caller gets the same instance.
    // Creating it places both files, "OrvoEncodingLog.txt" and "OrvoEncodingErrorLog.txt", in
    // the core library's preferences folder (vyrcore::filesupport::Dir::PrefDir(), read once
    // here) and prepares a log file that is missing: byte-order mark and header block; an
    // error log file that is missing afterwards gets a header block. Failures while preparing
    // are reported and the instance is still returned. An exception while the paths are made
    // passes to the caller and no instance is stored; the next call tries again.
    static LogFile* GetInstance();

    // Destroys the process-wide instance (nothing is written: no footer); without one it does
    // nothing. A later GetInstance creates and prepares a new instance.
    //
    // Terminate waits until no other thread is inside a call that holds the write lock, so the
    // instance is never destroyed in the middle of a write. It cannot protect a thread that
    // still calls through a pointer obtained earlier: after Terminate that pointer dangles.
    // Stop every thread's use of the instance before calling Terminate, and call GetInstance
    // again afterwards rather than keeping the old pointer.
    static void Terminate();

    // Sets both paths from Dir::PrefDir() and prepares missing files as GetInstance says.
    // When the preferences folder has not been set yet (the instance is built before the
    // application hands the core library its preferences folder), both paths stay empty, one
    // assertion is reported and no file is prepared: nothing is written anywhere, and every
    // file write reports its failure, until the paths are set with SetLogFilePath and
    // SetErrorLogFilePath or the instance is made again after the folder is known.
    LogFile();
    // Closes a file that is open; writes nothing.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Whether the file that is open at this moment exists on disk; false when no file is open,
    // which is the case between operations whatever is on disk.
    bool Exists();

    // Deletes the file and creates it again empty: zero bytes, no byte-order mark, no header.
    void ClearLog();
    void ClearErrorLog();

    // Where the instance places the two files: in the core library's preferences folder; empty
    // while that folder is not set. Nothing is created or prepared, and no instance is made.
    static UTF16String FindLogFilePath();
    static UTF16String FindErrorLogFilePath();

    // The paths of the log file and of the error log file.
    UTF16String GetLogFilePath();
    UTF16String GetErrorLogFilePath();
    // Replace the stored path and return true. No file is moved, created or prepared: the next
    // write to that destination creates a missing file, without byte-order mark or header.
    bool SetLogFilePath(const UTF16String& inPath);
    bool SetErrorLogFilePath(const UTF16String& inPath);

    // Opens inPath for writing and holds the file and its stream until CloseLogFile. A file
    // that is already open is closed first. With inAppend a missing file is created and an
    // existing one keeps its content; without it the file is deleted and created again empty.
    // Returns false (after reporting an assertion) when the file cannot be created, deleted or
    // opened; the file object is then still held, and the caller closes it.
    bool OpenLogFile(const UTF16String& inPath, bool inAppend);
    // Closes the open file (stream first, then the file object); without one, does nothing.
    void CloseLogFile();

    // Gives each of the two files that is empty the byte-order mark FF FE; a file that holds
    // bytes is left unchanged (and reported). When a file is open on entry it is reported and
    // closed, and only the error log file is treated. Leaves no file open.
    void WriteBOM();

    // One record: the localised "Log File Created: " label, the current time's stamp and a
    // line end, followed by one "-" for every code unit of that line, line end included.
    void WriteHeader(WriteWhereOptions inWhere);
    // Two records written together: a rule (a line end and one "-" for every code unit of the
    // footer line), then the footer line: the localised "Log File Closed: " label, the current
    // time's stamp and two line ends.
    void WriteFooter(WriteWhereOptions inWhere);

    // Appends one record with inText to each destination in inWhere, in the order log file,
    // error log file, trace. inTime is seconds since the epoch, 0 meaning now; each file write
    // takes its own stamp, so with 0 the two files may differ by a second. An empty inText
    // writes nothing anywhere. When a file is already open (one opened with OpenLogFile and not
    // closed), both files are left out of this write and reported, and the open file stays
    // open; the trace is still served. The trace record is the text as UTF-8 followed by "\n".
    void WriteToLog(const UTF16String& inText, bool inAddTimeStamp, std::uint32_t inWhere,
                    std::int64_t inTime = 0);
    // Appends one record to the file that is open: for use between a successful OpenLogFile
    // and the following CloseLogFile (WriteToLog does this itself). Without an open stream it
    // reports and writes nothing. A failed write is reported; what was written stays.
    void WriteHelper(const UTF16String& inText, bool inAddTimeStamp, std::int64_t inTime);

    // One record holding a single line end, i.e. one empty line in each chosen file. inWhere
    // is the destination mask, not a count.
    void AddNewLineSeperator(unsigned int inWhere);

private:
    // Opens inPath, appends one record and closes the file again; the part of WriteToLog
    // that serves one file destination.
    void WriteEntryToFile(const UTF16String& inPath, const UTF16String& inText, bool inAddTimeStamp,
                          std::int64_t inTime);
    // Creates a missing inPath holding the byte-order mark, or opens it and writes the mark
    // when the file is empty; closes it again.
    void WriteBOMToFile(const UTF16String& inPath);

    static LogFile* mInstance;

    std::unique_ptr<vyrcore::filesupport::File> mFile;
    std::unique_ptr<vyrcore::filesupport::OPlatformByteStream> mStream;
    UTF16String mLogFilePath;
    UTF16String mErrorLogFilePath;
};
} // namespace Orvo::foundation
