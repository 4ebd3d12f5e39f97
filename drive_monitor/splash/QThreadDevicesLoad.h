// The drive monitor's start-up load on its own thread: after a short pause
// it rebuilds the program's drive list, then reads the disk and file-system
// facts, and always ends with OnLoadingDevices().
#pragma once

#include "disk/DriveList.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <vector>

class QThreadDevicesLoad : public QThread
{
    Q_OBJECT
public:
    explicit QThreadDevicesLoad(QObject *parent = nullptr);
    // Cuts the pause short and waits for the run to end.
    ~QThreadDevicesLoad() override;

    // The pause before the load (2 s), for tests.
    void SetDelayMs(unsigned long ms) { m_delayMs = ms; }

    // The disks the drive list left out in the last run, each with the
    // errno of its read-only open; read after OnLoadingDevices().
    const std::vector<LeftOutDisk> &LeftOutDisks() const { return m_leftOut; }
    // The load opened the disks with root's file rights.
    bool HadRootFileRights() const { return m_rootFileRights; }

signals:
    void OnLoadingDevices();

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopping = false;
    unsigned long m_delayMs = 2000;
    std::vector<LeftOutDisk> m_leftOut;
    bool m_rootFileRights = false;
};

// What the user reads when the drive bar would stay empty or short: the
// refused disks by name and the rights sentence (another when root itself
// was refused), else a word when no disk was found; empty when all is well.
QStringList MissingDisksWord(const std::vector<LeftOutDisk> &leftOut, bool rootFileRights, bool driveListHasDisk);
