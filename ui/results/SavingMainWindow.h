// The recover destination question: "Browse..." picks a folder (the only
// way to fill the read-only field), "More Options" opens the saving options,
// "Save" (enabled only while a folder is shown) accepts. The caller reads
// exec() == Accepted with StartZozozudiButton checked, and the field's text.
#pragma once

#include "ui/kit/KitDialog.h"

#include <functional>

class QLineEdit;

class QSavingMainWindow : public KitDialog
{
    Q_OBJECT
public:
    QSavingMainWindow(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QLabel *DestinationLabel = nullptr;
    QLabel *ImageLabel = nullptr;
    QLineEdit *DestinationLineEdit = nullptr;
    QPushButton *StartZozozudiButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *AdvancedSettingsButton = nullptr;

    // Test seam: when set, answers the folder picker (empty: cancelled).
    static std::function<QString()> FolderPickerStandIn;
    // Test seam: when set, runs in place of the saving options dialog.
    static std::function<void(QWidget *parent)> OptionsStandIn;

public slots:
    void OnBrowsePath();
    void OnAdvanceSettings();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    QString PickFolder();
};
