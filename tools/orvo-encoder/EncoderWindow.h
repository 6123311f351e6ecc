// The program's main window: the queue (sources added by a file dialog or by dropping files,
// removed, each with the output name it will get, as the look-only naming gives it under the
// current preferences), Start (the queue's batch operation under the progress dialog), the
// encoding log in a panel of its own (decoded, following new records), and the preferences
// window. The window's frame and panels are kept in the preferences across runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "vyrworkspace/qtwindow.h"

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

namespace Orvo::foundation
{
class LogRecordReader;
}

namespace orvo::encoder
{
class PreferencesWindow;

struct EncoderOptions
{
    std::string ext = "mp4";
    std::string preset = "Web";
    std::uint64_t rate = 0; // bytes per second for the copy; 0 without limit
};

class EncoderWindow : public QObject, public vyrworkspace::qt::QtTopLevelWindow
{
public:
    explicit EncoderWindow(EncoderOptions inOptions);
    ~EncoderWindow() override;

    // Restores the frame and the panels from the preferences and shows the window.
    void Open();
    void AddSources(const QStringList& inPaths);
    // The output names of the queue, as the look-only naming gives them now.
    void RefreshNames();
    // Runs the queue under the progress dialog; the sources that were encoded leave it.
    void Start();

protected:
    bool eventFilter(QObject* inObject, QEvent* inEvent) override;

private:
    void BuildMenus();
    void RemoveSelected();
    void Reload();
    void FollowLog();
    // Keeps the frame and the panels in the preferences and saves them.
    void KeepPlacement();

    EncoderOptions mOptions;
    QTreeWidget* mQueue;
    QPlainTextEdit* mLog;
    QLabel* mStatus;
    QTimer* mLogTimer;
    PreferencesWindow* mPreferences = nullptr;
    std::unique_ptr<Orvo::foundation::LogRecordReader> mLogReader;
    bool mRunning = false;
};
} // namespace orvo::encoder
