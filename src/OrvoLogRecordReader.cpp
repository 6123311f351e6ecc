// Reads an encoding log line by line in chunks (see LogRecordReader.h).
#include "LogRecordReader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vyrcore/fileio.h"
#include "vyrcore/string.h"

namespace Orvo::foundation
{
namespace
{
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr char16_t kLineEnd = u'\n';
constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsHighSurrogate(char16_t inUnit)
{
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}

// The number of inDigits decimal digits at inText[inAt], or -1.
int Number(const std::string& inText, std::size_t inAt, std::size_t inDigits)
{
    int value = 0;
    for (std::size_t i = inAt; i < inAt + inDigits; ++i)
    {
        if (inText[i] < '0' || inText[i] > '9')
            return -1;
        value = value * 10 + (inText[i] - '0');
    }
    return value;
}

std::string TwoDigits(int inValue)
{
    return std::string(1, static_cast<char>('0' + inValue / 10)) +
           static_cast<char>('0' + inValue % 10);
}
} // namespace

LogRecord ParseLogLine(const UTF8String& inLine)
{
    // "MM/DD/YYYY hh:mm:ss AM : ", as the log writes it with the classic locale.
    constexpr std::string_view kShape = "00/00/0000 00:00:00 XM : ";
    constexpr std::size_t kStampLength = 22;
    bool stamped = inLine.size() >= kShape.size();
    for (std::size_t i = 0; stamped && i < kShape.size(); ++i)
    {
        const char c = inLine[i];
        stamped = kShape[i] == '0'   ? c >= '0' && c <= '9'
                  : kShape[i] == 'X' ? c == 'A' || c == 'P'
                                     : c == kShape[i];
    }
    if (!stamped)
        return {"", "", inLine};

    LogRecord record{inLine.substr(0, kStampLength), "", inLine.substr(kShape.size())};
    const int month = Number(inLine, 0, 2), day = Number(inLine, 3, 2);
    const int year = Number(inLine, 6, 4), hour = Number(inLine, 11, 2);
    const int minute = Number(inLine, 14, 2), second = Number(inLine, 17, 2);
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1000 && hour >= 1 &&
        hour <= 12 && minute <= 59 && second <= 60)
    {
        const int hour24 = hour % 12 + (inLine[20] == 'P' ? 12 : 0);
        record.isoTime = std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) +
                         "T" + TwoDigits(hour24) + ":" + TwoDigits(minute) + ":" +
                         TwoDigits(second);
    }
    return record;
}

LogRecordReader::LogRecordReader(const UTF16String& inPath) : mPath(inPath)
{
    const std::string path = vyrcore::string::UTF16ToUTF8(inPath);
    // Without blocking, so that a pipe in the log's place cannot hold the reader in open().
    mFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (mFd < 0)
    {
        mError = errno;
        return;
    }
    struct stat info;
    if (fstat(mFd, &info) != 0)
        mError = errno;
    else if (!S_ISREG(info.st_mode))
        mError = EINVAL;
    mDevice = info.st_dev;
    mInode = info.st_ino;
    mChunk.resize(kChunkBytes);
}

LogRecordReader::~LogRecordReader()
{
    if (mFd >= 0)
        close(mFd);
}

bool LogRecordReader::Fill()
{
    std::size_t got = 0;
    const int error = vyrcore::fileio::ReadAll(mFd, mChunk.data(), mChunk.size(), got);
    // What came before a failed read is still taken; the failure comes again with the next.
    if (error != 0 && got == 0)
    {
        mError = error;
        return false;
    }
    mChunkAt = 0;
    mChunkEnd = got;
    mOffset += got;
    return got > 0;
}

void LogRecordReader::Emit(LogRecord& outRecord)
{
    outRecord = ParseLogLine(vyrcore::string::UTF16ToUTF8(mLine));
    mLine.clear();
}

bool LogRecordReader::Next(LogRecord& outRecord, bool inTakeUnendedLine)
{
    while (mError == 0)
    {
        if (mChunkAt == mChunkEnd && !Fill())
        {
            if (mError != 0 || !inTakeUnendedLine || !mInLine)
                return false;
            Emit(outRecord);
            mInLine = false;
            mTookUnended = true;
            return true;
        }
        const unsigned char byte = mChunk[mChunkAt++];
        if (mOddByte < 0)
        {
            mOddByte = byte;
            continue;
        }
        const auto unit = static_cast<char16_t>(mOddByte | (byte << 8));
        mOddByte = -1;
        if (!mStarted)
        {
            mStarted = unit != kByteOrderMark || mOffset - mChunkEnd + mChunkAt != 2;
            if (!mStarted)
                continue; // the byte-order mark
            mInLine = true;
            if (unit == kLineEnd)
                continue; // the line end that opens the first record
        }
        if (unit == kLineEnd)
        {
            if (mInLine)
            {
                Emit(outRecord);
                mTookUnended = false;
                return true; // and the next line has begun
            }
            // The line taken before its end has ended now; the next one begins.
            mInLine = true;
            mTookUnended = false;
            continue;
        }
        mInLine = true;
        mTookUnended = false;
        mLine.push_back(unit);
        if (mLine.size() >= kMaxRecordUnits)
        {
            // A piece of a long line, never ending between the two halves of a surrogate pair.
            const char16_t last = mLine.back();
            const bool keepLast = IsHighSurrogate(last);
            if (keepLast)
                mLine.pop_back();
            Emit(outRecord);
            if (keepLast)
                mLine.push_back(last);
            return true;
        }
    }
    return false;
}

bool LogRecordReader::Replaced() const
{
    struct stat info;
    if (stat(vyrcore::string::UTF16ToUTF8(mPath).c_str(), &info) != 0)
        return true;
    return static_cast<std::uint64_t>(info.st_dev) != mDevice ||
           static_cast<std::uint64_t>(info.st_ino) != mInode ||
           static_cast<std::uint64_t>(info.st_size) < mOffset;
}
} // namespace Orvo::foundation
