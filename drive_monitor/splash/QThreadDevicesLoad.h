// The drive monitor's start-up load on its own thread: after a short pause
// it rebuilds the program's drive list, then reads the disk and file-system
// facts, and always ends with OnLoadingDevices().
#pragma once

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

    // The read-only open errors (errno) of the disks the drive list left
    // out in the last run; read after OnLoadingDevices().
    const std::vector<int> &RefusedOpenErrors() const { return m_openErrors; }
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
    std::vector<int> m_openErrors;
    bool m_rootFileRights = false;
};

// What the user reads when the drive bar would stay empty or short: the
// rights sentence for refused disks (another when root itself was refused),
// else a word when no disk was found; empty when all is well.
QStringList MissingDisksWord(const std::vector<int> &openErrors, bool rootFileRights, bool driveListHasDisk);
