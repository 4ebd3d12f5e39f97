// The Create Image source page. This form carries what start-up and the
// main window call of it; until the page's controls are built it shows that
// it is not available yet and the main window's operations do nothing.
#pragma once

#include "disk/DriveListThread.h"

#include <QWidget>

class QLabel;

class CreateImageWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit CreateImageWdgt(QWidget *parent = nullptr);

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    void ApplyThemePalette();
    void ApplyScrollBarStyle();
    void ApplyThemeImages();
    QString GetImageDestinationPath();
    Q_INVOKABLE bool IsSourceSelected();
    void RefreshDriveList();
    void ResetSelection();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
};
