// The main window of orvo-encoder (EncoderWindow.h): its queue, menus, Start under the progress
// dialog, the log panel that follows the encoding log, and its placement kept in the preferences.
#include "EncoderWindow.h"

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "EncodingEngine.h"
#include "LogFile.h"
#include "LogRecordReader.h"
#include "OrvoBatchProgressDialog.h"
#include "OutputNames.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "QueueOperation.h"
#include "Texts.h"
#include "vyrcore/string.h"

namespace orvo::encoder
{
namespace fdn = Orvo::foundation;
using orvo::encoding::EncodeOutcome;
using orvo::encoding::SourceResult;

namespace
{
// Column numbers of the queue's tree, in the order of its header labels. The source column holds
// more than a label: Start and RefreshNames read the path back from its text.
constexpr int kSourceColumn = 0;
constexpr int kOutputColumn = 1;
constexpr auto kLogInterval = std::chrono::milliseconds(250);
const char* const kLogPanel = "Log";

// Qt's UTF-16 text as the UTF-8 bytes that the encoding tools take.
std::string U8(const QString& inText)
{
    return inText.toUtf8().toStdString();
}
} // namespace

// Builds the widgets and wires them up, but neither shows the window nor reads the preferences;
// Open does that. The log timer runs from here on, so FollowLog can come before Open once events
// are handled.
EncoderWindow::EncoderWindow(EncoderOptions inOptions) : mOptions(std::move(inOptions))
{
    QMainWindow& window = GetMainWindow();
    window.setObjectName("OrvoEncoder");
    window.setWindowTitle(Text("$$$/OrvoEncoder/Main/Title=Orvo Encoder"));

    auto* centre = new QWidget;
    mQueue = new QTreeWidget;
    mQueue->setObjectName("Queue");
    mQueue->setColumnCount(2);
    mQueue->setHeaderLabels({Text("$$$/OrvoEncoder/Main/Source=Source"),
                             Text("$$$/OrvoEncoder/Main/Output=Output")});
    mQueue->setRootIsDecorated(false);
    mQueue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mQueue->header()->setSectionResizeMode(QHeaderView::Stretch);
    mQueue->setAcceptDrops(true);
    // In a Qt item view, drags and drops are delivered to the viewport, not to the tree itself. So
    // the viewport must accept them, and the event filter goes on it too.
    mQueue->viewport()->setAcceptDrops(true);
    mQueue->viewport()->installEventFilter(this);
    auto* add = new QPushButton(Text("$$$/OrvoEncoder/Main/Add=Add…"));
    auto* remove = new QPushButton(Text("$$$/OrvoEncoder/Main/Remove=Remove"));
    auto* start = new QPushButton(Text("$$$/OrvoEncoder/Main/Start=Start"));
    start->setObjectName("Start");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(start);
    auto* column = new QVBoxLayout(centre);
    column->addWidget(mQueue);
    column->addLayout(buttons);
    window.setCentralWidget(centre);
    connect(add, &QPushButton::clicked, this, [this] {
        AddSources(QFileDialog::getOpenFileNames(
            &GetMainWindow(), Text("$$$/OrvoEncoder/Main/AddTitle=Add sources")));
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(start, &QPushButton::clicked, this, [this] { Start(); });

    mLog = new QPlainTextEdit;
    mLog->setObjectName("LogView");
    mLog->setReadOnly(true);
    // Bounds the panel's memory: past 10000 lines the oldest ones drop out of the view, while the
    // log itself is untouched.
    mLog->setMaximumBlockCount(10000);
    AddPanel(kLogPanel, Text("$$$/OrvoEncoder/Main/Log=Encoding log"), mLog,
             Qt::BottomDockWidgetArea);

    mStatus = new QLabel;
    window.statusBar()->addWidget(mStatus, 1);
    BuildMenus();
    // The window is a separate object from this one, so its close event is seen through the
    // filter.
    window.installEventFilter(this);

    mLogTimer = new QTimer(this);
    connect(mLogTimer, &QTimer::timeout, this, [this] { FollowLog(); });
    mLogTimer->start(kLogInterval);
}

EncoderWindow::~EncoderWindow()
{
    // The window and its widgets go after this object's own part: they must no longer call it.
    mLogTimer->stop();
    // The filters go first, because closing or destroying the widgets could otherwise send events
    // to eventFilter on an object that is half gone.
    GetMainWindow().removeEventFilter(this);
    mQueue->viewport()->removeEventFilter(this);
}

void EncoderWindow::BuildMenus()
{
    QMenu* file = GetMainWindow().menuBar()->addMenu(Text("$$$/OrvoEncoder/Menu/File=&File"));
    QAction* add = file->addAction(Text("$$$/OrvoEncoder/Menu/Add=&Add Sources…"));
    add->setShortcut(QKeySequence::Open);
    connect(add, &QAction::triggered, this, [this] {
        AddSources(QFileDialog::getOpenFileNames(
            &GetMainWindow(), Text("$$$/OrvoEncoder/Main/AddTitle=Add sources")));
    });
    QAction* start = file->addAction(Text("$$$/OrvoEncoder/Menu/Start=&Start Queue"));
    start->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    connect(start, &QAction::triggered, this, [this] { Start(); });
    QAction* reload = file->addAction(Text("$$$/OrvoEncoder/Menu/Reload=&Reload Preferences"));
    reload->setShortcut(QKeySequence::Refresh);
    connect(reload, &QAction::triggered, this, [this] { Reload(); });
    QAction* prefs = file->addAction(Text("$$$/OrvoEncoder/Menu/Preferences=&Preferences…"));
    prefs->setShortcut(QKeySequence::Preferences);
    connect(prefs, &QAction::triggered, this, [this] {
        // Made on first use and kept after that. It is loaded again each time it is shown, so it
        // starts from the store's current values, and its callback renames the queue.
        if (mPreferences == nullptr)
            mPreferences = new PreferencesWindow(&GetMainWindow(), [this] { RefreshNames(); });
        mPreferences->Load();
        mPreferences->show();
        mPreferences->raise();
    });
    file->addSeparator();
    QAction* quit = file->addAction(Text("$$$/OrvoEncoder/Menu/Quit=&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    // Quit closes the window and does not end the application directly, so it passes through the
    // same checks and saving in eventFilter as the window's own close button.
    connect(quit, &QAction::triggered, &GetMainWindow(), &QWidget::close);
}

void EncoderWindow::Open()
{
    auto* store = fdn::CPreferences::GetInstance();
    int left = 0, top = 0, right = 0, bottom = 0;
    store->GetWindowPos(left, top, right, bottom);
    // The frame and the panels are put in place before Show, so that the window appears where it
    // was left. The layout is applied only when GetMainWindowState reports a stored one.
    SetNormalFrame({left, top, right, bottom});
    if (store->GetMainWindowState(*this))
        ApplyLayout();
    Show();
    RefreshNames();
    FollowLog();
}

// Appends one row for each non-empty path, in the order given. A path already in the queue gets a
// second row, and nothing here looks at whether the file exists.
void EncoderWindow::AddSources(const QStringList& inPaths)
{
    for (const QString& path : inPaths)
    {
        if (path.isEmpty())
            continue;
        // OutputNamer needs an absolute source. With /home/u as the current folder,
        // "./clips/a.mov" becomes "/home/u/clips/a.mov"; a ".." part would stay as it is.
        const QString absolute =
            QString::fromStdString(orvo::encoding::AbsolutePath(U8(path)));
        auto* item = new QTreeWidgetItem(mQueue);
        item->setText(kSourceColumn, absolute);
    }
    RefreshNames();
}

void EncoderWindow::RemoveSelected()
{
    // selectedItems returns a list of its own, so deleting the items, which takes each out of the
    // tree, does not disturb the loop.
    qDeleteAll(mQueue->selectedItems());
    RefreshNames();
}

void EncoderWindow::RefreshNames()
{
    // One namer for the whole queue, so that each source's name counts the ones before it,
    // exactly as a run names them; it makes no folder and gives its names back when it goes.
    orvo::encoding::OutputNamer namer(true);
    const auto preset = Jobhub::CreatePreset(vyrcore::string::UTF8ToUTF16(mOptions.preset));
    for (int i = 0; i < mQueue->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* item = mQueue->topLevelItem(i);
        std::string error;
        // The empty fields leave folder and title to the library and name no other extensions or
        // paths. Each chosen name stays reserved in namer, so a later row that would get the same
        // name is numbered after it.
        const auto planned = namer.Choose({ToU16(item->text(kSourceColumn)),
                                           vyrcore::string::UTF8ToUTF16(mOptions.ext),
                                           {}, {}, {}, {}, preset},
                                          error);
        // A row without a name shows the reason in its place, and the loop goes on with the rows
        // after it.
        item->setText(kOutputColumn, planned.path.empty() ? QString::fromStdString(error)
                                                          : FromU16(planned.path));
    }
}

void EncoderWindow::Reload()
{
    // The store is read again first, since both the preferences window and the names are taken
    // from it.
    fdn::CPreferences::GetInstance()->LoadPropList();
    if (mPreferences != nullptr)
        mPreferences->Load();
    RefreshNames();
}

void EncoderWindow::Start()
{
    // mRunning covers the whole run: until it is cleared, a second Start returns here and
    // eventFilter refuses to close the window.
    if (mRunning || mQueue->topLevelItemCount() == 0)
        return;
    mRunning = true;
    // The paths are copied out of the tree, so the worker never touches a widget.
    std::vector<std::string> sources;
    for (int i = 0; i < mQueue->topLevelItemCount(); ++i)
        sources.push_back(U8(mQueue->topLevelItem(i)->text(kSourceColumn)));

    fdn::LogFile* log = fdn::LogFile::GetInstance();
    // Escaping keeps each text on one log line: a source named "a\nb" is written with a visible
    // \n.
    const auto writeLog = [log](const std::string& inText, std::uint32_t inWhere) {
        log->WriteToLog(vyrcore::string::UTF8ToUTF16(orvo::encoding::EscapeControls(inText)),
                        true, inWhere);
    };
    constexpr std::uint32_t kLog = fdn::kWriteWhereLog;
    constexpr std::uint32_t kBoth = fdn::kWriteWhereLog | fdn::kWriteWhereErrorLog;
    writeLog("Queue started: " + std::to_string(sources.size()) + " source(s), preset " +
                 mOptions.preset,
             kLog);
    QStringList notes;
    std::vector<SourceResult> results; // before the engine, which hands results on to it
    orvo::encoding::EncodingEngine engine({mOptions.ext, mOptions.preset, {}, false},
                                          [&notes](const std::string& inNote)
                                          { notes << QString::fromStdString(inNote); });
    // Still empty when the queue is built. The queue's lambda holds it by reference and is asked
    // only once the operation runs, which lets the batch exist before the dialog that takes it.
    vyrui::ui::UI_Ref<fdn::OrvoBatchProgressDialog> dialog;
    orvo::encoding::QueueOperation queue{
        [&](SourceResult inResult)
        {
            // This runs on the engine's thread, so it only writes the log and fills results; the
            // tree is changed further down, after the batch has ended.
            if (const auto line = orvo::encoding::LogLineOf(inResult); !line.text.empty())
                writeLog(line.text, line.alsoErrorLog ? kBoth : kLog);
            results.push_back(std::move(inResult));
        },
        [&dialog] { return dialog.get(); }, mOptions.rate, nullptr, {}};
    Tarn::IBatchOperationRef batch = orvo::encoding::MakeQueueOperation(engine, sources, queue);
    dialog = new fdn::OrvoBatchProgressDialog(this, orvo::encoding::QueueTitle(sources.size()),
                                              ToU16(Text("$$$/OrvoEncoder/Queue/Starting=Starting")),
                                              batch);
    const bool completed = dialog->BeginBatchOperation();
    // The dialog lets go of the batch first, so that clearing batch can drop the last reference.
    // Only after that wait are results and queue.failure read, without a lock.
    dialog = nullptr;
    batch = nullptr; // waits for the worker, which may still end a cancelled encoding
    writeLog(completed ? "Queue completed" : "Queue cancelled", kLog);
    log->WriteFooter(fdn::kWriteWhereLog);

    for (const SourceResult& result : results)
    {
        if (result.outcome != EncodeOutcome::kEncoded)
            continue;
        // Each encoded result removes one row, the first with its path, then stops, as the row
        // numbers have shifted. With a source queued twice and encoded once, one row stays.
        for (int i = 0; i < mQueue->topLevelItemCount(); ++i)
            if (U8(mQueue->topLevelItem(i)->text(kSourceColumn)) == result.source)
            {
                delete mQueue->takeTopLevelItem(i);
                break;
            }
    }
    std::size_t encoded = 0;
    for (const SourceResult& result : results)
        encoded += result.outcome == EncodeOutcome::kEncoded ? 1 : 0;
    // Two encoded sources and the notes "x" and "y" give "Encoded 2 — x; y"; a cancelled run shows
    // no count.
    mStatus->setText(
        (completed ? Text("$$$/OrvoEncoder/Queue/Done=Encoded @0").replace("@0", QString::number(encoded))
                   : Text("$$$/OrvoEncoder/Queue/Cancelled=Cancelled")) +
        (notes.isEmpty() ? QString() : " \u2014 " + notes.join("; ")));
    mRunning = false;
    RefreshNames();
    FollowLog();
    // Rethrown last, when the rows, the status and mRunning are already settled, so that a failed
    // run leaves a window that can start again.
    if (queue.failure)
        std::rethrow_exception(queue.failure);
}

// Called by the timer, by Open and after a run. The first call, or a log that was replaced, starts
// a new reader and an empty panel; otherwise the reader continues after the last record shown.
void EncoderWindow::FollowLog()
{
    if (!mLogReader || mLogReader->Replaced())
    {
        const auto path = fdn::LogFile::GetInstance()->GetLogFilePath();
        mLogReader = std::make_unique<fdn::LogRecordReader>(path);
        mLog->clear();
    }
    fdn::LogRecord record;
    // Takes every record that is ready. The ISO time is preferred to the plain one, and a record
    // with neither shows its text alone.
    while (mLogReader->Next(record, true))
        mLog->appendPlainText(QString::fromStdString(
            (record.isoTime.empty() ? record.time : record.isoTime) +
            (record.time.empty() ? "" : "  ") + record.text));
}

void EncoderWindow::KeepPlacement()
{
    auto* store = fdn::CPreferences::GetInstance();
    // The layout is captured before the store takes the window's state, and saving comes last so
    // that it includes both. Open reads the same two values back.
    CaptureLayout();
    const vyrworkspace::qt::Frame frame = GetNormalFrame();
    store->SetWindowPos(frame.left, frame.top, frame.right, frame.bottom);
    store->SetMainWindowState(*this);
    store->SaveCurrentPrefs();
}

bool EncoderWindow::eventFilter(QObject* inObject, QEvent* inEvent)
{
    if (inObject == &GetMainWindow() && inEvent->type() == QEvent::Close)
    {
        if (mRunning)
        {
            // Ignoring the event keeps the window open, and returning true stops it from reaching
            // the window's own handler, which could accept it.
            inEvent->ignore();
            return true;
        }
        if (mPreferences != nullptr)
            mPreferences->close();
        KeepPlacement();
        return false;
    }
    if (inObject == mQueue->viewport())
    {
        if (inEvent->type() == QEvent::DragEnter || inEvent->type() == QEvent::DragMove)
        {
            // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both. Moves are accepted as well as the entry, or the tree's own handling could
            // refuse the drop.
            auto* drag = static_cast<QDropEvent*>(inEvent);
            if (drag->mimeData()->hasUrls())
            {
                drag->acceptProposedAction();
                return true;
            }
        }
        else if (inEvent->type() == QEvent::Drop)
        {
            auto* drop = static_cast<QDropEvent*>(inEvent);
            QStringList paths;
            // Only local files become sources; a web address among the dropped items is passed
            // over.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            AddSources(paths);
            drop->acceptProposedAction();
            return true;
        }
    }
    return QObject::eventFilter(inObject, inEvent);
}
} // namespace orvo::encoder
