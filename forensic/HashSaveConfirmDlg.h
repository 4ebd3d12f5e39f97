// The question before the hash values are saved: an HTML list of every
// hashed file with its values, written to a file the user picks, and a hash
// log beside every hashed file, each with its box. It checks and writes
// nothing: Proceed and Cancel are checkable and both accept; the caller
// tells them apart by isChecked() and reads the boxes and the path.
// Proceed is enabled exactly while a box is ticked.
#pragma once

#include "ui/kit/KitDialog.h"

#include <functional>

class QCheckBox;
class QFileDialog;
class QLineEdit;

class HashSaveConfirmDlg : public KitDialog
{
    Q_OBJECT
public:
    HashSaveConfirmDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;
    // Text colours of the picture, the title and the two descriptions.
    void SetThemePalette();
    // The HTML list ticked, the logs not, an empty path, Proceed enabled.
    void ResetChoices();

    // "Vorlith-<date> <time>" with no ":".
    static QString DefaultFileName();

    // Runs the file dialog (tests answer it here); the chosen path or empty.
    std::function<QString(QFileDialog &)> m_runFileDialog;

    QFrame *CenterFrame = nullptr;
    QLabel *ImageLabel = nullptr;
    QFrame *HashSaveOptionsFrame = nullptr;
    QCheckBox *ExportHashCheckBox = nullptr;
    QLabel *ExportHashDescLabel = nullptr;
    QLineEdit *PathLineEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QCheckBox *SaveHashInLogCheckBox = nullptr;
    QLabel *SaveHashInLogDescLabel = nullptr;
    QFrame *BottomFrame = nullptr;
    QPushButton *ProceedButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void OnBrowse();
    void OnExportHashCheck(bool checked);
    void OnSaveHashInLogCheck(bool checked);

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void ApplyInputStyles();
    void UpdateProceed();
};
