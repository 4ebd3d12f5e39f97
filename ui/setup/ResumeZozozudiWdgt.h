// The resume-recovery page. This form carries what start-up and the main
// window call of it; until the page's controls are built it shows that it
// is not available yet and the main window's operations do nothing.
#pragma once

#include "core/SizeOfDrive.h"
#include "disk/DriveListThread.h"

#include <QWidget>

class QLabel;

class ResumeZozozudiWdgt : public QWidget
{
    Q_OBJECT
public:
    // Connects the splash's WidgetDisable() to OnWidgetDisable.
    explicit ResumeZozozudiWdgt(QWidget *parent = nullptr);

    // The program-wide byte-count text (core/SizeOfDrive.h).
    static QString SizeOfDrive(qint64 size) { return ::SizeOfDrive(size); }

    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void RefreshDrivesIfVisible();

public slots:
    // The splash rebuilds the drive list: the page waits, disabled.
    void OnWidgetDisable();

public:
    QThreadLoad m_driveListThread;

public:
    void LoadSavedScanList();
    void ApplyThemePalette();
    void ApplyButtonStyle();
    void ApplyScrollBarStyle();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnContinue();
    void OnRefreshedShow();
};
