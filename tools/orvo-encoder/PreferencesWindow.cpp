// The preferences window of orvo-encoder (PreferencesWindow.h): its controls loaded from the
// store, each change saved at once, and its placement.
#include "PreferencesWindow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Preferences.h"
#include "Texts.h"

namespace orvo::encoder
{
namespace fdn = Orvo::foundation;

namespace
{
// The bits of "XMPExportOptions" that switch metadata export on, and the one set to switch it on.
constexpr std::uint32_t kXmpEnabledBits = 3;
// One of the two bits in kXmpEnabledBits (3 = 1 | 2), so a value that Save switches on reads back
// as on in Load.
constexpr std::uint32_t kXmpEnableBit = 2;

// The default goes in as the starting value, so it is the answer whenever GetPref leaves the
// variable unwritten.
bool BoolPref(const fdn::UTF8String& inKey, bool inDefault)
{
    bool value = inDefault;
    fdn::CPreferences::GetInstance()->GetPref(inKey, value);
    return value;
}
} // namespace

PreferencesWindow::PreferencesWindow(QWidget* inParent, std::function<void()> inChanged)
    : QDialog(inParent), mChanged(std::move(inChanged))
{
    setObjectName("Preferences");
    setWindowTitle(Text("$$$/OrvoEncoder/Preferences/Title=Preferences"));
    // The controls are made without a parent; adding their layouts to the window's own column
    // makes the window their owner, which deletes them with itself.
    mUseFolder = new QCheckBox(Text("$$$/OrvoEncoder/Preferences/UseFolder=Write outputs to one folder"));
    mFolder = new QLineEdit;
    mFolder->setObjectName("OutputFolder");
    auto* choose = new QPushButton(Text("$$$/OrvoEncoder/Preferences/Choose=Choose…"));
    mNumbering = new QCheckBox(Text("$$$/OrvoEncoder/Preferences/Numbering=Number outputs instead of replacing them"));
    mPresetName = new QCheckBox(Text("$$$/OrvoEncoder/Preferences/PresetName=Add the preset's name to file names"));
    mXmpExport = new QCheckBox(Text("$$$/OrvoEncoder/Preferences/Xmp=Export XMP metadata"));
    mCaptions = new QCheckBox(Text("$$$/OrvoEncoder/Preferences/Captions=Include captions on import"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(mFolder, 1);
    folderRow->addWidget(choose);
    auto* form = new QFormLayout;
    form->addRow(mUseFolder);
    form->addRow(Text("$$$/OrvoEncoder/Preferences/Folder=Output folder:"), folderRow);
    form->addRow(mNumbering);
    form->addRow(mPresetName);
    form->addRow(mXmpExport);
    form->addRow(mCaptions);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so the button box reports it through rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    for (QCheckBox* box : {mUseFolder, mNumbering, mPresetName, mXmpExport, mCaptions})
        connect(box, &QCheckBox::toggled, this, [this] { Save(); });
    // Emitted on Return or when the field loses focus, not on each letter, so a half-typed path is
    // not saved at every key.
    connect(mFolder, &QLineEdit::editingFinished, this, [this] { Save(); });
    connect(choose, &QPushButton::clicked, this,
            [this]
            {
                const QString folder = QFileDialog::getExistingDirectory(
                    this, Text("$$$/OrvoEncoder/Preferences/ChooseTitle=Output folder"),
                    mFolder->text());
                // An empty string means the folder dialog was cancelled; the old folder then
                // stays.
                if (!folder.isEmpty())
                {
                    mFolder->setText(folder);
                    // setText does not emit editingFinished, so the chosen folder has to be saved
                    // here.
                    Save();
                }
            });
    Load();
}

void PreferencesWindow::Load()
{
    // setChecked emits toggled when it changes a box. Without this flag the first such change
    // would run Save and write controls not loaded yet over their stored values.
    mLoading = true;
    auto* store = fdn::CPreferences::GetInstance();
    mUseFolder->setChecked(BoolPref(fdn::kPrefKey_UseOutputFilePath, false));
    fdn::UTF16String folder;
    store->GetPref(fdn::kPrefKey_OutputFilePath, folder);
    mFolder->setText(FromU16(folder));
    mNumbering->setChecked(BoolPref(fdn::kPrefKey_IncrementOutputFilePath, true));
    mPresetName->setChecked(BoolPref(fdn::kPrefKey_AppendPresetNameToFilename, false));
    std::uint32_t xmp = 0;
    store->GetPref(fdn::kPrefKey_XMPExportOptions, xmp);
    // Either bit counts as on: 1, 2 and 3 tick the box, 4 does not.
    mXmpExport->setChecked((xmp & kXmpEnabledBits) != 0);
    mCaptions->setChecked(store->GetIncludeCaptionsOnImport());
    mLoading = false;
}

// Writes all the controls whichever one changed, so they must have been loaded before.
void PreferencesWindow::Save()
{
    if (mLoading)
        return;
    auto* store = fdn::CPreferences::GetInstance();
    store->SetPref(fdn::kPrefKey_UseOutputFilePath, mUseFolder->isChecked());
    store->SetPref(fdn::kPrefKey_OutputFilePath, ToU16(mFolder->text()));
    store->SetPref(fdn::kPrefKey_IncrementOutputFilePath, mNumbering->isChecked());
    store->SetPref(fdn::kPrefKey_AppendPresetNameToFilename, mPresetName->isChecked());
    // Read again from the store because the window keeps only on or off, while the other bits must
    // survive the save.
    std::uint32_t xmp = 0;
    store->GetPref(fdn::kPrefKey_XMPExportOptions, xmp);
    // Ticked, 5 stays 5 as bit 1 is already set, and 4 becomes 6. Unticked, 7 becomes 4.
    xmp = mXmpExport->isChecked() ? ((xmp & kXmpEnabledBits) != 0 ? xmp : xmp | kXmpEnableBit)
                                  : xmp & ~kXmpEnabledBits;
    store->SetPref(fdn::kPrefKey_XMPExportOptions, xmp);
    store->SetIncludeCaptionsOnImport(mCaptions->isChecked());
    store->SaveCurrentPrefs();
    if (mChanged)
        mChanged();
}

void PreferencesWindow::showEvent(QShowEvent* inEvent)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    // A rectangle without width or height is ignored, and the window keeps its default placement.
    if (fdn::CPreferences::GetInstance()->GetSettingsWindowPos(left, top, right, bottom) &&
        right > left && bottom > top)
    {
        // The rectangle is the frame; the window manager's decorations are those around the
        // main window.
        const QWidget* main = parentWidget();
        const QSize decorations =
            main != nullptr ? main->frameGeometry().size() - main->geometry().size() : QSize();
        // move places the frame, but resize sets the area inside it, hence the subtraction. With
        // decorations of 2 by 30, a stored 400 by 330 gives 398 by 300.
        move(left, top);
        resize(QSize(right - left, bottom - top) - decorations);
    }
    QDialog::showEvent(inEvent);
}

void PreferencesWindow::hideEvent(QHideEvent* inEvent)
{
    const QRect frame = frameGeometry();
    // Right and bottom are position plus size, not QRect's right(), which is one less: x 100 and
    // width 400 store 500, and showEvent gets 400 back.
    fdn::CPreferences::GetInstance()->SetSettingsWindowPos(
        frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height());
    fdn::CPreferences::GetInstance()->SaveCurrentPrefs();
    QDialog::hideEvent(inEvent);
}
} // namespace orvo::encoder
