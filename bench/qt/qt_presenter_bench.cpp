// The encoding queue's batch operation under the progress dialog shown by the Qt presenter
// (Qt's offscreen platform) against the same under the headless presenter: three sources of
// 64 MiB each, the two ways alternating, five rounds, each into a fresh folder. The ratio
// judged: the median throughput under the Qt presenter over the median under the headless
// one, at least 0.9.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "BenchSupport.h"
#include "EncodingEngine.h"
#include "OrvoAppFoundation.h"
#include "OrvoBatchProgressDialog.h"
#include "OrvoVersion.h"
#include "QueueOperation.h"
#include "vyrui/qtpresenter.h"
#include "vyrworkspace/qtwindow.h"

namespace
{
namespace fs = std::filesystem;
constexpr std::size_t kSourceBytes = 64u << 20;
constexpr int kSources = 3;
constexpr int kRounds = 5;

// Seconds the queue took on inSources into inOutput under the presenter set now.
double RunQueue(vyrui::ui::OS_Window& inParent, const std::vector<std::string>& inSources,
                const fs::path& inOutput)
{
    fs::create_directories(inOutput);
    orvo::encoding::EncodingEngine engine({"mp4", "Web", inOutput.string(), false},
                                          [](const std::string&) {});
    vyrui::ui::UI_Ref<Orvo::foundation::OrvoBatchProgressDialog> dialog;
    int encoded = 0;
    orvo::encoding::QueueOperation queue{
        [&encoded](orvo::encoding::SourceResult inResult)
        { encoded += inResult.outcome == orvo::encoding::EncodeOutcome::kEncoded ? 1 : 0; },
        [&dialog] { return dialog.get(); }, 0, nullptr, {}};
    const auto began = std::chrono::steady_clock::now();
    auto batch = orvo::encoding::MakeQueueOperation(engine, inSources, queue);
    dialog = new Orvo::foundation::OrvoBatchProgressDialog(
        &inParent, orvo::encoding::QueueTitle(inSources.size()), u"Starting", batch);
    dialog->BeginBatchOperation();
    dialog = nullptr;
    batch = nullptr;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    fs::remove_all(inOutput);
    if (encoded != kSources)
    {
        std::fprintf(stderr, "the queue encoded %d of %d sources\n", encoded, kSources);
        std::exit(2);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path folder =
        fs::temp_directory_path() / ("orvo-qt-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "home");
    setenv("HOME", (folder / "home").c_str(), 1);
    QApplication application(argc, argv);
    Orvo::foundation::InitVYRCore();
    Orvo::foundation::Initialize();
    const std::vector<std::string> sources =
        orvo::bench::MakeSourceFiles(folder, kSources, kSourceBytes);
    vyrworkspace::qt::QtTopLevelWindow window;
    window.Show();

    const auto qt = std::make_shared<vyrui::qt::QtPresenter>();
    const auto headless = std::make_shared<vyrui::ui::HeadlessPresenter>();
    std::vector<double> qtSeconds, headlessSeconds;
    for (int round = 0; round < kRounds; ++round)
        for (int way = 0; way < 2; ++way)
        {
            const bool useQt = (way == 0) == (round % 2 == 0); // take turns going first
            vyrui::ui::SetDialogPresenter(useQt ? std::shared_ptr<vyrui::ui::DialogPresenter>(qt)
                                                : headless);
            (useQt ? qtSeconds : headlessSeconds)
                .push_back(RunQueue(window, sources, folder / "out"));
        }
    vyrui::ui::SetDialogPresenter(nullptr);
    Orvo::foundation::Terminate();
    fs::remove_all(folder);

    const double mib = double(kSources) * double(kSourceBytes) / double(1u << 20);
    const double qtRate = mib / orvo::bench::Median(qtSeconds);
    const double headlessRate = mib / orvo::bench::Median(headlessSeconds);
    std::printf("Qt presenter (offscreen): %.1f MiB/s\nheadless presenter:       %.1f MiB/s\n",
                qtRate, headlessRate);
    std::printf("ratio (Qt / headless, at least 0.9): %.3f\n", qtRate / headlessRate);
    return 0;
}
