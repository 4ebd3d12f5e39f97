// The resume-recovery page. This form carries what start-up calls of it.
#pragma once

#include "disk/DriveListThread.h"

#include <QWidget>

class ResumeZozozudiWdgt : public QWidget
{
    Q_OBJECT
public:
    // Connects the splash's WidgetDisable() to OnWidgetDisable.
    explicit ResumeZozozudiWdgt(QWidget *parent = nullptr);

    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void RefreshDrivesIfVisible();

public slots:
    // The splash rebuilds the drive list: the page waits, disabled.
    void OnWidgetDisable();

public:
    QThreadLoad m_driveListThread;
};
