// The preferences window: the output folder and its switch, numbering, the preset's name in
// file names, XMP export and captions on import, each bound to the preference store. Every
// change is saved at once through the store's merging save, so that the command-line tool
// and this program may run side by side. Placed through the settings window's rectangle.
#pragma once

#include <functional>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

namespace orvo::encoder
{
class PreferencesWindow : public QDialog
{
public:
    // inChanged runs after each change was saved.
    PreferencesWindow(QWidget* inParent, std::function<void()> inChanged);

    // Shows what the store holds now.
    void Load();

protected:
    void showEvent(QShowEvent* inEvent) override;
    void hideEvent(QHideEvent* inEvent) override;

private:
    void Save();

    std::function<void()> mChanged;
    QCheckBox* mUseFolder;
    QLineEdit* mFolder;
    QCheckBox* mNumbering;
    QCheckBox* mPresetName;
    QCheckBox* mXmpExport;
    QCheckBox* mCaptions;
    bool mLoading = false;
};
} // namespace orvo::encoder
