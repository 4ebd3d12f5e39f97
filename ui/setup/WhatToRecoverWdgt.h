// The what-to-recover page. This form carries what start-up and the main
// window call of it; until the page's controls are built it shows that it
// is not available yet and the main window's operations do nothing.
#pragma once

#include "disk/DriveListThread.h"

#include <QWidget>

class QLabel;

class WhatToRecoverWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit WhatToRecoverWdgt(QWidget *parent = nullptr);

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    void ApplyThemeSelectionIcons();
    void ApplyThemeTileImages();
    void ApplyThemePalette();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
};
