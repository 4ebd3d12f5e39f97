// What the splash's drive-list loader tells the pages that show drives,
// without their knowing the splash: the start of a loader run (they
// disable themselves until it ends) and its end (the list is rebuilt). The
// splash forwards its own signals here; pages connect to the one instance.
#pragma once

#include <QObject>

class DriveListEvents : public QObject
{
    Q_OBJECT
public:
    static DriveListEvents &Instance();

signals:
    void WidgetDisable();
    void DriveListRebuilt();
};
