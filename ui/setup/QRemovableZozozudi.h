// The photo product's shortcut for a single removable medium (a memory card,
// a USB stick): a modal prompt naming the medium with "Scan Now", which
// scans it at once, and "View all drive list", which leaves the choice to
// the Recover From page. Either answer, and the close button, mark the
// prompt answered until the next drive-list refresh.
#pragma once

#include "ui/kit/KitDialog.h"

class CloseTitleButton;

class QRemovableZozozudi : public KitDialog
{
    Q_OBJECT
public:
    // `pageId` only chooses the border colour.
    QRemovableZozozudi(int pageId, QWidget *parent = nullptr);
    ~QRemovableZozozudi() override;

    void ApplyLanguageGeometry() override;
    void ApplyThemeStyles();
    void ApplyThemePalette();
    void ApplyTitlePalette();

    QLabel *DriveNameLabel = nullptr;
    QLabel *PixmapLabel = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_2 = nullptr;
    QPushButton *m_pStartScanButton = nullptr;
    QLabel *m_pTitleTextLabel = nullptr;
    CloseTitleButton *m_pCloseButton = nullptr;
    QPushButton *m_pViewAllDrivesButton = nullptr;

signals:
    void StartZozozudi();
    void ShowAllDrives();

public slots:
    void OnStartScan();
    void OnShowDrives();

protected:
    void RetranslateForm() override;

private:
    void CreateTitleBar();
};
