// Reads an encoding log (see LogFile.h) line by line, as it lies on disk or while it grows.
//
// The file is read in chunks of a fixed size and decoded from UTF-16 little-endian to UTF-8 a
// line at a time, so the memory a reader takes does not grow with the file: at most one chunk
// and one line, and a line is handed out in pieces of kMaxRecordUnits code units when it is
// longer. A byte-order mark at offset 0 is skipped, as is the line end with which the first
// record of a file begins; unpaired surrogates decode as U+FFFD.
//
// A line of a log has no end of its own until the next record begins, so a reader that has
// reached the end of the file holds the last line back until it is asked to take it
// (Next with inTakeUnendedLine): at once for a file that is read through, after a pause for a
// file that is followed while the queue writes to it (a record is written whole in one write).
//
// Only regular files are read (a pipe or a device in the log's place is refused without
// blocking). A reader is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

// One line of a log.
struct LogRecord
{
    UTF8String time;    // the line's stamp as written ("06/01/2024 03:05:00 PM"), "" without one
    UTF8String isoTime; // the stamp as ISO 8601 local time ("2024-06-01T15:05:00"), "" without
                        // one or when the stamp names no real time ("00/00/0000 ...")
    UTF8String text;    // the line without its stamp and the " : " after it
};

// A reader of one encoding log (see the top of this file).
class ORVO_API LogRecordReader
{
public:
    // The longest piece of a line handed out at once, in UTF-16 code units.
    static constexpr std::size_t kMaxRecordUnits = 1 << 20;

    // Opens inPath for reading; see Error() for whether that worked.
    explicit LogRecordReader(const UTF16String& inPath);
    ~LogRecordReader();
    LogRecordReader(const LogRecordReader&) = delete;
    LogRecordReader& operator=(const LogRecordReader&) = delete;

    // 0 while the reader can read, else the errno of the failure (open, read, or EINVAL for a
    // file that is not a regular file). A reader that failed gives no more records.
    int Error() const { return mError; }

    // The next line into outRecord: true when there was one. At the end of what the file holds
    // now, the line not yet ended is given only with inTakeUnendedLine; if more of that same
    // line arrives later, it comes as a line of its own. False at the end, or after a failure.
    bool Next(LogRecord& outRecord, bool inTakeUnendedLine = true);

    // True when the file at the reader's path is no longer the one it reads, or is shorter than
    // what it has read (the log was cleared, or made again): the caller starts a new reader.
    bool Replaced() const;

private:
    bool Fill();
    void Emit(LogRecord& outRecord);

    UTF16String mPath;
    int mFd = -1;
    int mError = 0;
    std::uint64_t mDevice = 0;
    std::uint64_t mInode = 0;
    std::uint64_t mOffset = 0; // bytes read so far
    std::vector<unsigned char> mChunk;
    std::size_t mChunkAt = 0;
    std::size_t mChunkEnd = 0;
    int mOddByte = -1;         // the first byte of a code unit whose second is still to come
    bool mStarted = false;     // a code unit after the byte-order mark has been seen
    bool mInLine = false;      // a line has begun that has not been given out yet
    bool mTookUnended = false; // the line given out last was taken before its end
    UTF16String mLine;
};

// Splits one line of a log into its stamp and its text (as LogRecordReader does).
ORVO_API LogRecord ParseLogLine(const UTF8String& inLine);
} // namespace Orvo::foundation
