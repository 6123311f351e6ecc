// What a module of the application does with the foundation: start it, read a preference,
// write an encoding log entry, name an output file, and shut it down again. Prints one line
// per step, so a script can check each.
#include <cstdio>
#include <string>

#include "AppUtils.h"
#include "LogFile.h"
#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "vyrcore/string.h"

namespace fdn = Orvo::foundation;

int main(int argc, char** argv)
{
    const std::string source = argc > 1 ? argv[1] : "/tmp/Interview.mov";

    fdn::InitVYRCore();
    fdn::Initialize();

    bool increment = false;
    if (!fdn::CPreferences::GetInstance()->GetPref(fdn::kPrefKey_IncrementOutputFilePath,
                                                   increment))
    {
        std::fprintf(stderr, "consumer: IncrementOutputFilePath cannot be read\n");
        return 1;
    }
    std::printf("IncrementOutputFilePath=%s\n", increment ? "true" : "false");

    fdn::LogFile* log = fdn::LogFile::GetInstance();
    log->WriteToLog(u"consumer was here", false, fdn::kWriteWhereLog);
    std::printf("log=%s\n", vyrcore::string::UTF16ToUTF8(log->GetLogFilePath()).c_str());

    const vyrcore::UTF16String output =
        fdn::AppUtils::PathUtils::UniqueName::GenerateAutomaticFileName(
            vyrcore::string::UTF8ToUTF16(source), u"mp4", {}, {}, {}, {});
    std::printf("output=%s\n", vyrcore::string::UTF16ToUTF8(output).c_str());

    fdn::Terminate();
    fdn::LogFile::Terminate();
    return output.empty() ? 1 : 0;
}
