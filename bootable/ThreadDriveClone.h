// Bootwright's preparation run, in a thread of its own: the two boot files
// downloaded over HTTPS and checked, put into the media folder beside the
// program, then the chosen stick identified again, erased, partitioned,
// formatted and filled with the media folder. QtCore (and the network) only;
// the window shows its signals.
#pragma once

#include "bootable/UsbDriveList.h"
#include "platform/Downloader.h"
#include "platform/UsbMediaWriter.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class ThreadDriveClone : public QThread
{
    Q_OBJECT
public:
    // A download below its minimum fails the self-test.
    static constexpr qint64 kBootImageMinimum = 576716800;
    static constexpr qint64 kBootManagerMinimum = 1400000;

    explicit ThreadDriveClone(QObject *parent = nullptr);
    ~ThreadDriveClone() override;

    // The drive of the next run, as it was listed; set before start().
    void SetTargetDrive(const UsbDrive &drive) { m_drive = drive; }
    // Where the run looks at the disks (tests name a made-up sysfs) and how
    // it downloads (tests add their own certificate authority).
    void SetWriterEnvironment(const platform::UsbWriterEnvironment &environment) { m_writerEnv = environment; }
    void SetDownloadOptions(const platform::DownloadOptions &options) { m_downloadOptions = options; }
    // The boot image's minimum, kBootImageMinimum unless lowered (tests run
    // on small files); set before start().
    void SetBootImageMinimum(qint64 bytes) { m_bootImageMinimum = bytes; }

    // From the erase on the run cannot be stopped and the window stays.
    bool IsWriting() const { return m_writing; }
    // The last run began writing to the stick.
    bool WroteDisk() const { return m_wroteDisk; }

    // The media folder of the program: <program folder>/Resources/media.
    static QString MediaFolder();

    void PrepareBootMedia(int diskIndex);

signals:
    void SetProgressValue(int value);
    void ProcessComplete();
    void PrintRunningProcess(const QString &text);
    void IncompleteFile();
    void OnStopgGif();

protected:
    void run() override;

private:
    enum class Fetched { Ok, Incomplete, Ended };
    // Reports `progress` and downloads `link` into `folder`, checks it and
    // moves it to `target` unless a file is there already. Ended: the run
    // is over (a sentence was sent, or a stop).
    Fetched FetchBootFile(const QString &what, const QString &link, const QString &sha256, qint64 minimum,
                          int progress, const QString &folder, const QString &target);
    bool Stopped();
    void Fail(const QString &sentence);

    QMutex m_mutex;
    QWaitCondition m_wake;
    UsbDrive m_drive;
    platform::UsbWriterEnvironment m_writerEnv;
    platform::DownloadOptions m_downloadOptions;
    qint64 m_bootImageMinimum = kBootImageMinimum;
    std::atomic_bool m_writing{false};
    std::atomic_bool m_wroteDisk{false};
};
