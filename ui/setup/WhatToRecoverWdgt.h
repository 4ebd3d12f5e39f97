// The what-to-recover page: an "All Data" tile and one tile per file
// category of the product. The choice lives in
// GlobalApp::RecoverCategoryChoice for the whole run (never stored); every
// scan turns it into its filter when it starts. While nothing is chosen the
// scan bar's round button and the option menu are disabled.
#pragma once

#include "disk/DriveListThread.h"

#include <QMainWindow>

class CustomWhatToRecoverButton;
class ProgressDlg;
class QLabel;

class WhatToRecoverWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit WhatToRecoverWdgt(QWidget *parent = nullptr);
    ~WhatToRecoverWdgt() override;

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    // Check icons from the choice, tile pictures and text colours of the
    // current theme.
    void ApplyThemeSelectionIcons();
    void ApplyThemeTileImages();
    void ApplyThemePalette();

    QLabel *m_pContentLabel = nullptr;
    QLabel *m_pHeadingLabel = nullptr;
    QLabel *m_pRecoverEverythingLabel = nullptr;
    QLabel *m_pCustomizeLabel = nullptr;
    CustomWhatToRecoverButton *m_pEverythingTile = nullptr;
    // Data product only: null in the photo product.
    CustomWhatToRecoverButton *m_pDocumentsTile = nullptr;
    CustomWhatToRecoverButton *m_pEmailsTile = nullptr;
    CustomWhatToRecoverButton *m_pVideosTile = nullptr;
    CustomWhatToRecoverButton *m_pAudioTile = nullptr;
    CustomWhatToRecoverButton *m_pPhotosTile = nullptr;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    // The one wait dialog of the drive refreshes; none before the first.
    ProgressDlg *m_pRefreshDlg = nullptr;

public slots:
    void OnButtonPressed();
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    void OnEverythingMouseEntered();
    void OnEverythingMouseLeaved();
    void OnDocumentsMouseEntered();
    void OnDocumentsMouseLeaved();
    void OnEmailsMouseEntered();
    void OnEmailsMouseLeaved();
    void OnVideosMouseEntered();
    void OnVideosMouseLeaved();
    void OnAudioMouseEntered();
    void OnAudioMouseLeaved();
    void OnPhotosMouseEntered();
    void OnPhotosMouseLeaved();
    void OnEverythingButtonClicked();
    void OnDocumentsButtonClicked();
    void OnEmailsButtonClicked();
    void OnVideosButtonClicked();
    void OnAudioButtonClicked();
    void OnPhotosButtonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Category
    {
        CustomWhatToRecoverButton *tile;
        int flag; // RecoverCategory
    };
    // The category tiles of the product (All Data not among them).
    QList<Category> Categories() const;
    void OnCategoryClicked(CustomWhatToRecoverButton *tile, int flag);
    void SetTileChecked(CustomWhatToRecoverButton *tile, bool on);
    void UpdateNextAvailability();
    void Retranslate();
    void BuildGrids();

    // The refresh dialog is shown for a refresh that started on this page.
    bool m_refreshShown = false;
};
