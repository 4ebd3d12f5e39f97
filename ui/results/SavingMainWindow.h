// The recover destination question: the field takes a typed folder, or
// "Browse..." picks one; "More Options" opens the saving options; "Save"
// accepts a folder given by its full path (made by the run when missing)
// and explains anything else. The caller reads exec() == Accepted with StartZozozudiButton
// checked, and the field's text.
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
    void OnSave();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    QString PickFolder();
    // The folder `text` names, in Qt's form; empty unless it is a full path
    // that is a folder or does not exist yet.
    static QString TypedFolder(const QString &text);
};
