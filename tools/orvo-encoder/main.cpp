// orvo-encoder: a small desktop program on the foundation library, started and stopped as the
// application is (InitVYRCore, Initialize, Terminate). Its dialogs show through the toolkit's
// Qt presenter; its texts come from strings/<language>.strings in its data folder, the
// language taken from the environment (LC_ALL, LC_MESSAGES, LANG), English by default.
//
//   orvo-encoder [--rate BYTES_PER_S] [--ext EXT] [--preset NAME] [SOURCE...]
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "EncoderWindow.h"
#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "Texts.h"
#include "vyrcore/config.h"
#include "vyrui/qtpresenter.h"

namespace
{
// The two letters of the language the environment asks for, or "en".
std::string EnvironmentLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
        {
            const std::string language(value, std::min<std::size_t>(2, std::strlen(value)));
            return language == "C" || language == "PO" ? "en" : language;
        }
    }
    return "en";
}
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("orvo-encoder");

    auto& localizer = vyrcore::config::Localizer::Get();
    const QString data =
        QDir(QApplication::applicationDirPath()).absoluteFilePath(ORVO_ENCODER_DATA_DIR_REL);
    localizer.RegisterResourceFolder(orvo::encoder::ToU16(data));
    localizer.SetLanguage(EnvironmentLanguage());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        orvo::encoder::Text("$$$/OrvoEncoder/Usage=Encode source files with Orvo Encoder's queue"));
    parser.addHelpOption();
    const QCommandLineOption rate("rate", "Copy at most BYTES_PER_S bytes a second.", "BYTES_PER_S");
    const QCommandLineOption ext("ext", "Extension of the output format.", "EXT", "mp4");
    const QCommandLineOption preset("preset", "Name of the encoding preset.", "NAME", "Web");
    parser.addOptions({rate, ext, preset});
    parser.addPositionalArgument("SOURCE", "Source files to put in the queue.");
    parser.process(application);
    orvo::encoder::EncoderOptions options;
    options.ext = parser.value(ext).toStdString();
    options.preset = parser.value(preset).toStdString();
    if (parser.isSet(rate))
    {
        bool valid = false;
        options.rate = parser.value(rate).toULongLong(&valid);
        if (!valid || options.rate == 0)
        {
            std::cerr << "orvo-encoder: --rate needs a whole number of bytes per second above 0\n";
            return 2;
        }
    }

    Orvo::foundation::InitVYRCore();
    Orvo::foundation::Initialize();
    vyrui::ui::SetDialogPresenter(std::make_shared<vyrui::qt::QtPresenter>());
    int status = 0;
    {
        orvo::encoder::EncoderWindow window(options);
        window.Open();
        window.AddSources(parser.positionalArguments());
        // Showing the window runs its first events, a quit among them; a quit before the
        // event loop runs does nothing, so the loop would go on with no window left.
        if (window.GetMainWindow().isVisible())
            status = QApplication::exec();
    }
    vyrui::ui::SetDialogPresenter(nullptr);
    Orvo::foundation::Terminate();
    return status;
}
