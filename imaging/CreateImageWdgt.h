// The Create Image source page. This form carries what start-up calls of it.
#pragma once

#include "disk/DriveListThread.h"

#include <QWidget>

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
};
