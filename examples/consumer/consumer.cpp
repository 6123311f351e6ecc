// What a module of the application does with the foundation: start it, read and write a
// preference, write an encoding log entry, name an output file, follow a batch operation in
// the progress dialog, and shut it down again. Prints one line per step, so a script can check
// each; the dialog draws itself on standard error. The "//! [step]" lines mark the steps that
// the API reference's main page shows.
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

//! [includes]
#include <OrvoAppFoundation/AppUtils.h>
#include <OrvoAppFoundation/LogFile.h>
#include <OrvoAppFoundation/OrvoAppFoundation.h>
#include <OrvoAppFoundation/OrvoBatchProgressDialog.h>
#include <OrvoAppFoundation/OrvoVersion.h>
#include <OrvoAppFoundation/Preferences.h>
#include <OrvoAppFoundation/Tarn/BatchOperation.h>
#include <OrvoAppFoundation/hubra/app.h>
#include <OrvoAppFoundation/vyrcore/string.h>
#include <OrvoAppFoundation/vyrui/terminal.h>
//! [includes]

namespace fdn = Orvo::foundation;

int main(int argc, char** argv)
{
    const std::string source = argc > 1 ? argv[1] : "/tmp/Interview.mov";

    //! [start]
    // Start: the core library first, then the foundation's shared services.
    fdn::InitVYRCore();
    fdn::Initialize();
    //! [start]

    //! [preferences]
    // Preferences: read one (with its default in place first), change another and save.
    fdn::CPreferences* prefs = fdn::CPreferences::GetInstance();
    bool increment = false;
    if (!prefs->GetPref(fdn::kPrefKey_IncrementOutputFilePath, increment))
    {
        std::fprintf(stderr, "consumer: IncrementOutputFilePath cannot be read\n");
        return 1;
    }
    std::printf("IncrementOutputFilePath=%s\n", increment ? "true" : "false");
    prefs->SetPref(fdn::kPrefKey_DisplayPreview, false);
    prefs->SaveCurrentPrefs();
    std::printf("DisplayPreview=false saved\n");
    //! [preferences]

    //! [log]
    // The encoding log.
    fdn::LogFile* log = fdn::LogFile::GetInstance();
    log->WriteToLog(u"consumer was here", false, fdn::kWriteWhereLog);
    std::printf("log=%s\n", vyrcore::string::UTF16ToUTF8(log->GetLogFilePath()).c_str());
    //! [log]

    //! [naming]
    // The name an encoding of the source would write.
    const vyrcore::UTF16String output =
        fdn::AppUtils::PathUtils::UniqueName::GenerateAutomaticFileName(
            vyrcore::string::UTF8ToUTF16(source), u"mp4", {}, {}, {}, {});
    std::printf("output=%s\n", vyrcore::string::UTF16ToUTF8(output).c_str());
    //! [naming]

    //! [dialog]
    // The progress dialog over a batch operation that runs on a thread of its own, drawn on
    // standard error (q or Escape cancel it when standard input is a terminal).
    vyrui::ui::SetDialogPresenter(
        std::make_shared<vyrui::ui::TerminalPresenter>(STDERR_FILENO, STDIN_FILENO));
    Tarn::IBatchOperationRef work = Tarn::BatchOperation::Make(
        "consumer",
        [](Tarn::BatchOperation::Progress& ioProgress)
        {
            for (int step = 1; step <= 4 && !ioProgress.IsCancelled(); ++step)
                ioProgress.ReportProgress(static_cast<float>(step) / 4);
        });
    vyrui::ui::UI_Ref<fdn::OrvoBatchProgressDialog> dialog = new fdn::OrvoBatchProgressDialog(
        hubra::app::App::GetApp()->GetWorkspace()->GetMainTopLevelWindow(), u"Consumer",
        u"Counting to four", work);
    const bool completed = dialog->BeginBatchOperation();
    dialog = nullptr;
    work = nullptr;
    vyrui::ui::SetDialogPresenter(nullptr);
    std::printf("dialog=%s\n", completed ? "completed" : "cancelled");
    //! [dialog]

    //! [shutdown]
    // Shut down in the reverse order.
    fdn::Terminate();
    fdn::LogFile::Terminate();
    //! [shutdown]
    return output.empty() || !completed ? 1 : 0;
}
